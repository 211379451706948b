// Grammar::Lemmatizer: the dictionary form of one word, and the cheapest
// split of a text into UniDic morphemes, through a UniDic source and a
// fallback for words UniDic does not know.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/unidic_source.h"
#include "velra_export.h"

namespace Grammar {

// One word or morpheme: from UniDic, from the fallback, or not found (then
// the lemma is the word itself).
struct LemmaResult {
  std::string surface;
  std::string lemma;
  std::string reading;  // the UniDic lemma reading
  std::string pos;      // UniDic POS1
  std::string conj_type;
  std::string conj_form;
  bool found = false;
  bool via_fallback = false;

  bool operator==(const LemmaResult&) const = default;
};

class VELRA_API Lemmatizer {
 public:
  // Answers "" when it has no lemma; may be empty.
  using Fallback = std::function<std::string(std::string_view)>;

  // Reads a word as one inflected word in context, or gives nothing; may be
  // empty.
  using Reader = std::function<std::optional<LemmaResult>(std::string_view)>;
  // The source is borrowed and must outlive the lemmatizer.
  Lemmatizer(const IUniDicSource& source, Fallback fallback, Reader reader = nullptr);

  LemmaResult lemmatize(std::string_view word) const;
  // In text order; empty for "" and for ill-formed UTF-8.
  std::vector<LemmaResult> analyze(std::string_view text) const;

 private:
  // lemmatize without the reader: the rows of the surface, then the fallback.
  LemmaResult byRows(std::string_view word) const;

  const IUniDicSource& source;
  Fallback fallback;
  Reader reader;
};

}  // namespace Grammar

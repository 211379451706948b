// Tokenizer::JMDictTokenizerDict: the tokenizer dictionary over JMdict's
// written forms and readings, answering contains from a process-wide index.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "search/dict_search_jmdict.h"
#include "tokenizer/tokenizer_dict.h"
#include "velra_export.h"

namespace Tokenizer {

struct SurfaceIndex;

class VELRA_API JMDictTokenizerDict : public ITokenizerDict {
 public:
  // Borrows the front end; null makes every answer negative.
  explicit JMDictTokenizerDict(Search::DictSearch::JMDICT* jmdict) : jmdict(jmdict) {}
  ~JMDictTokenizerDict() override;

  // From the surface index, built once per process and corpus generation
  // (maintenance through any access point builds it again); from the
  // database per probe while that index is empty.
  bool contains(std::u32string_view text) const override;
  // The entry the front end orders first: by written form, else by reading.
  std::optional<std::uint32_t> lookupId(std::u32string_view text) const override;
  // The best priority-tag score among the forms equal to the text.
  unsigned frequency(std::u32string_view text) const override;
  // The first entry, in the front end's order, written (or read) as the
  // lemma, read as the lemma's reading, with a part of speech of the class;
  // none when no entry agrees, never an unrelated word of the same surface.
  std::optional<std::uint32_t> lookupLemmaId(std::u32string_view text, const LemmaReading& reading) const override;

  // The score of one element's priority-tag text: 50 for a first-band tag,
  // 20 for a second-band one, 49 - NN for each nfNN with NN in 1..48.
  static unsigned scoreTags(std::string_view tags);

 private:
  Search::DictSearch::JMDICT* jmdict;
  // The process's index as this dictionary last took it, and its generation.
  mutable std::shared_ptr<const SurfaceIndex> index;
  mutable std::uint64_t indexGeneration = 0;
};

}  // namespace Tokenizer

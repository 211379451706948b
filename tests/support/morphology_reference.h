// How the library's morphology agrees with MeCab over Debian's UniDic, which
// reads words in context, on real Tatoeba sentences: the inflected units of
// the sentences (a verb or adjective in a conjugated form with the
// auxiliaries and the て/で/ば that follow it, 食べさせられなかった), the most
// frequent verbs and adjectives, and the dictionary forms the library gives.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velra_test {

// One MeCab morpheme: its text, span in code points and UniDic fields.
struct ReferenceMorpheme {
  std::string surface, pos1, pos2, ctype, cform, lemma, base;  // base: 書字形基本形
  std::size_t start = 0, end = 0;
};

// Reads texts with MeCab over Debian's compiled UniDic.
class ReferenceReader {
 public:
  ReferenceReader();  // throws std::runtime_error when the dictionary does not load
  ~ReferenceReader();
  ReferenceReader(const ReferenceReader&) = delete;
  ReferenceReader& operator=(const ReferenceReader&) = delete;

  std::vector<ReferenceMorpheme> read(const std::string& text) const;

 private:
  struct Tagger;
  Tagger* tagger_;
};

struct ReferenceUnit {
  std::string text;
  std::string base, lemma;  // of the head, as the reference reads it most often
  std::size_t count = 0;
};

struct ReferenceWord {
  std::string base, lemma, pos1, ctype;
  std::size_t count = 0;
};

// The sentences read once: the most frequent units and words, and every
// `tokenStride`-th sentence for the tokenizer's entries.
class MorphologyReference {
 public:
  MorphologyReference(const std::filesystem::path& sentencesBz2, std::size_t unitCount = 3000,
                      std::size_t wordCount = 1000, std::size_t tokenStride = 8);

  const ReferenceReader& reader() const { return reader_; }
  const std::vector<ReferenceUnit>& units() const { return units_; }
  const std::vector<ReferenceWord>& words() const { return words_; }
  const std::vector<std::string>& tokenSentences() const { return tokenSentences_; }
  // The reference's morphemes of each of tokenSentences().
  const std::vector<std::vector<ReferenceMorpheme>>& tokenReadings() const { return tokenReadings_; }
  std::size_t sentenceCount() const { return sentenceCount_; }

 private:
  ReferenceReader reader_;
  std::vector<ReferenceUnit> units_;
  std::vector<ReferenceWord> words_;
  std::vector<std::string> tokenSentences_;
  std::vector<std::vector<ReferenceMorpheme>> tokenReadings_;
  std::size_t sentenceCount_ = 0;
};

// hits of total, with the largest misses for the report.
struct Share {
  std::size_t hits = 0, total = 0;
  std::map<std::string, std::size_t> misses;  // "text → answer (expected)" to weight

  void add(bool hit, std::size_t weight, const std::string& miss);
  double percent() const { return total ? 100.0 * static_cast<double>(hits) / static_cast<double>(total) : 0.0; }
};

struct MorphologyFigures {
  Share analyzerUnits, analyzerWeighted;  // Grammar.analyzeWord's dictionary form
  Share stemmerUnits;                     // the stemmer's best plain form
  Share lemmaWeighted;                    // Morph.lemma
  Share generatedForms;                   // inflector forms the reference reads back
  Share tokenEntries;                     // known, unmerged tokens whose entry is the lemma

  // Every figure, with the largest misses of each.
  std::string report(std::size_t missesEach = 12) const;
};

// Measures the main corpus of the settings (JMdict and UniDic installed) and
// the shared Lua state against the reference.
MorphologyFigures measureMorphology(const MorphologyReference& reference);

// The inflector-free textbook form of a verb or i-adjective from its UniDic
// conjugation type ("" when the form does not apply): past, negative, te,
// polite, potential, passive, causative, volitional, imperative, ba.
std::string textbookForm(const ReferenceWord& word, const std::string& form);

// Whether the reference reads `text` alone as `word` in `form` (one of the
// forms textbookForm names).
bool readsAsForm(const ReferenceReader& reader, const ReferenceWord& word, const std::string& form,
                 const std::string& text);

}  // namespace velra_test

// The stemmer's and the word analyzer's answers on real inflected words, held
// as digests: every third word of both real inflected-word lists (the
// benchmarks' words), on the whole real corpus (the full JMdict-layout file
// and the full UniDic lexicon) as the benchmarks build it. Faster code must
// give the same answers; a changed digest means some caller sees a change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "grammar/stemmer.h"
#include "grammar/word_analyzer.h"
#include "support/inflected_words.h"
#include "support/real_grammar_corpus.h"
#include "tinylog/tinylog.h"

namespace {

constexpr std::size_t kStride = 3;

// Length-prefixed fields, so that no two answers serialise alike.
class Digest {
 public:
  Digest& operator<<(const std::string& text) {
    add(std::to_string(text.size()) + ":");
    add(text);
    return *this;
  }
  Digest& operator<<(const std::vector<std::string>& list) {
    *this << "[" + std::to_string(list.size());
    for (const std::string& s : list) *this << s;
    return *this;
  }
  std::string hex() const {
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash_));
    return out;
  }

 private:
  void add(const std::string& bytes) {
    for (unsigned char c : bytes) hash_ = (hash_ ^ c) * 0x100000001b3ULL;  // FNV-1a
  }
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

void addDetails(Digest& d, const std::vector<Grammar::PlainFormDetail>& details) {
  d << "details " + std::to_string(details.size());
  for (const auto& x : details) d << x.base << x.matches << x.ids << x.tense << x.polarity << x.formality << x.classes;
}

void addStemmer(Digest& d, const std::string& word) {
  const Grammar::Stemmer s(word);
  d << s.word() << s.bareStem() << s.terminalForm() << s.bestPlainForm() << s.String() << s.allPlainForms()
    << s.stems() << s.possiblePos() << s.ichidanPlainForms() << s.godanPlainForms() << s.irregularPlainForms();
  addDetails(d, s.ichidanDetails());
  addDetails(d, s.godanDetails());
  addDetails(d, s.irregularDetails());
  addDetails(d, s.chainDetails());
  d << s.stemIfInflected() << s.explain();
}

void addAnalysis(Digest& d, const Grammar::WordAnalysisResult& r) {
  d << r.input << r.dictionary_form << r.pos;
  if (r.conjugation) {
    d << "conjugation" << r.conjugation->tense << r.conjugation->polarity << r.conjugation->formality
      << r.conjugation->form_type;
  } else {
    d << "no conjugation";
  }
  d << "table " + std::to_string(r.conjugation_table.size());
  for (const auto& e : r.conjugation_table) d << e.form << e.conjugation;
  d << (r.confidence ? std::to_string(*r.confidence) : "no confidence") << r.note;
}

std::vector<std::string> sampledWords() {
  std::vector<std::string> all = velra_test::uniDicInflectedWords();
  const auto& edict = velra_test::edictInflectedWords();
  all.insert(all.end(), edict.begin(), edict.end());
  std::vector<std::string> words;
  for (std::size_t i = 0; i < all.size(); i += kStride) words.push_back(all[i]);
  return words;
}

class StemmerAnswersRealData : public velra_test::RealGrammarLua {
 protected:
  StemmerAnswersRealData() : RealGrammarLua({}) {}
};

TEST_F(StemmerAnswersRealData, DigestsOfEveryThirdInflectedWord) {
  if (IsSkipped()) return;
  const std::vector<std::string> words = sampledWords();
  if (words.empty()) GTEST_SKIP() << "the UniDic lexicon and EDICT are missing";
  ASSERT_EQ(words.size(), 4076u);
  // Warnings and errors only: the analyzer logs every word at info level.
  tinylog::enable(tinylog::warning);
  Digest stemmer, analyzer;
  for (const std::string& word : words) addStemmer(stemmer, word);
  Grammar::WordAnalyzer wordAnalyzer;
  for (const std::string& word : words) addAnalysis(analyzer, wordAnalyzer.analyze(word));
  // Moved with 行く's った kept to 行く (穿った as 穿つ, no more 歩く for 歩った)
  // and the -aru endings of the honorifics.
  EXPECT_EQ(stemmer.hex(), "268bae1faafc4042");
  // Moved with the common-word mends (入れる as itself, 愛さない as 愛する,
  // 信じた in 信ずる's table, こと as a noun), then with UniDic's costs deciding
  // between readings (揃って, 構いません and 済みません as the verbs UniDic
  // reads, 喜びます as 喜ぶ, ずらせます as ずらす) and the negative said once in
  // 戦えなかった's form; speed work must keep it.
  EXPECT_EQ(analyzer.hex(), "fbb8c3824a6f97dc");
}

}  // namespace

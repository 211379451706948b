// The test corpus extended for the word searches: JMdict senses with tags
// and sense numbers, cross-references, antonyms, priorities and ordering
// cases, more synonym pairs and JLPT words; also as an older corpus built
// before GLOSS, MISC and SenseElement had sense_no.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "corpus/corpus_access_point.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"

namespace velra_test {

enum class SenseNumbers { Recorded, Absent };

// Adds the word-search rows to a corpus that holds the standard rows.
void addWordRows(TestCorpus& corpus);
// Drops the sense_no columns, as corpora built before them lack them.
void dropSenseNumbers(TestCorpus& corpus);

// Writes the standard and word-search rows under folder; returns the path
// to search. Without sense numbers the corpus is given as built.
std::string makeWordCorpus(const std::string& folder, SenseNumbers senses = SenseNumbers::Recorded,
                           CorpusForm form = CorpusForm::AsBuilt);

// A word corpus in a temporary folder of its own, opened by an access point;
// write() changes the file under it through a connection of its own.
class WordCorpusFile {
 public:
  explicit WordCorpusFile(SenseNumbers senses = SenseNumbers::Recorded,
                          CorpusForm form = CorpusForm::AsBuilt);

  Razudud::CorpusAccessPoint* corpus() { return corpus_.get(); }
  const std::string& path() const { return path_; }
  void write(const std::string& sql) const;

 private:
  TempDir dir_;
  std::string path_;
  std::unique_ptr<Razudud::CorpusAccessPoint> corpus_;
};

// Entries of the word-search rows (the standard ones are in words::).
namespace word_rows {
// Sense filter.
constexpr std::uint32_t kYabai = 1012840;      // 1 "slang": cool, awesome; 2 dangerous, risky
constexpr std::uint32_t kKuso = 1012870;       // 1 vulgar: crap; 2 derogatory and vulgar: damn, crap
constexpr std::uint32_t kIku = 1578850;        // 1 archaic: to go; 2 to go, to move; 3 to move, to proceed
constexpr std::uint32_t kOokini = 1001230;     // 1 Kansai-ben: thank you very much; 2 very much
constexpr std::uint32_t kIrassharu = 1587210;  // 1 to 3 honorific, polite, humble; 4 plain; 5 slang
constexpr std::uint32_t kGozaru = 1270190;     // glosses and tags without a sense number
// Relations.
constexpr std::uint32_t kAgaru = 1352290;   // 上がる: xrefs and antonyms
constexpr std::uint32_t kAgeru = 1352300;   // 上げる あげる
constexpr std::uint32_t kSagaru = 1352320;  // 下がる さがる
constexpr std::uint32_t kAgaru2 = 1352310;  // 挙がる あがる
// Priority: 煙草 たばこ (nf10) タバコ, and the kana spelling タバコ (ichi1).
constexpr std::uint32_t kTabako = 1381170;
constexpr std::uint32_t kTabakoKana = 1381180;
// Ordering of written forms and readings by tags and by entry id as text.
constexpr std::uint32_t kOrder999 = 999;
constexpr std::uint32_t kOrder1000 = 1000;
constexpr std::uint32_t kOrder1001 = 1001;  // written form with ke_inf and ke_pri
constexpr std::uint32_t kOrder1002 = 1002;  // empty ke_inf and ke_pri
constexpr std::uint32_t kOrderPri = 1500000;  // written form with ke_pri
}  // namespace word_rows

}  // namespace velra_test

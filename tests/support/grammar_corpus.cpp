/*
 * Builds dictionary databases for tests from JMdict XML and the UniDic lexicon, merges each into a
 * main corpus and can copy the result to the main database path of the settings. One route uses a
 * fixed word set and a fixture slice, the other the caller's XML and forms derived from the
 * caller's words.
 */
#include "support/grammar_corpus.h"

#include <SQLiteCpp/Transaction.h>

#include <filesystem>
#include <vector>

#include "settings/paths.h"
#include "support/jmdict_xml_corpus.h"
#include "support/temp_dir.h"
#include "support/test_corpus.h"
#include "support/unidic_lexicon.h"

namespace velra_test {

const std::set<std::string>& grammarWords() {
  static const std::set<std::string> words = {
      // verbs
      "食べる", "見る", "用いる", "居る", "いる", "書く", "帰る", "行く", "有る", "在る", "ある",
      "入る", "走る", "知る", "切る", "要る", "取る", "とる", "する", "為る", "くる", "来る",
      "勉強", "勉強する", "こする", "擦る", "泳ぐ", "話す", "死ぬ", "買う", "歩く", "信ずる",
      "食べられる", "持って来る", "愛する", "分かる", "わかる",
      // adjectives and others
      "高い", "良い", "いい", "綺麗", "静か", "猫", "だ", "です", "が", "ガソリン",
      // conjugated forms
      "食べた", "帰った", "した", "高かった", "食べませんでした", "書きます", "来なかった",
  };
  return words;
}

std::string makeGrammarCorpus(const std::string& folder, GrammarCorpusParts parts) {
  const std::string built = folder + "/grammar-built.db3";
  {
    // The block destroys corpus before the finished file is handed to the merge.
    TestCorpus corpus(built);
    corpus.createTables();
    if (parts.jmdict) {
      SQLite::Transaction transaction(corpus.db());
      loadJmdictXml(corpus.db(), {}, fixturePath("grammar/jmdict-slice.xml").string());
      transaction.commit();
    }
    if (parts.unidic) loadUniDicLexicon(corpus.db(), grammarWords());
  }
  return mergeIntoMainCorpus(folder, built);
}

// Joins every run of whole characters in a word with each ending, so that a conjugated form leads
// to its dictionary form: 食べた contains 食べ, and with る that gives 食べる. Three characters have 6
// runs, which with 16 endings make 96 strings before the set drops duplicates.
std::set<std::string> lookupForms(const std::set<std::string>& words) {
  static const char* const kEndings[] = {"",   "る", "う", "く", "ぐ", "す", "つ", "ぬ",  "ぶ",
                                         "む", "い", "だ", "な", "する", "くる", "ずる"};
  std::set<std::string> forms;
  for (const std::string& word : words) {
    std::vector<std::size_t> starts;  // byte offset of each code point
    for (std::size_t i = 0; i < word.size(); ++i)
      if ((static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) starts.push_back(i);
    // The end offset closes the last character: 食べた gives 0, 3, 6, 9.
    starts.push_back(word.size());
    for (std::size_t from = 0; from + 1 < starts.size(); ++from)
      for (std::size_t to = from + 1; to < starts.size(); ++to)
        for (const char* ending : kEndings)
          forms.insert(word.substr(starts[from], starts[to] - starts[from]) + ending);
  }
  return forms;
}

void installRealWordCorpus(const std::string& folder, const std::set<std::string>& words,
                           const std::string& jmdictXml) {
  // SQLite creates a database file but not its folder, so the folder must exist first.
  std::filesystem::create_directories(folder);
  const std::set<std::string> forms = lookupForms(words);
  const std::string built = folder + "/real-words-built.db3";
  {
    TestCorpus corpus(built);
    corpus.createTables();
    SQLite::Transaction transaction(corpus.db());
    loadJmdictXml(corpus.db(), forms, jmdictXml);
    transaction.commit();
    loadUniDicLexicon(corpus.db(), forms);
  }
  // Replaces the database already at that path, so the settings must point to a place the test may
  // overwrite.
  std::filesystem::copy_file(mergeIntoMainCorpus(folder, built), Settings::getMainDatabasePath(),
                             std::filesystem::copy_options::overwrite_existing);
}

void installGrammarCorpus(const std::string& folder, GrammarCorpusParts parts) {
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(makeGrammarCorpus(folder, parts), Settings::getMainDatabasePath(),
                             std::filesystem::copy_options::overwrite_existing);
}

}  // namespace velra_test

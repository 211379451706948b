// A generated Tatoeba corpus of realistic size for benchmarks: Japanese
// sentences with their word index and recordings, English sentences (about
// as many as Tatoeba has) each linked to one Japanese sentence.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <random>
#include <string>

#include "corpus/corpus_tables.h"
#include "generated_corpus.h"

namespace velra_bench {

// Seven words, most of them common ones, the rest drawn from 8000 rarer
// words of generated syllables (each in a few hundred sentences).
inline std::string englishSentence(std::mt19937& random) {
  static const char* const kCommon[] = {"the", "a",    "is",  "was", "I",  "you", "he",
                                        "she", "it",   "we",  "they", "have", "has", "do",
                                        "not", "to",   "of",  "in",  "on", "my"};
  std::uniform_int_distribution<int> rare(0, 7999);
  std::uniform_int_distribution<int> common(0, 19);
  std::bernoulli_distribution isCommon(0.6);
  std::string sentence;
  for (int w = 0; w < 7; ++w) {
    if (w) sentence += ' ';
    sentence += isCommon(random) ? kCommon[common(random)] : glossText(rare(random), 0);
  }
  return sentence + ".";
}

// The written form of Japanese sentence n's verb: a few hundred sentences share one.
inline std::string writtenVerb(int n) { return kanjiWord(n % 1000) + "ました"; }

class GeneratedTatoeba {
 public:
  GeneratedTatoeba(int japanese, int english) : japanese_(japanese), english_(english) {
    build();
  }
  GeneratedTatoeba(const GeneratedTatoeba&) = delete;
  GeneratedTatoeba& operator=(const GeneratedTatoeba&) = delete;

  std::string file(const std::string& name) const { return folder_.file(name); }
  std::string source() const { return file("source.db3"); }

 private:
  void build() {
    SQLite::Database db(source(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    for (Table t : {Table::TatoebaJPNExamples, Table::TatoebaENGExamples, Table::TatoebaJPNENGLinks,
                    Table::TatoebaIndices, Table::TatoebaAudio})
      db.exec(createTableSql(t, false));
    SQLite::Transaction transaction(db);
    SQLite::Statement jpn(db, "INSERT INTO TatoebaJPNExamples (ID, example) VALUES (?, ?)");
    SQLite::Statement index(db,
        "INSERT INTO TatoebaIndices (plain_form, reading, as_written, good_example, TatoebaID) "
        "VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement audio(db, "INSERT INTO TatoebaAudio (ID, AudioID, Author, License) "
                                "VALUES (?, ?, 'speaker', 'CC BY 4.0')");
    for (int n = 0; n < japanese_; ++n) {
      const std::string noun = kanjiWord(n % 20000 + 1000);
      insert(jpn, {std::to_string(n + 1), noun + "を" + writtenVerb(n) + "。"});
      insert(index, {noun, kanaWord(n % 20000 + 1000), noun, std::to_string(n % 2), std::to_string(n + 1)});
      insert(index, {kanjiWord(n % 1000) + "る", kanaWord(n % 1000), writtenVerb(n), "0", std::to_string(n + 1)});
      if (n % 10 == 0) insert(audio, {std::to_string(n + 1), std::to_string(n + 500000)});
    }
    SQLite::Statement eng(db, "INSERT INTO TatoebaENGExamples (ID, example) VALUES (?, ?)");
    SQLite::Statement link(db, "INSERT INTO TatoebaJPNENGLinks (JPNID, ENGID) VALUES (?, ?)");
    std::mt19937 random(11);
    for (int n = 0; n < english_; ++n) {
      const std::string id = std::to_string(n + 1000001);
      insert(eng, {id, englishSentence(random)});
      insert(link, {std::to_string(n % japanese_ + 1), id});
    }
    transaction.commit();
  }

  static void insert(SQLite::Statement& s, std::initializer_list<std::string> values) {
    int i = 1;
    for (const std::string& v : values) s.bind(i++, v);
    s.exec();
    s.reset();
  }

  int japanese_;
  int english_;
  BenchFolder folder_;
};

}  // namespace velra_bench

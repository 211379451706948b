// A generated corpus of realistic size for benchmarks, in a temporary folder
// of its own: JMdict-like entries (written form, reading, sense, part of
// speech, two English glosses each) and, when asked, UniDic-like rows.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "corpus/corpus_tables.h"

namespace velra_bench {

// A kana word that differs for every n.
inline std::string kanaWord(int n) {
  static const char* const kKana[] = {"あ", "か", "さ", "た", "な", "は", "ま", "や", "ら", "わ",
                                      "い", "き", "し", "ち", "に", "ひ", "み", "り", "う", "く"};
  std::string word;
  do {
    word += kKana[n % 20];
    n /= 20;
  } while (n > 0);
  return word;
}

// Two kanji and a kana tail: about 80 entries share each two-kanji start.
inline std::string kanjiWord(int n) {
  static const char* const kKanji[] = {"日", "本", "人", "大", "学", "生", "食", "飲", "見", "行",
                                       "来", "山", "川", "田", "中", "国", "語", "話", "読", "書",
                                       "水", "火", "木", "金", "土", "天", "気", "電", "車", "会",
                                       "社", "長", "手", "足", "目", "耳", "口", "名", "前", "後",
                                       "上", "下", "左", "右", "東", "西", "南", "北", "年", "月"};
  return std::string(kKanji[n % 50]) + kKanji[(n / 50) % 50] + kanaWord(n / 2500);
}

// An English-looking word that differs for every n, spread over the
// alphabet as real glosses are; the second sense adds a note.
inline std::string glossText(int n, int sense) {
  static const char* const kSyllables[] = {"ba", "ke", "ri", "so", "tu", "ma", "ne", "pi", "lo",
                                           "du", "fa", "ge", "hi", "jo", "ku", "wa", "ye", "zi",
                                           "co", "vu"};
  std::string word;
  do {
    word += kSyllables[n % 20];
    n /= 20;
  } while (n > 0);
  return word + (sense ? " (figurative)" : "");
}

class GeneratedCorpus {
 public:
  GeneratedCorpus(int entries, int uniDicRows) : entries_(entries), uniDicRows_(uniDicRows) {
    build();
  }
  GeneratedCorpus(const GeneratedCorpus&) = delete;
  GeneratedCorpus& operator=(const GeneratedCorpus&) = delete;

  std::string file(const std::string& name) const { return folder_.file(name); }
  // The compiled file, as a dictionary compiler leaves it.
  std::string source() const { return file("source.db3"); }
  int entries() const { return entries_; }
  int uniDicRows() const { return uniDicRows_; }

 private:
  static void run(SQLite::Statement& s, const std::string& a, const std::string& b = {}) {
    s.bind(1, a);
    if (s.getBindParameterCount() > 1) s.bind(2, b);
    s.exec();
    s.reset();
  }

  void build() {
    SQLite::Database db(source(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    for (Table t : {Table::KanjiElement, Table::ReadElement, Table::SenseElement, Table::POS,
                    Table::GLOSS, Table::MISC, Table::UniDic})
      db.exec(createTableSql(t, false));
    SQLite::Transaction transaction(db);
    SQLite::Statement keb(db, "INSERT INTO KanjiElement (entry_id, keb, ke_pri) VALUES (?, ?, 'ichi1')");
    SQLite::Statement reb(db, "INSERT INTO ReadElement (entry_id, reb) VALUES (?, ?)");
    SQLite::Statement sense(db, "INSERT INTO SenseElement (entry_id, sense_no) VALUES (?, 1)");
    SQLite::Statement pos(db, "INSERT INTO POS (entry_id, pos) VALUES (?, 'noun (common) (futsuumeishi)')");
    SQLite::Statement gloss(db, "INSERT INTO GLOSS (entry_id, gloss, g_lang, sense_no) VALUES (?, ?, 'eng', 1)");
    for (int i = 0; i < entries_; ++i) {
      const std::string id = std::to_string(1000000 + i);
      run(keb, id, kanjiWord(i));
      run(reb, id, kanaWord(i));
      run(sense, id);
      run(pos, id);
      run(gloss, id, glossText(i, 0));
      run(gloss, id, glossText(i, 1));
    }
    SQLite::Statement unidic(db,
        "INSERT INTO UniDic (surface, left_id, right_id, cost, POS1, POS2, POS3, POS4, "
        "conjugation_type, conjugation_form, lemma_reading, lemma, surface_form, pronunciation_form, "
        "surface_base, pronunciation_base, language_type, accent_type, accent_con_type, accent_mod_type) "
        "VALUES (?1, '7098', '12814', '6651', '動詞', '一般', '*', '*', '下一段-バ行', '終止形-一般', "
        "?1, ?1, ?1, ?1, ?1, ?1, '和', '2', 'C1', '*')");
    for (int i = 0; i < uniDicRows_; ++i) run(unidic, kanaWord(i));
    transaction.commit();
  }

  int entries_;
  int uniDicRows_;
  BenchFolder folder_;
};

}  // namespace velra_bench

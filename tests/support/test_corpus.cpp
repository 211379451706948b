/*
 * Builds a small SQLite corpus from the row tables below. Each dictionary maps to its tables and,
 * except KanjiVG, to a fixed list of rows; fill creates the tables and sends the rows through
 * insert, which turns one row into one bound INSERT statement. KanjiVG rows are compiled from an
 * SVG fixture instead. The TestCorpus methods that write return the object itself, so calls can be
 * chained on the one connection it holds. makeTestCorpus fills a file this way and, on request,
 * merges it into a second file through CorpusAccessPoint.
 */
#include "support/test_corpus.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <map>
#include <stdexcept>

#include "corpus/corpus_access_point.h"
#include "support/kanjivg_rows.h"
#include "support/temp_dir.h"

namespace velra_test {

namespace {

// One row paired with its table, so that a dictionary's rows for several tables can sit in a
// single list and be inserted in list order.
struct TableRow {
  Table table;
  Row row;
};

// Read with at(), so a Dict without an entry here makes tablesOf and fill throw std::out_of_range
// instead of quietly creating nothing. A new Dict value therefore needs an entry here, and its
// rows in kRowsOfDict or a branch of its own in fill.
const std::map<Dict, std::vector<Table>> kTablesOfDict = {
    {Dict::JMdict,
     {Table::KanjiElement, Table::ReadElement, Table::SenseElement, Table::POS, Table::GLOSS,
      Table::MISC}},
    {Dict::Kanjidic,
     {Table::KanjiDict, Table::KanjiDictMeaning, Table::KanjiDictNanori, Table::KanjiDictOn,
      Table::KanjiDictKun}},
    {Dict::KanjiVG, {Table::KanjiVG, Table::KanjiVG_group, Table::KanjiVG_stroke}},
    {Dict::Tatoeba,
     {Table::TatoebaJPNExamples, Table::TatoebaENGExamples, Table::TatoebaRUSExamples,
      Table::TatoebaJPNENGLinks, Table::TatoebaJPNRUSLinks, Table::TatoebaTranscriptions,
      Table::TatoebaIndices}},
    {Dict::TatoebaAudio, {Table::TatoebaAudio}},
    {Dict::WordNet, {Table::WordNetSynonyms}},
    {Dict::UniDic, {Table::UniDic}},
    {Dict::JLPT, {Table::JLPT}},
};

// JMdict: entries with written forms, readings, senses, parts of speech,
// glosses in two languages and misc tags. Two entries share the gloss
// "to eat"; ありがとう has no written form.
const std::vector<TableRow> kJmdictRows = {
    {Table::KanjiElement, {{"entry_id", "1358280"}, {"keb", "食べる"}, {"ke_pri", "ichi1"}}},
    {Table::KanjiElement, {{"entry_id", "1358300"}, {"keb", "食う"}, {"ke_pri", "ichi1"}}},
    {Table::KanjiElement, {{"entry_id", "1169870"}, {"keb", "飲む"}, {"ke_pri", "ichi1"}}},
    {Table::KanjiElement, {{"entry_id", "1467640"}, {"keb", "猫"}, {"ke_pri", "ichi1"}}},
    {Table::KanjiElement, {{"entry_id", "1582710"}, {"keb", "日本"}, {"ke_pri", "ichi1"}}},
    {Table::ReadElement, {{"entry_id", "1358280"}, {"reb", "たべる"}, {"re_pri", "ichi1"}}},
    {Table::ReadElement, {{"entry_id", "1358300"}, {"reb", "くう"}, {"re_pri", "ichi1"}}},
    {Table::ReadElement, {{"entry_id", "1169870"}, {"reb", "のむ"}, {"re_pri", "ichi1"}}},
    {Table::ReadElement, {{"entry_id", "1467640"}, {"reb", "ねこ"}, {"re_pri", "ichi1"}}},
    {Table::ReadElement, {{"entry_id", "1582710"}, {"reb", "にほん"}, {"re_pri", "ichi1"}}},
    {Table::ReadElement, {{"entry_id", "1582710"}, {"reb", "にっぽん"}}},
    {Table::ReadElement, {{"entry_id", "1225940"}, {"reb", "ありがとう"}, {"re_pri", "ichi1"}}},
    {Table::SenseElement, {{"entry_id", "1358280"}, {"sense_no", "1"}}},
    {Table::SenseElement, {{"entry_id", "1358280"}, {"sense_no", "2"}}},
    {Table::SenseElement, {{"entry_id", "1358300"}, {"sense_no", "1"}}},
    {Table::SenseElement, {{"entry_id", "1169870"}, {"sense_no", "1"}}},
    {Table::SenseElement, {{"entry_id", "1467640"}, {"sense_no", "1"}}},
    {Table::SenseElement, {{"entry_id", "1467640"}, {"s_inf", "from the shamisen's cat skin"}, {"sense_no", "2"}}},
    {Table::SenseElement, {{"entry_id", "1582710"}, {"sense_no", "1"}}},
    {Table::SenseElement, {{"entry_id", "1225940"}, {"sense_no", "1"}}},
    {Table::POS, {{"entry_id", "1358280"}, {"pos", "Ichidan verb"}}},
    {Table::POS, {{"entry_id", "1358280"}, {"pos", "transitive verb"}}},
    {Table::POS, {{"entry_id", "1358300"}, {"pos", "Godan verb with 'u' ending"}}},
    {Table::POS, {{"entry_id", "1169870"}, {"pos", "Godan verb with 'mu' ending"}}},
    {Table::POS, {{"entry_id", "1467640"}, {"pos", "noun (common) (futsuumeishi)"}}},
    {Table::POS, {{"entry_id", "1582710"}, {"pos", "noun (common) (futsuumeishi)"}}},
    {Table::POS, {{"entry_id", "1225940"}, {"pos", "interjection (kandoushi)"}}},
    {Table::GLOSS, {{"entry_id", "1358280"}, {"gloss", "to eat"}, {"g_lang", "eng"}, {"sense_no", "1"}}},
    {Table::GLOSS, {{"entry_id", "1358280"}, {"gloss", "to live on (e.g. a salary)"}, {"g_lang", "eng"}, {"sense_no", "2"}}},
    {Table::GLOSS, {{"entry_id", "1358280"}, {"gloss", "есть"}, {"g_lang", "rus"}, {"sense_no", "1"}}},
    {Table::GLOSS, {{"entry_id", "1358300"}, {"gloss", "to eat"}, {"g_lang", "eng"}, {"sense_no", "1"}}},
    {Table::GLOSS, {{"entry_id", "1169870"}, {"gloss", "to drink"}, {"g_lang", "eng"}, {"sense_no", "1"}}},
    {Table::GLOSS, {{"entry_id", "1169870"}, {"gloss", "to swallow"}, {"g_lang", "eng"}, {"sense_no", "1"}}},
    {Table::GLOSS, {{"entry_id", "1467640"}, {"gloss", "cat"}, {"g_lang", "eng"}, {"sense_no", "1"}}},
    {Table::GLOSS, {{"entry_id", "1467640"}, {"gloss", "geisha"}, {"g_lang", "eng"}, {"sense_no", "2"}}},
    {Table::GLOSS, {{"entry_id", "1582710"}, {"gloss", "Japan"}, {"g_lang", "eng"}, {"sense_no", "1"}}},
    {Table::GLOSS, {{"entry_id", "1225940"}, {"gloss", "thank you"}, {"g_lang", "eng"}, {"sense_no", "1"}}},
    {Table::MISC, {{"entry_id", "1358300"}, {"misc", "vulgar expression or word"}, {"sense_no", "1"}}},
    {Table::MISC, {{"entry_id", "1467640"}, {"misc", "colloquial"}, {"sense_no", "2"}}},
    {Table::MISC, {{"entry_id", "1225940"}, {"misc", "word usually written using kana alone"}, {"sense_no", "1"}}},
};

// KANJIDIC2: three characters; the readings and meanings refer to KanjiDict ID.
const std::vector<TableRow> kKanjidicRows = {
    {Table::KanjiDict, {{"ID", "1"}, {"literal", "日"}, {"rad_value", "72"}, {"cp_value", "65e5"}, {"jlpt", "4"}, {"freq", "1"}, {"stroke_count", "4"}, {"grade", "1"}}},
    {Table::KanjiDict, {{"ID", "2"}, {"literal", "食"}, {"rad_value", "184"}, {"cp_value", "98df"}, {"jlpt", "4"}, {"freq", "328"}, {"stroke_count", "9"}, {"grade", "2"}}},
    {Table::KanjiDict, {{"ID", "3"}, {"literal", "猫"}, {"rad_value", "94"}, {"cp_value", "732b"}, {"jlpt", "2"}, {"freq", "1702"}, {"stroke_count", "11"}, {"grade", "8"}}},
    {Table::KanjiDictMeaning, {{"translation", "day"}, {"m_lang", "eng"}, {"kanjiID", "1"}}},
    {Table::KanjiDictMeaning, {{"translation", "sun"}, {"m_lang", "eng"}, {"kanjiID", "1"}}},
    {Table::KanjiDictMeaning, {{"translation", "eat"}, {"m_lang", "eng"}, {"kanjiID", "2"}}},
    {Table::KanjiDictMeaning, {{"translation", "food"}, {"m_lang", "eng"}, {"kanjiID", "2"}}},
    {Table::KanjiDictMeaning, {{"translation", "cat"}, {"m_lang", "eng"}, {"kanjiID", "3"}}},
    {Table::KanjiDictNanori, {{"read", "あき"}, {"kanjiID", "1"}}},
    {Table::KanjiDictOn, {{"read", "ニチ"}, {"kanjiID", "1"}}},
    {Table::KanjiDictOn, {{"read", "ジツ"}, {"kanjiID", "1"}}},
    {Table::KanjiDictOn, {{"read", "ショク"}, {"kanjiID", "2"}}},
    {Table::KanjiDictOn, {{"read", "ビョウ"}, {"kanjiID", "3"}}},
    {Table::KanjiDictKun, {{"read", "ひ"}, {"kanjiID", "1"}}},
    {Table::KanjiDictKun, {{"read", "た.べる"}, {"kanjiID", "2"}}},
    {Table::KanjiDictKun, {{"read", "く.う"}, {"kanjiID", "2"}}},
    {Table::KanjiDictKun, {{"read", "ねこ"}, {"kanjiID", "3"}}},
};

// Tatoeba: Japanese sentences with English and Russian translations. Sentence
// ids 901 < 4705 < 10001 sort the other way round as text; 4705 has two
// English translations, 4771 none; 10001 is indexed twice under 猫.
const std::vector<TableRow> kTatoebaRows = {
    {Table::TatoebaJPNExamples, {{"ID", "4705"}, {"example", "私は猫が好きです。"}}},
    {Table::TatoebaJPNExamples, {{"ID", "4770"}, {"example", "朝ご飯を食べましたか。"}}},
    {Table::TatoebaJPNExamples, {{"ID", "901"}, {"example", "猫がいる。"}}},
    {Table::TatoebaJPNExamples, {{"ID", "10001"}, {"example", "猫は猫です。"}}},
    {Table::TatoebaJPNExamples, {{"ID", "4771"}, {"example", "これは朝ご飯です。"}}},
    {Table::TatoebaENGExamples, {{"ID", "1474"}, {"example", "I like cats."}}},
    {Table::TatoebaENGExamples, {{"ID", "1475"}, {"example", "I love cats."}}},
    {Table::TatoebaENGExamples, {{"ID", "1520"}, {"example", "Did you eat breakfast?"}}},
    {Table::TatoebaENGExamples, {{"ID", "1600"}, {"example", "There's a cat."}}},
    {Table::TatoebaENGExamples, {{"ID", "1700"}, {"example", "A cat is a cat."}}},
    {Table::TatoebaRUSExamples, {{"ID", "401632"}, {"example", "Я люблю кошек."}}},
    {Table::TatoebaJPNENGLinks, {{"JPNID", "4705"}, {"ENGID", "1474"}}},
    {Table::TatoebaJPNENGLinks, {{"JPNID", "4770"}, {"ENGID", "1520"}}},
    {Table::TatoebaJPNENGLinks, {{"JPNID", "4705"}, {"ENGID", "1475"}}},
    {Table::TatoebaJPNENGLinks, {{"JPNID", "901"}, {"ENGID", "1600"}}},
    {Table::TatoebaJPNENGLinks, {{"JPNID", "10001"}, {"ENGID", "1700"}}},
    {Table::TatoebaJPNRUSLinks, {{"JPNID", "4705"}, {"RUSID", "401632"}}},
    {Table::TatoebaTranscriptions, {{"TatoebaID", "4705"}, {"transcription", "[私|わたし]は[猫|ねこ]が[好|す]きです。"}}},
    {Table::TatoebaIndices, {{"plain_form", "猫"}, {"reading", "ねこ"}, {"good_example", "1"}, {"TatoebaID", "4705"}}},
    {Table::TatoebaIndices, {{"plain_form", "好き"}, {"reading", "すき"}, {"good_example", "0"}, {"TatoebaID", "4705"}}},
    {Table::TatoebaIndices, {{"plain_form", "食べる"}, {"reading", "たべる"}, {"as_written", "食べました"}, {"good_example", "1"}, {"TatoebaID", "4770"}}},
    {Table::TatoebaIndices, {{"plain_form", "猫"}, {"reading", "ねこ"}, {"good_example", "0"}, {"TatoebaID", "901"}}},
    {Table::TatoebaIndices, {{"plain_form", "居る"}, {"reading", "いる"}, {"as_written", "いる"}, {"good_example", "0"}, {"TatoebaID", "901"}}},
    {Table::TatoebaIndices, {{"plain_form", "猫"}, {"reading", "ねこ"}, {"good_example", "1"}, {"TatoebaID", "10001"}}},
    {Table::TatoebaIndices, {{"plain_form", "猫"}, {"reading", "ねこ"}, {"good_example", "0"}, {"TatoebaID", "10001"}}},
    {Table::TatoebaIndices, {{"plain_form", "朝御飯"}, {"reading", "あさごはん"}, {"as_written", "朝ご飯"}, {"good_example", "0"}, {"TatoebaID", "4770"}}},
    {Table::TatoebaIndices, {{"plain_form", "朝御飯"}, {"reading", "あさごはん"}, {"as_written", "朝ご飯"}, {"good_example", "1"}, {"TatoebaID", "4771"}}},
};

// Recordings for two of the five Japanese sentences; 901, 4770 and 4771 have none. For 4705 the
// AudioID equals the sentence ID, while 10001 has AudioID 20451, so a lookup that mixes up the two
// columns shows on the second row. The licenses differ as well.
const std::vector<TableRow> kTatoebaAudioRows = {
    {Table::TatoebaAudio, {{"ID", "4705"}, {"AudioID", "4705"}, {"Author", "arnab"}, {"License", "CC BY 4.0"}, {"AuthorLink", "https://tatoeba.org/user/profile/arnab"}}},
    {Table::TatoebaAudio, {{"ID", "10001"}, {"AudioID", "20451"}, {"Author", "fekundulo"}, {"License", "CC BY-NC 4.0"}, {"AuthorLink", "https://tatoeba.org/user/profile/fekundulo"}}},
};

// One pair of synonyms stored in both directions: a lookup of 猫 finds ネコ and a lookup of ネコ finds
// 猫. All four ID cells hold the same value, so the lemma columns alone tell the two rows apart.
const std::vector<TableRow> kWordNetRows = {
    {Table::WordNetSynonyms, {{"wordID", "02121620-n"}, {"wordLemma", "猫"}, {"synonymID", "02121620-n"}, {"synonymLemma", "ネコ"}}},
    {Table::WordNetSynonyms, {{"wordID", "02121620-n"}, {"wordLemma", "ネコ"}, {"synonymID", "02121620-n"}, {"synonymLemma", "猫"}}},
};

// UniDic 3.1.1 lexicon rows as the lexicon file has them.
const std::vector<TableRow> kUniDicRows = {
    {Table::UniDic, {{"surface", "食べる"}, {"left_id", "7098"}, {"right_id", "12814"}, {"cost", "6651"}, {"POS1", "動詞"}, {"POS2", "一般"}, {"POS3", "*"}, {"POS4", "*"}, {"conjugation_type", "下一段-バ行"}, {"conjugation_form", "終止形-一般"}, {"lemma_reading", "タベル"}, {"lemma", "食べる"}, {"surface_form", "食べる"}, {"pronunciation_form", "タベル"}, {"surface_base", "食べる"}, {"pronunciation_base", "タベル"}, {"language_type", "和"}, {"accent_type", "2"}, {"accent_con_type", "C1"}, {"accent_mod_type", "*"}}},
    {Table::UniDic, {{"surface", "猫"}, {"left_id", "7124"}, {"right_id", "120"}, {"cost", "1764"}, {"POS1", "名詞"}, {"POS2", "普通名詞"}, {"POS3", "一般"}, {"POS4", "*"}, {"conjugation_type", "*"}, {"conjugation_form", "*"}, {"lemma_reading", "ネコ"}, {"lemma", "猫"}, {"surface_form", "猫"}, {"pronunciation_form", "ネコ"}, {"surface_base", "猫"}, {"pronunciation_base", "ネコ"}, {"language_type", "和"}, {"accent_type", "1"}, {"accent_con_type", "C4"}, {"accent_mod_type", "*"}}},
};

// The words match the JMdict rows by text, as there is no entry id here. Four match a written
// form, while ありがとう matches a reading only. 日本 has no row and so stands for a word without a
// level; 食う is the one word not at level 5.
const std::vector<TableRow> kJlptRows = {
    {Table::JLPT, {{"level", "5"}, {"word", "食べる"}}},
    {Table::JLPT, {{"level", "5"}, {"word", "飲む"}}},
    {Table::JLPT, {{"level", "5"}, {"word", "猫"}}},
    {Table::JLPT, {{"level", "5"}, {"word", "ありがとう"}}},
    {Table::JLPT, {{"level", "3"}, {"word", "食う"}}},
};

// Holds pointers, so the row lists are not copied. KanjiVG is left out because its rows come from
// a file, and fill must branch off before it looks here: at() would throw for it. fillAll walks
// this map, so a dictionary added here is filled there too.
const std::map<Dict, const std::vector<TableRow>*> kRowsOfDict = {
    {Dict::JMdict, &kJmdictRows},         {Dict::Kanjidic, &kKanjidicRows},
    {Dict::Tatoeba, &kTatoebaRows},
    {Dict::TatoebaAudio, &kTatoebaAudioRows}, {Dict::WordNet, &kWordNetRows},
    {Dict::UniDic, &kUniDicRows},         {Dict::JLPT, &kJlptRows},
};

// Throws std::out_of_range for a table that the registry does not name, before any SQL is built
// from it.
std::string tableName(Table table) { return tableNameById.at(table); }

}  // namespace

// Returns a copy, which a caller may extend or reorder without changing what fill creates.
std::vector<Table> tablesOf(Dict dict) { return kTablesOfDict.at(dict); }

// The parent folder must exist, since SQLite creates the file but no directories. A file already
// at path is opened with its content kept, so a test that wants an empty corpus needs a fresh
// path.
TestCorpus::TestCorpus(const std::string& path)
    : path_(path), db_(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {}

// Goes through the registry's name map, so it also covers registry tables that belong to no Dict.
// The statements run one by one outside a transaction of their own.
TestCorpus& TestCorpus::createTables() {
  for (const auto& [table, name] : tableNameById) db_.exec(createTableSql(table, true));
  return *this;
}

// Creates just the listed tables and leaves others absent, which lets a test meet a corpus that
// lacks some of them. An empty list changes nothing.
TestCorpus& TestCorpus::createTables(const std::vector<Table>& tables) {
  for (Table table : tables) db_.exec(createTableSql(table, true));
  return *this;
}

// Tables come first, because the inserts need them. After fillAll has created everything, this
// creates the dictionary's tables a second time, so the SQL from createTableSql has to accept a
// table that exists. The KanjiVG branch returns before the transaction below: addKanjiVg begins
// its own, and SQLite refuses a BEGIN inside another one.
TestCorpus& TestCorpus::fill(Dict dict) {
  createTables(tablesOf(dict));
  // KanjiVG: the real 一, stored as the compiler stores it.
  if (dict == Dict::KanjiVG) return addKanjiVg({fixturePath("kanjivg/sample/04e00.svg")});
  // Commits the rows together: if an insert throws, the destructor rolls all of them back, while
  // the tables created above stay. It also spares a separate commit for each row.
  SQLite::Transaction transaction(db_);
  for (const TableRow& r : *kRowsOfDict.at(dict)) insert(r.table, r.row);
  transaction.commit();
  return *this;
}

// Each dictionary is written in a transaction of its own, so a failure part of the way through
// leaves the earlier dictionaries filled.
TestCorpus& TestCorpus::fillAll() {
  createTables();
  // Uses only the keys and lets fill find the rows. KanjiVG is no key of this map and so needs the
  // separate call that follows.
  for (const auto& [dict, rows] : kRowsOfDict) fill(dict);
  fill(Dict::KanjiVG);
  return *this;
}

// Builds the statement from the row's own columns, so columns a row does not name take the table's
// default. The row {level: 5, word: 猫} gives the column list "level, word" and the values "?, ?".
// Column names go into the SQL as they are, because SQLite can bind values but not identifiers;
// they must come from test code. Begins no transaction, so it works both alone and inside the ones
// fill and addKanjiVg open.
TestCorpus& TestCorpus::insert(Table table, const Row& row) {
  // Without a column the text would become "() VALUES ()", which SQLite rejects as a syntax error;
  // this gives a clearer message.
  if (row.empty()) throw std::invalid_argument("a test row needs a column");
  std::string columns;
  std::string params;
  for (const auto& [column, value] : row) {
    // An empty list marks the first column, so separators fall only between names. Both lists grow
    // together and keep one placeholder per column.
    if (!columns.empty()) {
      columns += ", ";
      params += ", ";
    }
    columns += column;
    params += "?";
  }
  SQLite::Statement insert(db_, "INSERT INTO " + tableName(table) + " (" + columns + ") VALUES (" +
                                    params + ")");
  // SQLite numbers parameters from 1. This loop walks the row in the same order as the one above,
  // which is what puts each value under its own column.
  int index = 1;
  for (const auto& [column, value] : row) insert.bind(index++, value);
  insert.exec();
  return *this;
}

// Tables must exist already, as nothing is created here; fill does that before it calls this. All
// files share one transaction, so a failure in a later file also removes the rows of the earlier
// ones. It cannot be called while another transaction is open on this connection.
TestCorpus& TestCorpus::addKanjiVg(const std::vector<std::filesystem::path>& svgFiles) {
  SQLite::Transaction transaction(db_);
  for (const auto& file : svgFiles)
    for (const auto& [table, row] : compiledKanjiVgRows(file)) insert(table, row);
  // Without this call the destructor would roll every row back.
  transaction.commit();
  return *this;
}

// Uses fixed file names under folder, so each corpus needs a folder of its own: a second call
// would open the same built.db3 and insert the standard rows into it again. For the merged form
// both files remain, and the returned path is that of main.db3.
std::string makeTestCorpus(const std::string& folder, CorpusForm form) {
  const std::string built = folder + "/built.db3";
  // The TestCorpus is a temporary, destroyed at the end of this statement. That closes its
  // connection before the merge opens the file.
  TestCorpus(built).fillAll();
  return form == CorpusForm::AsBuilt ? built : mergeIntoMainCorpus(folder, built);
}

// Also usable for a corpus a test has filled itself. The rows reach the main file through the
// corpus code's own merge rather than through insert, so a test sees the result of that path.
std::string mergeIntoMainCorpus(const std::string& folder, const std::string& built) {
  const std::string main = folder + "/main.db3";
  // Closed on return, so the caller gets a path and no open connection from here.
  Razudud::CorpusAccessPoint corpus(main);
  // A refused merge is reported as false; throwing here stops the test during setup, before it can
  // search a corpus without its rows.
  if (!corpus.mergeDatabase(built)) throw std::runtime_error("merging the test corpus failed");
  return main;
}

}  // namespace velra_test

/*
 * Fills a test corpus with rows for the word searches and opens it for a test. Small builders turn
 * literals into column and value pairs, three constant lists tie those to their tables, and
 * addWordRows writes the lists in one transaction. makeWordCorpus runs the steps in order and
 * picks the file to search, and WordCorpusFile keeps the folder, that file's path and an access
 * point together. The sense_no columns can go only after the rows are in, because the rows name
 * them.
 */
#include "support/word_corpus.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <vector>

namespace velra_test {

namespace {

// Carries its table with it, so one list can mix tables and still be inserted in the order
// written.
struct WordRow {
  Table table;
  Row row;
};

// A null argument leaves its column out of the row, while an empty string is passed on as empty
// text: entry 1000 has a row without keb, entry 1002 one with empty ke_inf and ke_pri.
Row kanji(const char* id, const char* keb, const char* inf = nullptr, const char* pri = nullptr) {
  Row row{{"entry_id", id}};
  if (keb) row.push_back({"keb", keb});
  if (inf) row.push_back({"ke_inf", inf});
  if (pri) row.push_back({"ke_pri", pri});
  return row;
}

// Unlike keb in kanji(), reb is not checked for null and must be given; it may be empty, as for
// entry 1002.
Row reading(const char* id, const char* reb, const char* inf = nullptr, const char* pri = nullptr) {
  Row row{{"entry_id", id}, {"reb", reb}};
  if (inf) row.push_back({"re_inf", inf});
  if (pri) row.push_back({"re_pri", pri});
  return row;
}

// A gloss or misc tag; a null sense leaves sense_no NULL.
Row gloss(const char* id, const char* text, const char* sense) {
  Row row{{"entry_id", id}, {"gloss", text}, {"g_lang", "eng"}};
  if (sense) row.push_back({"sense_no", sense});
  return row;
}

Row misc(const char* id, const char* tag, const char* sense) {
  Row row{{"entry_id", id}, {"misc", tag}};
  if (sense) row.push_back({"sense_no", sense});
  return row;
}

// The extra pairs follow the two fixed columns, so they must not name entry_id or sense_no again.
Row sense(const char* id, const char* number, Row extra = {}) {
  Row row{{"entry_id", id}, {"sense_no", number}};
  row.insert(row.end(), extra.begin(), extra.end());
  return row;
}

constexpr const char* kVulgar = "vulgar expression or word";
constexpr const char* kKanaAlone = "word usually written using kana alone";
// Beyond 32 bits: read as int they would wrap to 1 and 2.
constexpr const char* kHugeSense1 = "4294967297";
// In 行く the gloss "to walk" has the first number and a slang tag the second. Wrapped, the gloss
// would join the archaic sense 1 and the tag would mark sense 2, which has no tag of its own.
constexpr const char* kHugeSense2 = "4294967298";

// Not every sense number used by a gloss or tag has a SenseElement row: いらっしゃる and ござる have none,
// and 行く has them for 1 to 3 but not for its two huge numbers. Adding the rows would change what
// these entries cover.
const std::vector<WordRow> kSenseRows = {
    // やばい: the first sense is slang.
    {Table::KanjiElement, kanji("1012840", "矢場い", "ateji (phonetic) reading")},
    {Table::ReadElement, reading("1012840", "やばい", nullptr, "news2")},
    {Table::SenseElement, sense("1012840", "1")},
    {Table::SenseElement, sense("1012840", "2")},
    {Table::GLOSS, gloss("1012840", "cool", "1")},
    {Table::GLOSS, gloss("1012840", "awesome", "1")},
    {Table::GLOSS, gloss("1012840", "dangerous", "2")},
    {Table::GLOSS, gloss("1012840", "risky", "2")},
    {Table::MISC, misc("1012840", "slang", "1")},
    {Table::MISC, misc("1012840", kKanaAlone, "2")},
    {Table::MISC, misc("1012840", "", "2")},
    {Table::POS, {{"entry_id", "1012840"}, {"pos", "adjective (keiyoushi)"}}},
    // 糞: every sense offensive; "crap" twice.
    {Table::KanjiElement, kanji("1012870", "糞")},
    {Table::ReadElement, reading("1012870", "くそ")},
    {Table::SenseElement, sense("1012870", "1")},
    {Table::SenseElement, sense("1012870", "2")},
    {Table::GLOSS, gloss("1012870", "crap", "1")},
    {Table::GLOSS, gloss("1012870", "damn", "2")},
    {Table::GLOSS, gloss("1012870", "crap", "2")},
    {Table::MISC, misc("1012870", kVulgar, "1")},
    {Table::MISC, misc("1012870", "derogatory", "2")},
    {Table::MISC, misc("1012870", kVulgar, "2")},
    {Table::POS, {{"entry_id", "1012870"}, {"pos", "noun (common) (futsuumeishi)"}}},
    {Table::POS, {{"entry_id", "1012870"}, {"pos", "interjection (kandoushi)"}}},
    {Table::POS, {{"entry_id", "1012870"}, {"pos", "noun (common) (futsuumeishi)"}}},
    {Table::POS, {{"entry_id", "1012870"}, {"pos", ""}}},
    // 行く: "to go" first in a hidden sense; sense numbers beyond 32 bits.
    {Table::KanjiElement, kanji("1578850", "行く", nullptr, "ichi1")},
    {Table::ReadElement, reading("1578850", "いく", nullptr, "ichi1")},
    {Table::SenseElement, sense("1578850", "1")},
    {Table::SenseElement, sense("1578850", "2")},
    {Table::SenseElement, sense("1578850", "3", {{"s_inf", "used in set phrases"}})},
    {Table::GLOSS, gloss("1578850", "to go", "1")},
    {Table::GLOSS, gloss("1578850", "to go", "2")},
    {Table::GLOSS, gloss("1578850", "to move", "2")},
    {Table::GLOSS, gloss("1578850", "to move", "3")},
    {Table::GLOSS, gloss("1578850", "to proceed", "3")},
    {Table::GLOSS, gloss("1578850", "to walk", kHugeSense1)},
    {Table::MISC, misc("1578850", "archaic", "1")},
    {Table::MISC, misc("1578850", "slang", kHugeSense2)},
    // おおきに: a dialect sense, kana only.
    {Table::ReadElement, reading("1001230", "おおきに")},
    {Table::SenseElement, sense("1001230", "1", {{"dial", "Kansai-ben"}})},
    {Table::SenseElement, sense("1001230", "2")},
    {Table::GLOSS, gloss("1001230", "thank you very much", "1")},
    {Table::GLOSS, gloss("1001230", "very much", "2")},
    // いらっしゃる: the three honorific tags, a tag of no group, slang.
    {Table::ReadElement, reading("1587210", "いらっしゃる")},
    {Table::GLOSS, gloss("1587210", "to come", "1")},
    {Table::GLOSS, gloss("1587210", "to visit", "2")},
    {Table::GLOSS, gloss("1587210", "to be", "3")},
    {Table::GLOSS, gloss("1587210", "to exist", "4")},
    {Table::GLOSS, gloss("1587210", "to show up", "5")},
    {Table::MISC, misc("1587210", "honorific or respectful (sonkeigo) language", "1")},
    {Table::MISC, misc("1587210", "humble (kenjougo) language", "2")},
    {Table::MISC, misc("1587210", "polite (teineigo) language", "3")},
    {Table::MISC, misc("1587210", kKanaAlone, "4")},
    {Table::MISC, misc("1587210", "slang", "5")},
    // ござる: a gloss and tags tied to no sense.
    {Table::ReadElement, reading("1270190", "ござる")},
    {Table::GLOSS, gloss("1270190", "to be", nullptr)},
    {Table::GLOSS, gloss("1270190", "to exist", "1")},
    {Table::MISC, misc("1270190", "slang", nullptr)},
    {Table::MISC, misc("1270190", "archaic", "0")},
    {Table::MISC, misc("1270190", "rare term", "1")},
};

// In xref and ant a line break separates references, and ・ sets off a sense number or a reading.
// 上げる and あげる name the same entry, 1352300, once by written form and once by reading. Read as 32
// bits, 4294967296 would become 0. The ids of 生物 sort differently as text and as numbers: as text
// 1000, 1001, 1002, 1500000, 999, but as numbers 999 comes first.
const std::vector<WordRow> kRelationRows = {
    // 上がる: references by written form, by kana reading, back to itself,
    // joined with a reading, and with sense numbers beyond 32 bits.
    {Table::KanjiElement, kanji("1352290", "上がる", nullptr, "ichi1")},
    {Table::ReadElement, reading("1352290", "あがる", nullptr, "ichi1")},
    {Table::SenseElement, sense("1352290", "1", {{"xref", "あげる\n下がる・4294967296"}, {"ant", "下がる"}})},
    {Table::SenseElement, sense("1352290", "2", {{"xref", "ありがとう\n上げる・1"}})},
    {Table::SenseElement, sense("1352290", "3", {{"xref", "上がる・1\n下がる・さがる"}, {"ant", "下がる・2\n下りる\n下る・99999999999"}})},
    {Table::GLOSS, gloss("1352290", "to rise", "1")},
    {Table::GLOSS, gloss("1352290", "to enter", "2")},
    {Table::GLOSS, gloss("1352290", "to be finished", "3")},
    {Table::KanjiElement, kanji("1352300", "上げる")},
    {Table::ReadElement, reading("1352300", "あげる")},
    {Table::SenseElement, sense("1352300", "1")},
    {Table::GLOSS, gloss("1352300", "to raise", "1")},
    {Table::KanjiElement, kanji("1352320", "下がる")},
    {Table::ReadElement, reading("1352320", "さがる")},
    {Table::SenseElement, sense("1352320", "1")},
    {Table::GLOSS, gloss("1352320", "to fall", "1")},
    // 挙がる: a homophone of 上がる; several fields and dialects in one text.
    {Table::KanjiElement, kanji("1352310", "挙がる")},
    {Table::ReadElement, reading("1352310", "あがる")},
    {Table::SenseElement, sense("1352310", "1", {{"field", "sports\nbaseball"}, {"dial", "Kansai-ben\nKyoto-ben"}})},
    {Table::GLOSS, gloss("1352310", "to be found", "1")},
    // 煙草 and タバコ: priority tags of written forms and readings.
    {Table::KanjiElement, kanji("1381170", "煙草", nullptr, "ichi1\nnews1")},
    {Table::ReadElement, reading("1381170", "たばこ", nullptr, "nf10")},
    {Table::ReadElement, reading("1381170", "タバコ")},
    {Table::GLOSS, gloss("1381170", "tobacco", "1")},
    {Table::KanjiElement, kanji("1381180", "タバコ", nullptr, "ichi1")},
    {Table::ReadElement, reading("1381180", "タバコ")},
    // 生物: one written form in five entries, ordered by tags and id text.
    {Table::KanjiElement, kanji("999", "生物")},
    {Table::KanjiElement, kanji("1000", "生物")},
    {Table::KanjiElement, kanji("1000", nullptr)},
    {Table::KanjiElement, kanji("1001", "生物", "rarely used kanji form", "ichi1")},
    {Table::KanjiElement, kanji("1002", "生物", "", "")},
    {Table::KanjiElement, kanji("1500000", "生物", nullptr, "news1")},
    {Table::ReadElement, reading("999", "せいぶつ")},
    {Table::ReadElement, reading("1000", "せいぶつ", "")},
    {Table::ReadElement, reading("1001", "せいぶつ", nullptr, "spec1")},
    {Table::ReadElement, reading("1002", "")},
};

// Both sides of a synonym pair have the same ID, and 犬 is also listed as a synonym of itself.
const std::vector<WordRow> kListRows = {
    {Table::JLPT, {{"level", "2"}, {"word", "食べる"}}},
    {Table::WordNetSynonyms, {{"wordID", "02121620-n"}, {"wordLemma", "猫"}, {"synonymID", "02121620-n"}, {"synonymLemma", "ネコ"}}},
    {Table::WordNetSynonyms, {{"wordID", "02084071-n"}, {"wordLemma", "犬"}, {"synonymID", "02084071-n"}, {"synonymLemma", "犬"}}},
    {Table::WordNetSynonyms, {{"wordID", "02084071-n"}, {"wordLemma", "犬"}, {"synonymID", "02084071-n"}, {"synonymLemma", "イヌ"}}},
};

}  // namespace

void addWordRows(TestCorpus& corpus) {
  // A Transaction destroyed without a commit rolls back, so an insert that throws leaves none of
  // these rows behind.
  SQLite::Transaction transaction(corpus.db());
  // The loop goes over pointers because a braced list of the vectors themselves would copy them.
  for (const auto* rows : {&kSenseRows, &kRelationRows, &kListRows})
    for (const WordRow& r : *rows) corpus.insert(r.table, r.row);
  transaction.commit();
}

// Call it after the rows are written, since gloss(), misc() and sense() name the column. SQLite
// refuses to drop a column that an index uses, so sense_no must have no index at this point.
void dropSenseNumbers(TestCorpus& corpus) {
  for (const char* table : {"GLOSS", "MISC", "SenseElement"})
    corpus.db().exec(std::string("ALTER TABLE ") + table + " DROP COLUMN sense_no;");
}

// With Absent the form is not looked at: Absent and Merged still give built.db3. Only Recorded
// with a form other than AsBuilt reaches the merge.
std::string makeWordCorpus(const std::string& folder, SenseNumbers senses, CorpusForm form) {
  const std::string built = folder + "/built.db3";
  TestCorpus corpus(built);
  corpus.fillAll();
  addWordRows(corpus);
  if (senses == SenseNumbers::Absent) {
    dropSenseNumbers(corpus);
    return built;
  }
  // addWordRows has committed by now, so another connection can read its rows although corpus is
  // still alive.
  return form == CorpusForm::AsBuilt ? built : mergeIntoMainCorpus(folder, built);
}

// Members are initialised in the order the class declares them: the folder, the path inside it,
// then the access point on that path. Destruction runs backwards, so the access point is gone
// before the folder object. Reordering the declarations would break both.
WordCorpusFile::WordCorpusFile(SenseNumbers senses, CorpusForm form)
    : path_(makeWordCorpus(dir_.path().string(), senses, form)),
      corpus_(std::make_unique<Razudud::CorpusAccessPoint>(path_)) {}

void WordCorpusFile::write(const std::string& sql) const {
  // Without OPEN_CREATE a missing file makes this throw instead of leaving a new empty database.
  // The connection closes when the call returns, so it holds no lock afterwards.
  SQLite::Database writer(path_, SQLite::OPEN_READWRITE);
  writer.exec(sql);
}

}  // namespace velra_test

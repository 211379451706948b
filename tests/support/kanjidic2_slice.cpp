/*
 * Streams the KANJIDIC2 file through libxml2's text reader and stores the wanted characters in
 * SQLite. loadKanjidic2 steps from one character element to the next, expands each into a tree and
 * looks at its literal first. Only a wanted one goes through readCharacter, which gathers column
 * texts and readings into a Character, and then store, which writes the main row followed by the
 * rows that refer to it. The tables must exist before the load, so makeKanjiCorpus creates them
 * first.
 */
#include "support/kanjidic2_slice.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <libxml/xmlreader.h>

#include <charconv>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "support/test_corpus.h"

namespace velra_test {

namespace {

using Fields = std::map<std::string, std::string>;

std::string nameOf(xmlNodePtr node) { return reinterpret_cast<const char*>(node->name); }

// xmlNodeGetContent returns an allocated string, so the text is copied into a std::string before
// that one is freed; no content gives an empty string.
std::string textOf(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

std::string attributeOf(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

template <typename Visit>
void forEachElement(xmlNodePtr parent, Visit visit) {
  for (xmlNodePtr child = parent->children; child; child = child->next)
    if (child->type == XML_ELEMENT_NODE) visit(child);
}

// The table name is spliced into the INSERT text, so it must be one of the literals set in
// readReadingMeaning. An empty language marks a kun, on or nanori reading and decides which
// columns store writes.
struct Reading {
  const char* table;
  std::string text;
  std::string language;  // meanings only
};

// One character element as the compiler reads it: the main-row fields and
// the readings and meanings of its reading_meaning element.
struct Character {
  Fields fields;
  std::vector<Reading> readings;
};

void readMisc(xmlNodePtr misc, Character& c) {
  forEachElement(misc, [&](xmlNodePtr e) {
    const std::string name = nameOf(e);
    if (name == "grade" || name == "freq" || name == "jlpt") c.fields[name] = textOf(e);
    // The first count is the accepted one; later ones are miscounts.
    if (name == "stroke_count" && !c.fields.count(name)) c.fields[name] = textOf(e);
  });
}

void readReadingMeaning(xmlNodePtr group, Character& c) {
  forEachElement(group, [&](xmlNodePtr e) {
    if (nameOf(e) == "nanori") c.readings.push_back({"KanjiDictNanori", textOf(e), ""});
    if (nameOf(e) != "rmgroup") return;
    forEachElement(e, [&](xmlNodePtr r) {
      const std::string type = attributeOf(r, "r_type");
      if (nameOf(r) == "reading" && type == "ja_kun")
        c.readings.push_back({"KanjiDictKun", textOf(r), ""});
      if (nameOf(r) == "reading" && type == "ja_on")
        c.readings.push_back({"KanjiDictOn", textOf(r), ""});
      if (nameOf(r) == "meaning") {
        // A meaning without m_lang gets "eng"; left empty, it would make store take the row for a
        // reading and name the wrong columns.
        const std::string language = attributeOf(r, "m_lang");
        c.readings.push_back({"KanjiDictMeaning", textOf(r), language.empty() ? "eng" : language});
      }
    });
  });
}

// The child of `parent` named `name` whose attribute `type` is `value`.
void readTyped(xmlNodePtr parent, const char* name, const char* attribute, const char* value,
               const char* column, Character& c) {
  // A later match overwrites an earlier one. With no match the column stays out of the fields, and
  // so out of the INSERT, which leaves it at the table's default.
  forEachElement(parent, [&](xmlNodePtr e) {
    if (nameOf(e) == name && attributeOf(e, attribute) == value) c.fields[column] = textOf(e);
  });
}

Character readCharacter(xmlNodePtr element) {
  Character c;
  forEachElement(element, [&](xmlNodePtr e) {
    const std::string name = nameOf(e);
    if (name == "literal") c.fields["literal"] = textOf(e);
    if (name == "codepoint") readTyped(e, "cp_value", "cp_type", "ucs", "cp_value", c);
    if (name == "radical") readTyped(e, "rad_value", "rad_type", "classical", "rad_value", c);
    if (name == "misc") readMisc(e, c);
    if (name == "reading_meaning") readReadingMeaning(e, c);
  });
  return c;
}

bool isIntegerColumn(const std::string& column) {
  return column == "grade" || column == "stroke_count" || column == "freq" || column == "jlpt";
}

void bindField(SQLite::Statement& insert, int position, const std::string& column,
               const std::string& text) {
  if (!isIntegerColumn(column)) return insert.bind(position, text);
  std::int64_t value = 0;
  // The number counts only when from_chars consumes the whole text: "12" is bound as 12, while
  // "12a" stops at the letter and an empty text fails, so both become NULL.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc() && result.ptr == text.data() + text.size())
    insert.bind(position, value);
  else
    insert.bind(position);  // NULL, as the compiler stores a number it cannot read
}

// The main row, then the readings and meanings under its ID.
void store(SQLite::Database& db, const Character& c) {
  // The column list here and the binding loop below walk the same map in the same key order, which
  // keeps each value at its column's placeholder. Fields freq, grade and literal give "freq,
  // grade, literal" with "?, ?, ?" and positions 1 to 3.
  std::string columns, params;
  for (const auto& [column, text] : c.fields) {
    columns += (columns.empty() ? "" : ", ") + column;
    params += params.empty() ? "?" : ", ?";
  }
  SQLite::Statement main(db, "INSERT OR IGNORE INTO KanjiDict (" + columns + ") VALUES (" +
                                 params + ")");
  int position = 1;
  for (const auto& [column, text] : c.fields) bindField(main, position++, column, text);
  main.exec();
  // Read before the loop, because each reading inserted there moves the connection's last rowid.
  const std::int64_t kanjiId = db.getLastInsertRowid();
  for (const Reading& r : c.readings) {
    const bool meaning = !r.language.empty();
    SQLite::Statement row(db, std::string("INSERT INTO ") + r.table +
                                  (meaning ? "(translation, m_lang, kanjiID) VALUES (?, ?, ?)"
                                           : "(read, kanjiID) VALUES (?, ?)"));
    row.bind(1, r.text);
    if (meaning) row.bind(2, r.language);
    row.bind(meaning ? 3 : 2, kanjiId);
    row.exec();
  }
}

// The literal of a character element without reading the rest of it.
std::string literalOf(xmlNodePtr element) {
  std::string literal;
  forEachElement(element, [&](xmlNodePtr e) {
    if (nameOf(e) == "literal") literal = textOf(e);
  });
  return literal;
}

using Reader = std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)>;

}  // namespace

std::string kanjidic2Path() { return "/usr/share/edict/kanjidic2.xml.gz"; }

const std::vector<std::string>& kanjidic2Slice() {
  static const std::vector<std::string> slice = {
      "亜", "愛", "一", "飲", "火", "学", "漢", "京", "月", "犬", "見", "語", "行",
      "国", "三", "山", "私", "字", "書", "小", "食", "人", "水", "生", "川", "大",
      "中", "東", "読", "二", "日", "猫", "年", "本", "木", "来", "違", "丏", "丩",
      "㐬", "𠀋", "﨑"};
  return slice;
}

std::size_t loadKanjidic2(SQLite::Database& db, const std::vector<std::string>& literals) {
  // The set drops repeated literals, and erasing each one as it is found lets the loop stop
  // reading once none is left. A literal that the file lacks is no error, only a lower count.
  std::set<std::string> wanted(literals.begin(), literals.end());
  Reader reader(xmlReaderForFile(kanjidic2Path().c_str(), nullptr, XML_PARSE_NONET),
                &xmlFreeTextReader);
  if (!reader) throw std::runtime_error("cannot open " + kanjidic2Path());
  // SQLite does not nest transactions, so db must have none open on entry.
  SQLite::Transaction transaction(db);
  std::size_t stored = 0;
  int status = xmlTextReaderRead(reader.get());
  while (status == 1 && !wanted.empty()) {
    const bool character = xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT &&
                           xmlStrEqual(xmlTextReaderConstLocalName(reader.get()),
                                       reinterpret_cast<const xmlChar*>("character"));
    if (!character) {
      status = xmlTextReaderRead(reader.get());
      continue;
    }
    // The expanded node belongs to the reader and lasts only until its next read, so it is
    // examined and stored before xmlTextReaderNext, which then skips the element's whole subtree.
    xmlNodePtr element = xmlTextReaderExpand(reader.get());
    if (!element) break;
    if (wanted.erase(literalOf(element))) {
      store(db, readCharacter(element));
      ++stored;
    }
    status = xmlTextReaderNext(reader.get());
  }
  // A status of 0 is the normal end of the file and -1 a read or parse error; throwing here,
  // before the commit, rolls back the rows stored so far.
  if (status == -1) throw std::runtime_error("cannot read " + kanjidic2Path());
  transaction.commit();
  return stored;
}

std::string makeKanjiCorpus(const std::string& folder) {
  const std::string path = folder + "/kanji.db3";
  TestCorpus corpus(path);
  corpus.createTables(tablesOf(Dict::Kanjidic));
  loadKanjidic2(corpus.db(), kanjidic2Slice());
  return path;
}

}  // namespace velra_test

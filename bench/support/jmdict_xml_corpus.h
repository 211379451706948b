// The real JMdict-layout file of the shared data (267,379 entries) loaded
// into a corpus file for benchmarks: written forms, readings, senses with
// their numbers, fields and dialects, parts of speech, glosses and misc tags,
// entities expanded to their descriptions as the compiler stores them.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <libxml/xmlreader.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus/corpus_tables.h"

namespace velra_bench {

// Streams a JMdict XML file through libxml2's pull reader and writes its entries as rows, without
// building the whole document in memory. load() passes each node to step(), which remembers the
// open element and hands text to text() and end tags to close(). Text only collects in member
// buffers; the rows are written when the enclosing k_ele, r_ele or sense ends, and those buffers
// are then emptied. The id stays set across these rows, so ent_seq must precede the elements that
// use it. The tables must exist before construction, because the constructor prepares the inserts.
class JmdictXmlLoader {
 public:
  explicit JmdictXmlLoader(SQLite::Database& db)
      : db_(db),
        kanji_(db, "INSERT INTO KanjiElement (entry_id, keb, ke_pri) VALUES (?, ?, ?)"),
        reading_(db, "INSERT INTO ReadElement (entry_id, reb, re_pri) VALUES (?, ?, ?)"),
        sense_(db, "INSERT INTO SenseElement (entry_id, field, dial, sense_no) VALUES (?, ?, ?, ?)"),
        pos_(db, "INSERT INTO POS (entry_id, pos) VALUES (?, ?)"),
        gloss_(db, "INSERT INTO GLOSS (entry_id, gloss, g_lang, sense_no) VALUES (?, ?, 'eng', ?)"),
        misc_(db, "INSERT INTO MISC (entry_id, misc, sense_no) VALUES (?, ?, ?)") {}

  // Returns the number of entries read.
  int load(const std::string& path) {
    // NOENT makes an entity reference arrive as a text node with its expansion; step() ignores
    // reference nodes, so a tag written as an entity would otherwise be lost.
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_HUGE),
        xmlFreeTextReader);
    if (!reader) throw std::runtime_error("cannot open " + path);
    int status;
    while ((status = xmlTextReaderRead(reader.get())) == 1) step(reader.get());
    // The reader gives 1 per node, 0 at the end of the document and a negative value on a parse
    // error.
    if (status < 0) throw std::runtime_error("cannot parse " + path);
    return entries_;
  }

 private:
  static std::string name(xmlTextReaderPtr r) {
    return reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r));
  }
  static void join(std::string& to, const std::string& text) {
    // Repeated tags share one column: "a" then "b" becomes "a\nb", with no leading newline.
    if (!to.empty()) to += '\n';
    to += text;
  }

  void step(xmlTextReaderPtr r) {
    const int type = xmlTextReaderNodeType(r);
    if (type == XML_READER_TYPE_ELEMENT) {
      element_ = name(r);
    } else if (type == XML_READER_TYPE_TEXT) {
      text(reinterpret_cast<const char*>(xmlTextReaderConstValue(r)));
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      close(name(r));
      // Text that follows an end tag inside the parent must not be credited to the element just
      // closed.
      element_.clear();
    }
  }

  void text(const std::string& value) {
    if (element_ == "ent_seq") id_ = value;
    else if (element_ == "keb" || element_ == "reb") form_ = value;
    else if (element_ == "ke_pri" || element_ == "re_pri") join(priority_, value);
    else if (element_ == "pos") pos_list_.push_back(value);
    else if (element_ == "gloss") glosses_.push_back(value);
    else if (element_ == "misc") miscs_.push_back(value);
    else if (element_ == "field") join(field_, value);
    else if (element_ == "dial") join(dial_, value);
  }

  void close(const std::string& element) {
    if (element == "k_ele" || element == "r_ele") {
      SQLite::Statement& insert = element == "k_ele" ? kanji_ : reading_;
      insert.bind(1, id_);
      insert.bind(2, form_);
      // Without a priority the column is bound to NULL explicitly, since reset() keeps bindings
      // and the previous row's priority would be stored again.
      if (priority_.empty()) insert.bind(3); else insert.bind(3, priority_);
      run(insert);
      form_.clear();
      priority_.clear();
    } else if (element == "sense") {
      closeSense();
    } else if (element == "entry") {
      ++entries_;
      senseNo_ = 0;
    }
  }

  void closeSense() {
    // Numbers start at 1 in each entry, because close() zeroes the counter at the entry's end;
    // glosses of the second sense get 2.
    ++senseNo_;
    sense_.bind(1, id_);
    sense_.bind(2, field_);
    sense_.bind(3, dial_);
    sense_.bind(4, senseNo_);
    run(sense_);
    for (const auto& pos : pos_list_) pair(pos_, pos, 0);
    for (const auto& gloss : glosses_) pair(gloss_, gloss, senseNo_);
    for (const auto& misc : miscs_) pair(misc_, misc, senseNo_);
    pos_list_.clear();
    glosses_.clear();
    miscs_.clear();
    field_.clear();
    dial_.clear();
  }

  void pair(SQLite::Statement& insert, const std::string& value, int senseNo) {
    insert.bind(1, id_);
    insert.bind(2, value);
    // The POS insert has two parameters, so the 0 passed for it is never bound.
    if (insert.getBindParameterCount() > 2) insert.bind(3, senseNo);
    run(insert);
  }

  static void run(SQLite::Statement& insert) {
    insert.exec();
    insert.reset();
  }

  SQLite::Database& db_;
  SQLite::Statement kanji_, reading_, sense_, pos_, gloss_, misc_;
  std::string element_, id_, form_, priority_, field_, dial_;
  std::vector<std::string> pos_list_, glosses_, miscs_;
  int senseNo_ = 0;
  int entries_ = 0;
};

// Writes the JMdict tables of the file at xmlPath into a new corpus file.
inline int loadJmdictXml(const std::string& xmlPath, const std::string& corpusPath) {
  SQLite::Database db(corpusPath, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  for (Table t : {Table::KanjiElement, Table::ReadElement, Table::SenseElement, Table::POS,
                  Table::GLOSS, Table::MISC})
    db.exec(createTableSql(t, false));
  SQLite::Transaction transaction(db);
  // Built after the tables are created, and declared last so its statements are finalized before
  // the transaction and database go.
  JmdictXmlLoader loader(db);
  const int entries = loader.load(xmlPath);
  transaction.commit();
  return entries;
}

}  // namespace velra_bench

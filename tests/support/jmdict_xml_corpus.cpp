#include "support/jmdict_xml_corpus.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <libxml/xmlreader.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "corpus/corpus_tables.h"

namespace velra_test {
namespace {

struct Sense {
  std::string field, dial;
  std::vector<std::string> pos, glosses, miscs;
};

// One entry as read, written only when it passes the word filter.
struct Entry {
  std::string id;
  std::vector<std::pair<std::string, std::string>> kanji, readings;  // form, priorities
  std::vector<Sense> senses;
};

class Loader {
 public:
  Loader(SQLite::Database& db, const std::set<std::string>& words)
      : words_(words),
        kanji_(db, "INSERT INTO KanjiElement (entry_id, keb, ke_pri) VALUES (?, ?, ?)"),
        reading_(db, "INSERT INTO ReadElement (entry_id, reb, re_pri) VALUES (?, ?, ?)"),
        sense_(db, "INSERT INTO SenseElement (entry_id, field, dial, sense_no) VALUES (?, ?, ?, ?)"),
        pos_(db, "INSERT INTO POS (entry_id, pos) VALUES (?, ?)"),
        gloss_(db, "INSERT INTO GLOSS (entry_id, gloss, g_lang, sense_no) VALUES (?, ?, 'eng', ?)"),
        misc_(db, "INSERT INTO MISC (entry_id, misc, sense_no) VALUES (?, ?, ?)") {}

  int load(const std::string& path) {
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_HUGE),
        xmlFreeTextReader);
    if (!reader) throw std::runtime_error("cannot open " + path);
    int status;
    while ((status = xmlTextReaderRead(reader.get())) == 1) step(reader.get());
    if (status < 0) throw std::runtime_error("cannot parse " + path);
    return written_;
  }

 private:
  static std::string name(xmlTextReaderPtr r) {
    return reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r));
  }
  static void join(std::string& to, const std::string& text) {
    if (!to.empty()) to += '\n';
    to += text;
  }

  void step(xmlTextReaderPtr r) {
    const int type = xmlTextReaderNodeType(r);
    if (type == XML_READER_TYPE_ELEMENT) {
      element_ = name(r);
      if (element_ == "sense") entry_.senses.emplace_back();
    } else if (type == XML_READER_TYPE_TEXT) {
      text(reinterpret_cast<const char*>(xmlTextReaderConstValue(r)));
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      close(name(r));
      element_.clear();
    }
  }

  void text(const std::string& value) {
    Sense* sense = entry_.senses.empty() ? nullptr : &entry_.senses.back();
    if (element_ == "ent_seq") entry_.id = value;
    else if (element_ == "keb" || element_ == "reb") form_ = value;
    else if (element_ == "ke_pri" || element_ == "re_pri") join(priority_, value);
    else if (!sense) return;
    else if (element_ == "pos") sense->pos.push_back(value);
    else if (element_ == "gloss") sense->glosses.push_back(value);
    else if (element_ == "misc") sense->miscs.push_back(value);
    else if (element_ == "field") join(sense->field, value);
    else if (element_ == "dial") join(sense->dial, value);
  }

  void close(const std::string& element) {
    if (element == "k_ele" || element == "r_ele") {
      (element == "k_ele" ? entry_.kanji : entry_.readings).emplace_back(form_, priority_);
      form_.clear();
      priority_.clear();
    } else if (element == "entry") {
      if (wanted()) write();
      entry_ = Entry{};
    }
  }

  bool wanted() const {
    if (words_.empty()) return true;
    for (const auto* forms : {&entry_.kanji, &entry_.readings})
      for (const auto& form : *forms)
        if (words_.count(form.first)) return true;
    return false;
  }

  void write() {
    for (const auto& [form, priority] : entry_.kanji) element(kanji_, form, priority);
    for (const auto& [form, priority] : entry_.readings) element(reading_, form, priority);
    int senseNo = 0;
    for (const Sense& sense : entry_.senses) {
      ++senseNo;
      sense_.bind(1, entry_.id);
      sense_.bind(2, sense.field);
      sense_.bind(3, sense.dial);
      sense_.bind(4, senseNo);
      run(sense_);
      for (const auto& pos : sense.pos) pair(pos_, pos, 0);
      for (const auto& gloss : sense.glosses) pair(gloss_, gloss, senseNo);
      for (const auto& misc : sense.miscs) pair(misc_, misc, senseNo);
    }
    ++written_;
  }

  void element(SQLite::Statement& insert, const std::string& form, const std::string& priority) {
    insert.bind(1, entry_.id);
    insert.bind(2, form);
    if (priority.empty()) insert.bind(3); else insert.bind(3, priority);
    run(insert);
  }

  void pair(SQLite::Statement& insert, const std::string& value, int senseNo) {
    insert.bind(1, entry_.id);
    insert.bind(2, value);
    if (insert.getBindParameterCount() > 2) insert.bind(3, senseNo);
    run(insert);
  }

  static void run(SQLite::Statement& insert) {
    insert.exec();
    insert.reset();
  }

  const std::set<std::string>& words_;
  SQLite::Statement kanji_, reading_, sense_, pos_, gloss_, misc_;
  std::string element_, form_, priority_;
  Entry entry_;
  int written_ = 0;
};

}  // namespace

int loadJmdictXml(SQLite::Database& db, const std::set<std::string>& words,
                  const std::string& xmlPath) {
  for (Table t : {Table::KanjiElement, Table::ReadElement, Table::SenseElement, Table::POS,
                  Table::GLOSS, Table::MISC})
    db.exec(createTableSql(t, true));
  Loader loader(db, words);
  return loader.load(xmlPath);
}

int loadJmdictXml(const std::string& xmlPath, const std::string& corpusPath,
                  const std::set<std::string>& words) {
  SQLite::Database db(corpusPath, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  SQLite::Transaction transaction(db);
  const int entries = loadJmdictXml(db, words, xmlPath);
  transaction.commit();
  return entries;
}

}  // namespace velra_test

// JMdict-layout XML (such as the shared data's real 267,379 entries) loaded
// into a corpus file: written forms, readings, senses with their numbers,
// fields and dialects, parts of speech, glosses and misc tags, entities
// expanded to their descriptions as the compiler stores them. Tests keep
// only the entries with a form they name; benchmarks take every entry.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <libxml/xmlreader.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus/corpus_tables.h"

namespace velra_test {

inline constexpr char kJmdictXmlPath[] = VELRA_SHARED_DATA_DIR "/jmdict/JMdict.gz";

class JmdictXmlLoader {
 public:
  // With `forms`, only entries with a written form or reading in the set.
  explicit JmdictXmlLoader(SQLite::Database& db, std::set<std::string> forms = {})
      : forms_(std::move(forms)),
        kanji_(db, "INSERT INTO KanjiElement (entry_id, keb, ke_pri) VALUES (?, ?, ?)"),
        reading_(db, "INSERT INTO ReadElement (entry_id, reb, re_pri) VALUES (?, ?, ?)"),
        sense_(db, "INSERT INTO SenseElement (entry_id, field, dial, sense_no) VALUES (?, ?, ?, ?)"),
        pos_(db, "INSERT INTO POS (entry_id, pos) VALUES (?, ?)"),
        gloss_(db, "INSERT INTO GLOSS (entry_id, gloss, g_lang, sense_no) VALUES (?, ?, 'eng', ?)"),
        misc_(db, "INSERT INTO MISC (entry_id, misc, sense_no) VALUES (?, ?, ?)") {}

  // Returns the number of entries written.
  int load(const std::string& path) {
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_HUGE),
        xmlFreeTextReader);
    if (!reader) throw std::runtime_error("cannot open " + path);
    int status;
    while ((status = xmlTextReaderRead(reader.get())) == 1) step(reader.get());
    if (status < 0) throw std::runtime_error("cannot parse " + path);
    return entries_;
  }

 private:
  struct Form {
    bool kanji;
    std::string text, priority;
  };
  struct Sense {
    std::string field, dial;
    std::vector<std::string> pos, glosses, miscs;
  };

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
      if (element_ == "k_ele" || element_ == "r_ele") forms.push_back({element_ == "k_ele", {}, {}});
      else if (element_ == "sense") senses.emplace_back();
    } else if (type == XML_READER_TYPE_TEXT) {
      text(reinterpret_cast<const char*>(xmlTextReaderConstValue(r)));
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      if (name(r) == "entry") closeEntry();
      element_.clear();
    }
  }

  void text(const std::string& value) {
    if (element_ == "ent_seq") id_ = value;
    else if ((element_ == "keb" || element_ == "reb") && !forms.empty()) forms.back().text = value;
    else if ((element_ == "ke_pri" || element_ == "re_pri") && !forms.empty()) join(forms.back().priority, value);
    else if (senses.empty()) return;
    else if (element_ == "pos") senses.back().pos.push_back(value);
    else if (element_ == "gloss") senses.back().glosses.push_back(value);
    else if (element_ == "misc") senses.back().miscs.push_back(value);
    else if (element_ == "field") join(senses.back().field, value);
    else if (element_ == "dial") join(senses.back().dial, value);
  }

  bool wanted() const {
    if (forms_.empty()) return true;
    for (const Form& form : forms)
      if (forms_.count(form.text)) return true;
    return false;
  }

  void closeEntry() {
    if (wanted()) {
      ++entries_;
      for (const Form& form : forms) {
        SQLite::Statement& insert = form.kanji ? kanji_ : reading_;
        insert.bind(1, id_);
        insert.bind(2, form.text);
        if (form.priority.empty()) insert.bind(3); else insert.bind(3, form.priority);
        run(insert);
      }
      int senseNo = 0;
      for (const Sense& sense : senses) {
        ++senseNo;
        sense_.bind(1, id_);
        sense_.bind(2, sense.field);
        sense_.bind(3, sense.dial);
        sense_.bind(4, senseNo);
        run(sense_);
        for (const auto& pos : sense.pos) pair(pos_, pos, 0);
        for (const auto& gloss : sense.glosses) pair(gloss_, gloss, senseNo);
        for (const auto& misc : sense.miscs) pair(misc_, misc, senseNo);
      }
    }
    forms.clear();
    senses.clear();
  }

  void pair(SQLite::Statement& insert, const std::string& value, int senseNo) {
    insert.bind(1, id_);
    insert.bind(2, value);
    if (insert.getBindParameterCount() > 2) insert.bind(3, senseNo);
    run(insert);
  }

  static void run(SQLite::Statement& insert) {
    insert.exec();
    insert.reset();
  }

  std::set<std::string> forms_;
  SQLite::Statement kanji_, reading_, sense_, pos_, gloss_, misc_;
  std::string element_, id_;
  std::vector<Form> forms;
  std::vector<Sense> senses;
  int entries_ = 0;
};

// The JMdict tables (created when missing) filled in one transaction from
// the file at xmlPath, with the entries that have one of `forms` (all when
// empty). Returns the number of entries written.
inline int loadJmdictXml(SQLite::Database& db, const std::set<std::string>& forms = {},
                         const std::string& xmlPath = kJmdictXmlPath) {
  for (Table t : {Table::KanjiElement, Table::ReadElement, Table::SenseElement, Table::POS,
                  Table::GLOSS, Table::MISC})
    db.exec(createTableSql(t, true));
  SQLite::Transaction transaction(db);
  JmdictXmlLoader loader(db, forms);
  const int entries = loader.load(xmlPath);
  transaction.commit();
  return entries;
}

// Every entry of the file at xmlPath into a new corpus file.
inline int loadJmdictXml(const std::string& xmlPath, const std::string& corpusPath) {
  SQLite::Database db(corpusPath, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  return loadJmdictXml(db, {}, xmlPath);
}

}  // namespace velra_test

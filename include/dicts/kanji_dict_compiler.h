// KanjiDictCompiler: the five kanji tables (KanjiDict and its meanings,
// nanori, on and kun readings) from the gzip-compressed KANJIDIC2 XML, read
// as one confined document and walked once, in one transaction.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corpus/kept_statements.h"
#include "dicts/base_dict_compiler.h"

namespace SQLite {
class Database;
class Statement;
}

class KanjiDictCompiler : public BaseDictCompiler {
 public:
  explicit KanjiDictCompiler(std::string const& dbPath);
  ~KanjiDictCompiler() override;

  CompileStatus compile(bool force) override;
  bool drop() override;
  std::string getSelfName() override;
  bool createTables() override;
  bool parseDictionary(std::string const& file) override;

 private:
  using Fields = std::map<std::string, std::string>;
  // A reading or meaning of the character being walked, stored after its row.
  struct Reading {
    Table table;
    std::string text;
    std::string language;  // meanings only
  };

  // The walk; false when SQLite rejected a row.
  bool iterateXmlDoc(xmlDoc* document);
  void character(const xmlNode* element, Fields& fields, std::vector<Reading>& readings);
  void codepoint(const xmlNode* element, Fields& fields);
  void radical(const xmlNode* element, Fields& fields);
  void misc_group(const xmlNode* element, Fields& fields);
  void reading_meaning(const xmlNode* element, std::vector<Reading>& readings);
  // 1 stored, 0 ignored, -1 rejected by SQLite.
  int insertMainRow(const Fields& fields);
  bool insertReadingRecord(SQLite::Database& db, Table table, std::string const& read,
                           std::uint32_t kanji);
  bool insertMeaningRecord(SQLite::Database& db, std::string const& translation,
                           std::string const& language, std::uint32_t kanji);

  std::uint32_t kanjiNumber_ = 0;
  // Each row kind's statement, prepared once: nothing observes it, and one
  // prepared for every row costs seconds on the real files.
  KeptStatements statements_;
};

std::unique_ptr<KanjiDictCompiler> KanjiDictCompilerPtr(std::string const& fileName);

// JmdictCompiler: the six JMdict tables from the same download as
// JmdictCompilerV2, read as one confined document and walked with one
// handler per element kind, each row written as it is met.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corpus/kept_statements.h"
#include "dicts/base_dict_compiler.h"

namespace SQLite {
class Database;
class Statement;
}

class JmdictCompiler : public BaseDictCompiler {
 public:
  explicit JmdictCompiler(std::string const& dbPath);
  ~JmdictCompiler() override;

  CompileStatus compile(bool force) override;
  bool drop() override;
  std::string getSelfName() override;
  bool createTables() override;
  bool parseDictionary(std::string const& file) override;

 private:
  // The walk; a rejected row leaves it as SQLite::Exception after its log line.
  void iterateXmlDoc(xmlDoc* document);
  void entryNode(xmlNode* entry);
  void kanjiNode(xmlNode* first);
  void readNode(xmlNode* first);
  void senseNode(xmlNode* first);
  void insertSingleColumn(SQLite::Database& db, std::string const& table, std::string const& column,
                          std::string const& value, std::uint32_t entryId);
  // The map's columns in ascending byte order, each value bound.
  void insertMappedValues(SQLite::Database& db, std::string const& table,
                          std::map<std::string, std::string> const& values, std::uint32_t entryId);
  // One row of the columns in the given order (a column listed twice is
  // named twice) and entry_id, every value bound.
  void insertColumns(std::string const& table, std::vector<std::pair<std::string, std::string>> const& columns,
                     std::uint32_t entryId);

  std::uint32_t entryId_ = 0;  // the last ent_seq met; not reset between entries
  // Each row kind's statement, prepared once: nothing observes it, and one
  // prepared for every row costs seconds on the real files.
  KeptStatements statements_;
};

std::unique_ptr<JmdictCompiler> JmdictCompilerPtr(std::string const& fileName);

// KanjiVgDictCompilerDom: the KanjiVG tables from the same two downloads as
// KanjiVgDictCompilerV2, the XML read as one confined document and each
// group and stroke attribute written by a statement of its own.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "corpus/kanji_vg/svg_archive.h"
#include "corpus/kept_statements.h"
#include "dicts/base_dict_compiler.h"
#include "dicts/sql_error.h"

namespace SQLite {
class Statement;
}

class KanjiVgDictCompilerDom : public BaseDictCompiler {
 public:
  explicit KanjiVgDictCompilerDom(std::string const& dbPath);
  ~KanjiVgDictCompilerDom() override;

  CompileStatus compile(bool force) override;
  bool drop() override;
  std::string getSelfName() override;
  bool createTables() override;
  bool parseDictionary(std::string const& file) override;

  // The number after the first "-g" (getStrokeID: "-s"); 0 when there is
  // none or it is no unsigned 32-bit number (logged).
  static std::uint32_t getGroupID(std::string const& id);
  static std::uint32_t getStrokeID(std::string const& id);

  // Stores one kanji's SVG (update_graphics.cpp); throws SQLerror when the
  // archive lacks it and SQLite::Exception when the row is rejected.
  void updateGraphics(std::string const& id);
  std::string file2base64(std::string const& entry);

  std::string graphicsArchive;  // the downloaded SVG archive

 private:
  // The walk; false when the archive's SVGs pass their bounds. A rejected
  // row leaves it as SQLite::Exception, after its log line.
  bool iterateDoc(xmlDoc* document, xmlNs* ns);
  void handleKanjiEntry(xmlNode* kanji);
  void handleKanjiGroup(xmlNode* group);
  void handleStrokeGroup(xmlNode* path);

  std::string kanjiCode_;
  // Each row kind's statement, prepared once: nothing observes it, and one
  // prepared for every row costs seconds on the real files.
  KeptStatements statements_;
  KanjiVg::SvgArchive svgs_;
};

std::unique_ptr<KanjiVgDictCompilerDom> KanjiVgDictCompilerPtr(std::string const& fileName);

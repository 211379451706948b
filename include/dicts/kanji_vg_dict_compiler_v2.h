// KanjiVgDictCompilerV2: the KanjiVG, KanjiVG_group and KanjiVG_stroke
// tables from the KanjiVG SVG archive and the combined XML, read as a stream
// through statements prepared once, under bulk-load pragmas.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corpus/kanji_vg/row_batch.h"
#include "corpus/kanji_vg/svg_archive.h"
#include "dicts/base_dict_compiler.h"
#include "dicts/sql_error.h"

class KanjiVgDictCompilerV2 : public BaseDictCompiler {
 public:
  static std::unique_ptr<KanjiVgDictCompilerV2> Create(std::string const& fileName);
  explicit KanjiVgDictCompilerV2(std::string const& dbPath);
  ~KanjiVgDictCompilerV2() override;

  CompileStatus compile(bool force) override;
  bool drop() override;
  std::string getSelfName() override;
  bool createTables() override;
  bool parseDictionary(std::string const& file) override;

  bool prepareStatements();
  void clearStatements();
  void logProgress(std::uint32_t count, std::uint32_t total);
  // Stores one kanji's SVG; throws SQLerror when the archive lacks it.
  void updateGraphics(std::string const& id);
  // The base64 text of one archive entry; "" when it is missing.
  std::string file2base64(std::string const& entry);

  // Where the downloaded SVG archive lies (set by compile).
  std::string graphicsArchive;

 private:
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  void groupStep(Attributes const& attributes);
  void strokeStep(Attributes const& attributes);
  SQLite::Statement& updateStatement(std::string const& name);

  std::unique_ptr<SQLite::Statement> kanji_, group_;
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> updates_;
  // Groups whose key is new, with every attribute column, and strokes.
  std::unique_ptr<KanjiVg::RowBatch> groups_, strokes_;
  std::set<std::pair<std::string, std::int32_t>> groupKeys_;
  std::int32_t lastProgress_ = 0;
  KanjiVg::SvgArchive svgs_;
};

// JlptDictCompiler: fills the JLPT table from the five word lists carried in
// the library. Nothing is read from the settings or downloaded.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "dicts/base_dict_compiler.h"

class JlptDictCompiler : public BaseDictCompiler {
 public:
  // Opens its corpus at once (unless no file could be had).
  explicit JlptDictCompiler(std::string const& fileName);

  // Tables, every level's words, commit: 0; 6 when the tables fail. force
  // changes nothing.
  CompileStatus compile(bool force) override;
  bool drop() override;
  std::string getSelfName() override;
  bool createTables() override;
  // Ignores file; loads the levels 1 to 5.
  bool parseDictionary(std::string const& file) override;

  // Loads the embedded list of one level; nothing outside 1 to 5.
  void processJLPTlevel(int level);
  // Inserts every non-empty line of list, trimmed of ASCII white space, at
  // level. SQLite errors are thrown.
  void insertWords(int level, std::string_view list);
};

std::unique_ptr<JlptDictCompiler> JlptCompilerPtr(std::string const& fileName);

// The embedded list of a level (1 is N1 ... 5 is N5); empty outside 1 to 5.
std::string_view jlptWordList(int level);

// WordNetSynonymsCompiler: fills WordNetSynonyms from the Japanese WordNet
// synonym archive (a zip), following the compile skeleton step by step.
#pragma once

#include <memory>
#include <string>

#include "dicts/base_dict_compiler.h"

class WordNetSynonymsCompiler : public BaseDictCompiler {
 public:
  explicit WordNetSynonymsCompiler(std::string const& fileName);

  CompileStatus compile(bool force) override;
  bool drop() override;
  std::string getSelfName() override;
  bool createTables() override;
  // The synonyms file of the archive: lines of four tab-separated texts.
  bool parseDictionary(std::string const& file) override;
};

std::unique_ptr<WordNetSynonymsCompiler> WordNetSynonymsCompilerPtr(std::string const& fileName);

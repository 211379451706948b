// A compiler whose compile has already happened: its file is the prepared
// one, so an update step merges it as the update run would.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "corpus/corpus_tables.h"
#include "dicts/base_dict_compiler.h"

namespace velra_bench {

class PreparedCompiler : public BaseDictCompiler {
 public:
  PreparedCompiler(const std::string& file, std::string name, std::vector<Table> tables)
      : BaseDictCompiler(file, name, tables), name_(std::move(name)) {}
  CompileStatus compile(bool) override { return CompileStatus::Compiled; }
  bool drop() override { return true; }
  std::string getSelfName() override { return name_; }
  bool createTables() override { return true; }
  bool parseDictionary(std::string const&) override { return true; }

 private:
  std::string name_;
};

}  // namespace velra_bench

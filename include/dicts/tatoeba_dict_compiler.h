// TatoebaDictCompiler: builds the seven Tatoeba tables (Japanese, English
// and Russian sentences, their links, transcriptions and the word index)
// from seven downloads, read in one transaction.
#pragma once

#include <memory>
#include <string>

#include "corpus/corpus_tables.h"
#include "dicts/base_dict_compiler.h"

class TatoebaDictCompiler : public BaseDictCompiler {
 public:
  explicit TatoebaDictCompiler(std::string const& fileName);

  CompileStatus compile(bool force) override;
  bool drop() override;
  std::string getSelfName() override;
  bool createTables() override;
  // The seven readers take its place; true for any file.
  bool parseDictionary(std::string const& file) override;

  // Each reader unpacks its download beside it and fills its table; false
  // when it cannot unpack, is cancelled or meets a database error. A cell
  // that does not convert, or a short row, throws.
  bool parseSentences(std::string const& file, Table table);
  bool parseJPNENGLinks(std::string const& file);
  bool parseJPNRUSLinks(std::string const& file);
  bool parseTranscriptions(std::string const& file);
  bool parseIndices(std::string const& file);
};

std::unique_ptr<TatoebaDictCompiler> TatoebaCompilerPtr(std::string const& fileName);

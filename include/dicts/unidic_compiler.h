// UniDictCompiler: builds the UniDic table from the lexicon of the UniDic
// zip archive, and keeps the archive's MeCab dictionary in the folder
// "unidic-mecab" beside the main corpus for the MeCab tokenizer.
#pragma once

#include <memory>
#include <string>

#include "dicts/base_dict_compiler.h"

class UniDictCompiler : public BaseDictCompiler {
 public:
  explicit UniDictCompiler(std::string const& fileName);

  // The skeleton; after the commit the MeCab dictionary is kept (whatever
  // that achieves, 0); the archive is deleted either way.
  CompileStatus compile(bool force) override;
  bool drop() override;
  std::string getSelfName() override;
  bool createTables() override;
  // The lexicon "unidic-cwj-3.1.0/lex_3_1.csv" of the archive, streamed.
  bool parseDictionary(std::string const& file) override;

  // Extracts the five MeCab files of the archive beside the main corpus,
  // unless keep_mecab_dic is false and force is not set. The files are
  // staged first and replace the old ones only when all five came out.
  void retainMeCabDictionary(std::string const& archive, std::string const& url, bool force);
  // Downloads the archive only for its MeCab dictionary: 0 when present
  // afterwards (or already), 4 when the download failed, 6 when no address
  // is configured or the dictionary is still absent. The corpus is untouched.
  CompileStatus retainMeCabDictionaryOnly();
};

std::unique_ptr<UniDictCompiler> UniDictCompilerPtr(std::string const& fileName);

// True when "sys.dic" and "matrix.bin" are in the MeCab dictionary folder.
bool isMeCabDictionaryPresent();
// The MeCab dictionary folder: "unidic-mecab" beside the main corpus.
std::string meCabDictionaryFolder();

// The MeCab benchmarks' corpus: the tokenizer corpus with Debian's UniDic
// MeCab files linked beside it, the surface index built, a raw tagger on
// the same folder and one pass over the text so the mapped files are in
// memory; the main corpus of the settings.
#pragma once

#include <mecab.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tokenizer_corpus.h"
#include "tokenizer/jmdict_tokenizer_dict.h"

namespace velra_bench {

struct MecabBenchCorpus {
  static constexpr char kDebianMecabDir[] = "/var/lib/mecab/dic/unidic";

  TokenizerCorpus data;
  std::string folder;
  Tokenizer::JMDictTokenizerDict dict{data.jmdict.get()};
  mecab_t* raw = nullptr;

  MecabBenchCorpus() {
    folder = (std::filesystem::path(data.mainPath).parent_path() / "unidic-mecab").string();
    std::filesystem::create_directories(folder);
    for (const char* file : {"sys.dic", "matrix.bin", "char.bin", "unk.dic", "dicrc"})
      std::filesystem::create_symlink(std::filesystem::path(kDebianMecabDir) / file,
                                      std::filesystem::path(folder) / file);
    std::string program = "bench", resource = "-r", devNull = "/dev/null", dicFlag = "-d", dir = folder;
    char* argv[] = {program.data(), resource.data(), devNull.data(), dicFlag.data(), dir.data()};
    raw = mecab_new(5, argv);
    if (!raw) throw std::runtime_error("MeCab did not load " + folder);
    dict.contains(U"日本");
    for (const auto& line : data.text.lines) mecab_sparse_tonode2(raw, line.data(), line.size());
    // The Lua tables read the main corpus of the settings.
    data.useAsMainCorpus();
  }
};

}  // namespace velra_bench

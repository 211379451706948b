// What the benchmarks share around their corpora: a temporary folder of their
// own, and a main corpus made from a compiled one as production makes it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "corpus/corpus_access_point.h"

namespace velra_bench {

// A temporary folder, removed with everything in it.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velra-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  const std::filesystem::path& path() const { return root_; }
  std::string file(const std::string& name) const { return (root_ / name).string(); }

 private:
  std::filesystem::path root_;
};

// The compiled `source` merged into a new main corpus at `main` and indexed,
// as a dictionary update leaves it.
inline std::unique_ptr<Razudud::CorpusAccessPoint> mergedCorpus(const std::string& main,
                                                                const std::string& source) {
  auto corpus = std::make_unique<Razudud::CorpusAccessPoint>(main);
  corpus->mergeDatabase(source);
  corpus->ensureIndexes();
  return corpus;
}

}  // namespace velra_bench

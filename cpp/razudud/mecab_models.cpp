/*
 * Keeps a process-wide map from dictionary folder to loaded MeCab model; each call compares the
 * files' current stat identities with the stored ones to choose between the cached model and a new
 * load. One mutex covers lookup, load and replacement, so two callers never load at once.
 */
#include "razudud/mecab_models.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <tuple>

namespace Tokenizer {

namespace {

// Which file a path names now: a file renamed over it is another file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0;
  bool operator==(const FileIdentity& other) const {
    return std::tie(device, inode, size, modified) ==
           std::tie(other.device, other.inode, other.size, other.modified);
  }
};

FileIdentity identityOf(const std::string& path) {
  struct stat info {};
  // A failed stat gives the all-zero identity, so a file missing both at load and now counts as
  // unchanged.
  if (stat(path.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino, info.st_size,
          static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec};
}

struct Loaded {
  std::shared_ptr<MecabModel> model;
  FileIdentity sysDic, matrix;
};

}  // namespace

std::shared_ptr<MecabModel> mecabModel(const std::string& folder, std::string& error) {
  static std::mutex mutex;
  static std::map<std::string, Loaded> models;
  std::lock_guard lock(mutex);
  // Taken before the load: if a file is replaced meanwhile, the stored identity is the old one and
  // the next call reloads.
  const FileIdentity sysDic = identityOf(folder + "/sys.dic"), matrix = identityOf(folder + "/matrix.bin");
  if (auto found = models.find(folder);
      found != models.end() && found->second.sysDic == sysDic && found->second.matrix == matrix)
    return found->second.model;
  std::string program = "velradesk", resource = "-r", devNull = "/dev/null", dicFlag = "-d", dir = folder;
  char* argv[] = {program.data(), resource.data(), devNull.data(), dicFlag.data(), dir.data()};
  mecab_model_t* model = mecab_model_new(5, argv);
  if (!model) {
    const char* reason = mecab_strerror(nullptr);
    error = reason ? reason : "";
    // Drops only the map's reference; holders of the earlier model keep it alive.
    models.erase(folder);
    return nullptr;
  }
  Loaded& loaded = models[folder];
  loaded = {std::make_shared<MecabModel>(model), sysDic, matrix};
  return loaded.model;
}

}  // namespace Tokenizer

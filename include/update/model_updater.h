// Update: the digest check that every publisher-described download passes
// before it is put in place, and the updater of the host's OCR model files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "velra_export.h"

namespace Update {

// True when `path` is a readable regular file whose SHA-256, in lower-case
// hexadecimal, equals `expectedHex` lower-cased. Nothing is trimmed, so a
// trailing line break never matches; a read error or a folder is false.
VELRA_API bool verifyFileSha256(const std::string& path, const std::string& expectedHex);

struct ModelFile {
  std::string name;    // a plain file name inside the models folder
  std::string url;
  std::string sha256;  // lower-cased when read
};

struct ModelManifest {
  std::string version;
  std::vector<ModelFile> files;
};

// Brings `modelsDir` to the files of the manifest at `manifestUrl` (http,
// https or file://), each verified in a ".staging" folder before the swap.
// Returns 0 nothing to do, 1 updated, 2 manifest problem, 3 staging or
// download failure, 4 digest mismatch, 5 swap failed and rolled back;
// `message` says which in words.
VELRA_API int updateModels(const std::string& manifestUrl, const std::string& modelsDir, std::string& message);

// Empty when the text breaks any rule of the manifest.
VELRA_API std::optional<ModelManifest> parseModelManifest(const std::string& text);

// The first line of "models_version.txt", trailing line ends and spaces cut.
VELRA_API std::string installedModelVersion(const std::string& modelsDir);

}  // namespace Update

// UnpackedFile: the name beside a download that a parse unpacks it to
// ("<download>.unpacked"); the file goes however the parse ends, by return
// or by throw.
#pragma once

#include <cstdio>
#include <string>

class UnpackedFile {
 public:
  explicit UnpackedFile(std::string const& download) : path(download + ".unpacked") {}
  ~UnpackedFile() { std::remove(path.c_str()); }
  UnpackedFile(UnpackedFile const&) = delete;
  UnpackedFile& operator=(UnpackedFile const&) = delete;

  const std::string path;
};

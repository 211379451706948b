// Unpacker: turns a downloaded source into a plain file: the one file of a
// gzip or bzip2 container, or one named entry of a zip or bzip2 tar archive.
// The caller names the target; no name inside an archive becomes a path.
#pragma once

#include <string>
#include <vector>

enum ArchiveFormat : int { GZ = 0, ZIP = 1, BZ2 = 2, TAR_BZ2 = 3 };

struct Unpacker {
  std::string path;  // the archive
  ArchiveFormat format;

  // GZ and BZ2: the whole decompressed stream into target.
  bool extract(std::string const& target);
  // ZIP and TAR_BZ2: the first entry whose path name equals entry (byte for
  // byte) into target; it must be a regular file.
  bool extract(std::string const& entry, std::string const& target);
  // ZIP: the entries' path names in archive order.
  std::vector<std::string> listFiles();
  std::vector<std::string> listFilesZip();

  // Each is true only when the whole stream was read and written.
  bool extractGz(std::string const& target);
  bool extractBz2(std::string const& target);
  bool extractZip(std::string const& entry, std::string const& target);
  bool extractTarBz2(std::string const& entry, std::string const& target);
};

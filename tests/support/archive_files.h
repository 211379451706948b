// A real gzip file made by a test, written with libarchive (the zip, bzip2
// and tar archives are archive_maker's).
#pragma once

#include <string>

namespace velra_test {

// Writes text gzip-compressed into path.
void writeGzip(std::string const& path, std::string const& text);

}  // namespace velra_test

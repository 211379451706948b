// Real archives made by a test: a gzip file of one text and a zip of named
// entries, written with libarchive.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velra_test {

// Writes text gzip-compressed into path.
void writeGzip(std::string const& path, std::string const& text);
// Writes a zip at path holding the (name, content) entries in order.
void writeZip(std::string const& path, std::vector<std::pair<std::string, std::string>> const& entries);

}  // namespace velra_test

// Real archives for tests, made by Python's standard library (zipfile, bz2,
// tarfile) from files the test wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velra_test {

// A zip archive at `path` whose entries are (name, content) in order; a name
// ending in "/" is a folder entry.
void makeZip(std::string const& path, std::vector<std::pair<std::string, std::string>> const& entries,
             bool stored = false);
// A bzip2 file at `path` holding `content`.
void makeBz2(std::string const& path, std::string const& content);
// A bzip2 tar archive at `path` of regular files (name, content).
void makeTarBz2(std::string const& path, std::vector<std::pair<std::string, std::string>> const& entries);

}  // namespace velra_test

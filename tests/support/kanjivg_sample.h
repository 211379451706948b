// Stroke paths of the real KanjiVG sample files, read with
// libxml2 so that tests feed the geometry exactly what KanjiVG publishes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velra_test {

struct KanjiVgStrokes {
  std::vector<std::string> paths;  // the d texts, in stroke order
  std::vector<std::string> types;  // kvg:type of each path
};

// Every path element of one single-kanji SVG; empty when it cannot be read.
KanjiVgStrokes readKanjiVgStrokes(std::filesystem::path const& svgFile);

// The SVG files of tests/fixtures/kanjivg/sample/, sorted by name.
std::vector<std::filesystem::path> kanjiVgSampleFiles();

}  // namespace velra_test

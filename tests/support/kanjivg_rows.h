// The rows the KanjiVG compiler stores for one real single-kanji SVG file:
// the file itself as base64 in KanjiVG, its groups and its strokes.
#pragma once

#include <filesystem>
#include <utility>
#include <vector>

#include "support/test_corpus.h"

namespace velra_test {

// The key is the file's name without ".svg" (04e00); groups are the g
// elements inside the whole-kanji group, as in the combined KanjiVG file
// that the compiler reads; empty attributes are left NULL.
std::vector<std::pair<Table, Row>> compiledKanjiVgRows(const std::filesystem::path& svgFile);

}  // namespace velra_test

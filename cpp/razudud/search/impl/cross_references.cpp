/*
 * Splits a reference text into lines, and each line into a word and an optional sense number.
 */
#include "razudud/search/impl/cross_references.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace Search {

namespace {

constexpr std::string_view kMiddleDot = "・";  // U+30FB
constexpr std::string_view kBlanks = " \t\r";

std::string_view trimmed(std::string_view line) {
  const auto first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

JmdictReference referenceOf(std::string_view line) {
  // The last dot decides, since a word can hold dots itself: "A・B・3" gives the word "A・B" and
  // sense 3, while "A・B" stays whole because "B" isn't digits.
  const auto dot = line.rfind(kMiddleDot);
  if (dot == std::string_view::npos) return {std::string(line), std::nullopt};
  // size() counts bytes, so the whole multi-byte dot is skipped.
  const std::string_view digits = line.substr(dot + kMiddleDot.size());
  if (!allDigits(digits)) return {std::string(line), std::nullopt};
  JmdictReference reference{std::string(line.substr(0, dot)), std::nullopt};
  int sense = 0;
  // Out of range leaves the sense absent rather than failing the lookup.
  if (std::from_chars(digits.data(), digits.data() + digits.size(), sense).ec == std::errc())
    reference.sense = sense;
  return reference;
}

}  // namespace

std::vector<JmdictReference> parseCrossReferences(const std::string& text) {
  std::vector<JmdictReference> references;
  std::string_view rest = text;
  while (true) {
    const auto end = rest.find('\n');
    // On the last line end is npos and substr takes the rest, so a text without a final newline
    // loses nothing.
    const std::string_view line = trimmed(rest.substr(0, end));
    if (!line.empty()) references.push_back(referenceOf(line));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return references;
}

}  // namespace Search

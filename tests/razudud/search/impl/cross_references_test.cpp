/*
 * Feeds parseCrossReferences a table of texts and compares the word and optional sense number it
 * reads from each non-blank line.
 */
#include "razudud/search/impl/cross_references.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Search::JmdictReference;
using Search::parseCrossReferences;

namespace Search {
// Lives in namespace Search because GoogleTest finds PrintTo through the argument's namespace;
// elsewhere a failure would print raw bytes.
void PrintTo(const JmdictReference& r, std::ostream* os) {
  *os << "{" << r.word << ", " << (r.sense ? std::to_string(*r.sense) : "none") << "}";
}
}  // namespace Search

namespace {

TEST(CrossReferences, LinesGiveWordsAndTrailingSenseNumbers) {
  struct Case {
    std::string text;
    std::vector<JmdictReference> references;
  };
  const std::optional<int> none;
  // Only a last ・ followed by nothing but digits splits off a number: "彼・かれ・1" gives "彼・かれ" and 1,
  // while "x・1a" stays whole.
  const Case cases[] = {
      {"食べる・2", {{"食べる", 2}}},
      {"食べる", {{"食べる", none}}},
      {"彼・かれ・1", {{"彼・かれ", 1}}},
      {"彼・かれ", {{"彼・かれ", none}}},
      {"x・", {{"x・", none}}},
      {"x・1a", {{"x・1a", none}}},
      {"x・ 1", {{"x・ 1", none}}},
      {"・12", {{"", 12}}},
      {"食べる・007", {{"食べる", 7}}},
      {" A \r\n\n\tB・3 ", {{"A", none}, {"B", 3}}},
      {"\n\t \n  \r\n", {}},
      {"", {}},
      {"上がる\n下がる・1\n", {{"上がる", none}, {"下がる", 1}}},
      // Only tab, carriage return and space are trimmed.
      {"\v語\v", {{"\v語\v", none}}},
      // Sense numbers an int cannot hold are absent; the word stays.
      {"下がる・2147483647", {{"下がる", 2147483647}}},
      {"下がる・2147483648", {{"下がる", none}}},
      {"下る・99999999999999999999999", {{"下る", none}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseCrossReferences(c.text), c.references);
  }
}

}  // namespace

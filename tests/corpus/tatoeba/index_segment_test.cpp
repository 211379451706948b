/*
 * Holds matchIndexSegment to the regular expression it stands in for, with std::regex_search as
 * the reference. Chosen segments are checked against written results and the expression, short
 * segments from a twelve-symbol alphabet against the expression alone. One very long word then
 * goes through the scan by itself. fields() turns a result into strings so that the two sides can
 * be compared and printed.
 */
#include "corpus/tatoeba/index_segment.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// The expression the scan stands for, run by std::regex_search.
IndexSegment byRegex(std::string const& segment) {
  // A search, not a full match: it starts at the first character that is no space, bracket or
  // tilde, and text after the match is ignored. Built once, because the short-segment test runs it
  // over and over.
  static const std::regex expression(R"(([^ ()\[\]{}~]+)(\(([^)#]*|#[0-9]+)\))?(\[([0-9]{2})\])?(\{([^}]*)\})?(~)?)");
  std::smatch m;
  IndexSegment out;
  if (!std::regex_search(segment, m, expression)) return out;
  out.matched = true;
  // Positions and lengths are byte offsets into the caller's string, so that string must outlive
  // the returned views. A group that didn't take part gives an empty view.
  auto view = [&](int group) {
    return m[group].matched ? std::string_view(segment).substr(static_cast<std::size_t>(m.position(group)),
                                                             static_cast<std::size_t>(m.length(group)))
                            : std::string_view();
  };
  // Odd groups hold the text inside the brackets and even ones the brackets too; for the tilde in
  // group 8 only its presence counts.
  out.plainForm = view(1);
  out.reading = view(3);
  out.sense = view(5);
  out.asWritten = view(7);
  out.goodExample = m[8].matched;
  return out;
}

std::vector<std::string> fields(IndexSegment const& p) {
  return {p.matched ? "match" : "none", std::string(p.plainForm), std::string(p.reading),
          std::string(p.sense), std::string(p.asWritten), p.goodExample ? "1" : "0"};
}

TEST(IndexSegment, GroupsAsTheExpressionGivesThem) {
  struct Case {
    std::string segment;
    std::vector<std::string> expected;  // matched, plain, reading, sense, written, good
  };
  // "語{ご}(ご)" loses its reading because the round brackets come after the braces, out of order.
  // "(よ)は" gives よ, since the search passes over the opening bracket and the word ends at the
  // closing one.
  const Case cases[] = {
      {"彼(かれ)[01]{彼の}~", {"match", "彼", "かれ", "01", "彼の", "1"}},
      {"は", {"match", "は", "", "", "", "0"}},
      {"(よ)は", {"match", "よ", "", "", "", "0"}},
      {"彼(#1234567)", {"match", "彼", "#1234567", "", "", "0"}},
      {"彼[1]{x}~", {"match", "彼", "", "", "", "0"}},
      {"は|1", {"match", "は|1", "", "", "", "0"}},
      {"", {"none", "", "", "", "", "0"}},
      {"何時[01]{いつ}~", {"match", "何時", "", "01", "いつ", "1"}},
      {"其の{その}", {"match", "其の", "", "", "その", "0"}},
      {"彼(か#れ)", {"match", "彼", "", "", "", "0"}},
      {"彼(#)", {"match", "彼", "", "", "", "0"}},
      {"~", {"none", "", "", "", "", "0"}},
      {"(#1234567)", {"match", "#1234567", "", "", "", "0"}},
      {"彼()~", {"match", "彼", "", "", "", "1"}},
      {"彼{未完", {"match", "彼", "", "", "", "0"}},
      {"彼[012]", {"match", "彼", "", "", "", "0"}},
      {"見る(みる)~", {"match", "見る", "みる", "", "", "1"}},
      {"語{ご}(ご)", {"match", "語", "", "", "ご", "0"}},
      {"[01]は", {"match", "01", "", "", "", "0"}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(fields(matchIndexSegment(c.segment)), c.expected) << c.segment;
    EXPECT_EQ(fields(matchIndexSegment(c.segment)), fields(byRegex(c.segment))) << c.segment;
  }
}

// Every short segment over the characters that matter agrees with the
// expression.
TEST(IndexSegment, AgreesWithTheExpressionOnEveryShortSegment) {
  const std::vector<std::string> alphabet = {"彼", "a", "1", "#", "(", ")", "[", "]", "{", "}", "~", "|"};
  std::vector<std::string> segments = {""};
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    // Each round extends the segments found so far. The test counts bytes, so a short segment with
    // the three-byte 彼 may be extended again in a later round; that repeats some checks but leaves
    // no combination out.
    for (auto const& p : segments)
      if (static_cast<int>(p.size()) >= length - 1)
        for (auto const& a : alphabet) longer.push_back(p + a);
    for (auto const& p : longer)
      ASSERT_EQ(fields(matchIndexSegment(p)), fields(byRegex(p))) << p;
    segments.insert(segments.end(), longer.begin(), longer.end());
  }
}

TEST(IndexSegment, AVeryLongSegmentIsOneWord) {
  std::string segment;
  // The word comes to 300,000 bytes. The reference is left out here, because a recursive
  // std::regex can run out of stack on such input.
  for (int i = 0; i < 100'000; ++i) segment += "漢";
  const std::string text = segment + "(かん)";
  const IndexSegment p = matchIndexSegment(text);  // views into text
  EXPECT_EQ(p.plainForm.size(), segment.size());
  EXPECT_EQ(p.reading, "かん");
}

}  // namespace

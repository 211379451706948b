/*
 * Holds matchIndexPiece to the regular expression it stands in for. A table of chosen pieces is
 * checked against written results and against std::regex_search, then short pieces built from a
 * small alphabet are compared with the expression alone. A last test runs the scan on a very long
 * word. Results are flattened to strings by fields(), so a mismatch prints readable values.
 */
#include "corpus/tatoeba/index_piece.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// The expression the scan stands for, run by std::regex_search.
IndexPiece byRegex(std::string const& piece) {
  // The optional groups must follow one another directly and in this order; the first that doesn't
  // fit is skipped, and what follows it is usually lost. Static, because building the expression
  // is costly and the short-piece test calls this a great many times.
  static const std::regex expression(R"(([^ ()\[\]{}~]+)(\(([^)#]*|#[0-9]+)\))?(\[([0-9]{2})\])?(\{([^}]*)\})?(~)?)");
  std::smatch m;
  IndexPiece out;
  if (!std::regex_search(piece, m, expression)) return out;
  out.matched = true;
  // The views point into the caller's piece, which must outlive the result. A group that took no
  // part and one that matched nothing both give an empty view, so "彼()" and "彼" have the same
  // reading.
  auto view = [&](int group) {
    return m[group].matched ? std::string_view(piece).substr(static_cast<std::size_t>(m.position(group)),
                                                             static_cast<std::size_t>(m.length(group)))
                            : std::string_view();
  };
  // The groups in between, 2, 4 and 6, include the brackets, so the content is taken from the odd
  // ones.
  out.plainForm = view(1);
  out.reading = view(3);
  out.sense = view(5);
  out.asWritten = view(7);
  out.goodExample = m[8].matched;
  return out;
}

std::vector<std::string> fields(IndexPiece const& p) {
  return {p.matched ? "match" : "none", std::string(p.plainForm), std::string(p.reading),
          std::string(p.sense), std::string(p.asWritten), p.goodExample ? "1" : "0"};
}

TEST(IndexPiece, GroupsAsTheExpressionGivesThem) {
  struct Case {
    std::string piece;
    std::vector<std::string> expected;  // matched, plain, reading, sense, written, good
  };
  // In "彼[1]{x}~" the sense needs two digits, so that group is skipped, the brace is not next in
  // line, and the match ends after 彼. "彼(#)" has no reading, since # must be followed by a digit.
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
    EXPECT_EQ(fields(matchIndexPiece(c.piece)), c.expected) << c.piece;
    EXPECT_EQ(fields(matchIndexPiece(c.piece)), fields(byRegex(c.piece))) << c.piece;
  }
}

// Every short piece over the characters that matter agrees with the
// expression.
TEST(IndexPiece, AgreesWithTheExpressionOnEveryShortPiece) {
  const std::vector<std::string> alphabet = {"彼", "a", "1", "#", "(", ")", "[", "]", "{", "}", "~", "|"};
  std::vector<std::string> pieces = {""};
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    // The size is in bytes and 彼 takes three, so some shorter pieces pass as well and are extended
    // again. Nothing is missed: a piece of length - 1 characters has at least that many bytes.
    for (auto const& p : pieces)
      if (static_cast<int>(p.size()) >= length - 1)
        for (auto const& a : alphabet) longer.push_back(p + a);
    for (auto const& p : longer)
      ASSERT_EQ(fields(matchIndexPiece(p)), fields(byRegex(p))) << p;
    pieces.insert(pieces.end(), longer.begin(), longer.end());
  }
}

TEST(IndexPiece, AVeryLongPieceIsOneWord) {
  std::string piece;
  // This makes 300,000 bytes. Only the scan is run on it, since a std::regex that recurses for
  // each character can exhaust the stack.
  for (int i = 0; i < 100'000; ++i) piece += "漢";
  const std::string text = piece + "(かん)";
  const IndexPiece p = matchIndexPiece(text);  // views into text
  EXPECT_EQ(p.plainForm.size(), piece.size());
  EXPECT_EQ(p.reading, "かん");
}

}  // namespace

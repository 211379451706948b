/*
 * Scores a segmentation against a reference by the cut positions they share. Tokens or lemma
 * records become code point ranges, each pair of range lists is reduced to sets of inner edges,
 * and the counts are summed over the calls to add. The scores come from those sums, so texts with
 * more boundaries weigh more.
 */
#include "support/boundary_agreement.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>

#include "razudud/unicode/unicode_convert.h"

namespace velra_test {

namespace {

// The set merges one piece's end with the next one's start: [0,2) and [2,5) in a text of length 5
// give just {2}, as 0 and 5 are the text's own ends.
std::set<std::size_t> innerBoundaries(const std::vector<Piece>& pieces, std::size_t length) {
  std::set<std::size_t> edges;
  for (const Piece& piece : pieces)
    for (std::size_t edge : {piece.start, piece.end})
      if (edge > 0 && edge < length) edges.insert(edge);
  return edges;
}

// With nothing to divide by the ratio is 1, so a side without boundaries scores as perfect.
double ratio(std::size_t a, std::size_t b) { return b == 0 ? 1.0 : static_cast<double>(a) / static_cast<double>(b); }

}  // namespace

std::vector<Piece> piecesOf(const std::vector<Tokenizer::Token>& tokens) {
  std::vector<Piece> pieces;
  for (const auto& token : tokens) pieces.push_back({token.start, token.end});
  return pieces;
}

std::vector<Piece> piecesOf(const std::vector<Grammar::LemmaResult>& records) {
  std::vector<Piece> pieces;
  std::size_t at = 0;
  for (const auto& record : records) {
    // Counted in code points, not UTF-8 bytes, to be comparable with the token ranges.
    const std::size_t length = UnicodeConvert::detail::utf8ToUtf32(record.surface).size();
    pieces.push_back({at, at + length});
    at += length;
  }
  return pieces;
}

void BoundaryAgreement::add(const std::vector<Piece>& testedPieces, const std::vector<Piece>& referencePieces,
                            std::size_t length) {
  const std::set<std::size_t> a = innerBoundaries(testedPieces, length);
  const std::set<std::size_t> b = innerBoundaries(referencePieces, length);
  std::vector<std::size_t> both;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
  shared += both.size();
  tested += a.size();
  reference += b.size();
}

double BoundaryAgreement::precision() const { return ratio(shared, tested); }
double BoundaryAgreement::recall() const { return ratio(shared, reference); }

double BoundaryAgreement::f() const {
  const double p = precision(), r = recall();
  // Both are zero when each side has boundaries but none is shared. With 2 shared, 4 tested and 2
  // in the reference, P is 0.5, R is 1 and F is 0.667.
  return p + r == 0 ? 0.0 : 2 * p * r / (p + r);
}

std::string BoundaryAgreement::text() const {
  char line[128];
  std::snprintf(line, sizeof line, "F=%.3f (P=%.3f R=%.3f, %zu reference boundaries)", f(), precision(), recall(),
                reference);
  return line;
}

}  // namespace velra_test

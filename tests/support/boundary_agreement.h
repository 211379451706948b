// How well two segmentations of the same texts agree: the inner boundaries
// (token edges strictly inside a text, in code points) that both place,
// summed over texts, as precision, recall and their harmonic mean F.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "grammar/lemmatizer.h"
#include "tokenizer/token.h"

namespace velra_test {

// [start, end) in code points.
struct Piece {
  std::size_t start = 0, end = 0;
};

std::vector<Piece> piecesOf(const std::vector<Tokenizer::Token>& tokens);
// The records of analyze laid end to end from 0.
std::vector<Piece> piecesOf(const std::vector<Grammar::LemmaResult>& records);

class BoundaryAgreement {
 public:
  // One text of `length` code points, split by the tested segmentation and
  // by the reference.
  void add(const std::vector<Piece>& tested, const std::vector<Piece>& reference, std::size_t length);

  double precision() const;
  double recall() const;
  double f() const;
  // "F=0.912 (P=0.93 R=0.89, 1234 boundaries)"
  std::string text() const;

 private:
  std::size_t shared = 0, tested = 0, reference = 0;
};

}  // namespace velra_test

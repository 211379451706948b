// Grammar::WordAnalyzer: a word typed by a learner to its dictionary form,
// part of speech, conjugation and conjugation table.
#pragma once

#include "grammar/word_analysis.h"
#include "velra_export.h"

namespace Grammar {

class VELRA_API WordAnalyzer {
 public:
  // The analysis steps; private to the library.
  struct Impl;
};

}  // namespace Grammar

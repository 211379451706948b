// Grammar::WordAnalyzer: a word typed by a learner to its dictionary form,
// part of speech, conjugation, conjugation table and construction notes. Bad
// input is reported in the result's note, never by an exception.
#pragma once

#include <memory>
#include <string>

#include "grammar/word_analysis.h"
#include "velra_export.h"

namespace Grammar {

class VELRA_API WordAnalyzer {
 public:
  // Opens the search front door and the construction finder
  // (LuaScripting::LuaException when the module Constructions cannot load).
  WordAnalyzer();
  ~WordAnalyzer();
  WordAnalyzer(WordAnalyzer&&) noexcept;
  WordAnalyzer& operator=(WordAnalyzer&&) noexcept;
  WordAnalyzer(const WordAnalyzer&) = delete;
  WordAnalyzer& operator=(const WordAnalyzer&) = delete;

  WordAnalysisResult analyze(const std::string& word);
  bool isAnalyzing() const;

  // The analysis steps; private to the library.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl;
};

}  // namespace Grammar

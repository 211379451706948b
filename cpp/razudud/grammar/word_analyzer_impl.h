// The steps of a word analysis behind Grammar::WordAnalyzer: candidates from
// the stemmer, their validation against JMdict and UniDic, their scores, and
// the part-of-speech vocabulary they share.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grammar/construction_finder.h"
#include "grammar/inflector_base.h"
#include "grammar/stemmer.h"
#include "grammar/word_analyzer.h"
#include "search/dict_search.h"
#include "search/unidic_records.h"

namespace Grammar {

struct WordAnalyzer::Impl {
  enum class CandidateType : int { Ichidan = 0, Godan = 1, Irregular = 2, Other = 3, Input = 4 };

  struct Candidate {
    std::string text;
    CandidateType type = CandidateType::Other;
    bool preferred = false;
  };

  struct ValidationResult {
    bool valid = false;
    std::string dictionaryForm;
    std::string pos;
    std::string source;
    std::string surface;
    std::string lemma;
    std::string reading;  // the JMdict entry's first reading, when it has one
    int scoreBonus = 0;
  };

  struct JmdictScoring {
    std::uint32_t bestId = 0;
    std::string bestPos;
    int bestScore = std::numeric_limits<int>::min();
    int bestPriority = std::numeric_limits<int>::min();
    int bestRank = std::numeric_limits<int>::min();  // bestScore, raised for a common entry
    bool severalEntries = false;                       // only then is commonness looked up
    std::optional<bool> cheapestIsNoun;                // UniDic's cheapest row of the word, once asked
    std::vector<std::string> bestKanji;
    std::vector<std::string> bestReadings;
    std::uint32_t firstId = 0;
    std::string firstPos;
    std::vector<std::string> firstKanji;
    std::vector<std::string> firstReadings;
  };

  // One conjugated form made for a dictionary form.
  struct GeneratedForm {
    std::string label;
    std::string form;
    std::string tense;
    std::string polarity;
    std::string formality;
  };

  // The finder requires the module Constructions (LuaScripting::LuaException).
  explicit Impl(std::shared_ptr<Search::DictSearch> search);
  ~Impl();

  WordAnalysisResult analyze(const std::string& word) const { return analyze(word, true); }
  // outer: the word as asked (not a piece of it), whose constructions are
  // noted and may carry the analysis of the verb before them.
  WordAnalysisResult analyze(const std::string& word, bool outer) const;
  // The analysis of the longest start of the word that ends inside a
  // construction closing the word (行かなければ of 行かなければならない) and is
  // a verb or an adjective.
  std::optional<WordAnalysisResult> analyzeBeforeConstruction(const std::string& word,
                                                              const std::u32string& codes) const;
  bool isAnalyzing() const { return false; }
  void applyNonConjugatingResult(WordAnalysisResult& result) const;
  void annotateConstructions(const std::string& word, WordAnalysisResult& result) const;

  void appendNote(WordAnalysisResult& result, std::string_view text) const;

  // The part-of-speech vocabulary.
  std::string toLowerAscii(const std::string& text) const;
  bool containsJapaneseScript(const std::u32string& codePoints) const;
  int jmdictPosPriority(std::string_view pos) const;
  std::string normalizePosFromJmdict(const std::string& pos) const;
  std::string normalizePosFromUniDic(const Search::UniDicEntry& entry) const;
  bool isPosCompatible(CandidateType type, const std::string& pos) const;
  bool isNonConjugatingPos(const std::string& pos) const;
  std::string noteForNonConjugatingPos(const std::string& pos) const;
  void normalizeIrregularResults(const std::string& word, WordAnalysisResult& result) const;
  bool isBareSuruForm(const std::string& word) const;
  bool isLikelySuruConjugation(const std::string& word) const;
  std::string sanitizeUniDicLemma(const Candidate& candidate, const Search::UniDicEntry& entry) const;

  // Candidates, validation and scores.
  std::vector<Candidate> collectCandidates(const Grammar::Stemmer& stemmer, const std::string& word) const;
  ValidationResult validateCandidate(const Candidate& candidate) const;
  ValidationResult validateViaJmdict(const Candidate& candidate) const;
  void updateJmdictScoring(const Candidate& candidate, std::uint32_t id, JmdictScoring& scoring) const;
  // Whether UniDic's cheapest row of the candidate's surface is a noun (asked once per scoring).
  bool cheapestReadingIsNoun(const Candidate& candidate, JmdictScoring& scoring) const;
  ValidationResult resolveJmdictEntry(const Candidate& candidate, const JmdictScoring& scoring) const;
  std::string resolveJmdictDictionaryForm(std::uint32_t id) const;
  ValidationResult validateViaUniDic(const Candidate& candidate) const;
  ValidationResult validateSuruCompound(const Candidate& candidate) const;
  int baseScoreForType(CandidateType type) const;
  int scoreCandidate(const Candidate& candidate, const ValidationResult& v, bool compatible) const;
  int scoreUniDicEntry(const Candidate& candidate, const Search::UniDicEntry& entry) const;
  int scoreJmdictPos(const Candidate& candidate, const std::string& pos) const;

  // One dictionary form's inflector and generated rows, each made at most
  // once for the detection and the table of one result: making an inflector
  // asks the dictionary, and every form is a call into Lua.
  struct BaseForms {
    BaseForms(std::string base, std::string pos) : base(std::move(base)), pos(std::move(pos)) {}
    const std::string base;
    const std::string pos;
    bool inflectorMade = false;
    std::unique_ptr<BaseInflector> inflector;
    std::optional<std::vector<GeneratedForm>> sharedRows;
    std::optional<std::vector<GeneratedForm>> iAdjectiveRows;
  };
  // createInflectorForPos(pos, base), made once; null when none applies.
  BaseInflector* inflectorOf(BaseForms& forms) const;
  // The rows that detection and the table both start from, with that
  // inflector (buildVerbConjugations for a verb, else
  // buildAdjectiveConjugations), and buildIAdjectiveFallback's.
  const std::vector<GeneratedForm>& sharedRowsOf(BaseForms& forms, BaseInflector& inflector) const;
  const std::vector<GeneratedForm>& iAdjectiveRowsOf(BaseForms& forms) const;

  // Conjugation table.
  std::vector<ConjugationTableEntry> generateConjugationTable(const std::string& base, const std::string& pos) const;
  std::vector<ConjugationTableEntry> generateConjugationTable(BaseForms& forms) const;
  std::vector<GeneratedForm> buildVerbConjugations(BaseInflector& inflector, const std::string& base) const;
  // The table's verb rows and the imperative and volitional, for detection.
  std::vector<GeneratedForm> buildVerbDetectionRows(BaseForms& forms, BaseInflector& inflector) const;
  std::vector<GeneratedForm> buildAdjectiveConjugations(BaseInflector& inflector, const std::string& base) const;
  std::vector<GeneratedForm> buildIAdjectiveFallback(const std::string& base) const;
  std::unique_ptr<BaseInflector> createInflectorForPos(const std::string& pos, const std::string& word) const;
  static std::string relabelFormForDisplay(const std::string& label, bool adjective);

  // Conjugation detection.
  void applyConjugationDetection(const Grammar::Stemmer& stemmer, const std::string& word,
                                 WordAnalysisResult& result) const;
  std::optional<ConjugationInfo> conjugationFromStemmer(const Grammar::Stemmer& stemmer, const std::string& base,
                                                        const std::string& pos) const;
  std::optional<ConjugationInfo> detectConjugation(const std::string& word, const std::string& base,
                                                   const std::string& pos) const;
  std::optional<ConjugationInfo> detectConjugation(const std::string& word, BaseForms& forms) const;
  // Prefers, among the chains that reach base, one whose class agrees with
  // pos (an empty pos: the first).
  std::optional<ConjugationInfo> conjugationFromChains(const Grammar::Stemmer& stemmer, const std::string& base,
                                                       const std::string& pos = "") const;

  std::shared_ptr<Search::DictSearch> search;
  ConstructionFinder finder;
};

}  // namespace Grammar

// The word analyzer's candidates, their validation against real JMdict
// entries and real UniDic rows, and their scores.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <string>

#include "grammar/stemmer.h"
#include "razudud/grammar/word_analyzer_impl.h"
#include "settings/paths.h"
#include "support/grammar_lua.h"
#include "support/settings_env.h"
#include "support/timed_calls.h"
#include "tinylog/tinylog.h"

namespace {

using Grammar::WordAnalyzer;
using Impl = WordAnalyzer::Impl;
using Type = Impl::CandidateType;

// Runs the word analyzer's scoring pipeline one stage at a time: collecting candidate base forms
// for a word, validating each against JMdict, UniDic or the noun + する rule, then turning type,
// part of speech and validation bonus into one number. A validation result is the link between the
// stages: its source, forms and bonus are what the final score is made from. The tests with
// look-ups share the dictionary that the fixture sets up, while the score tables need none and use
// an analyzer built on a null pointer.
class CandidateValidation : public velra_test::GrammarLua {
 protected:
  // Each call builds a new analyzer over the shared dictionary, so a test that alters the database
  // does so before calling this.
  Impl impl() const { return Impl(Search::DictSearch::sharedInstance()); }
};

// Writes each candidate as text:type, with a star if preferred and a space after each one, the
// last included. The type is the bare enum number, so 4 stands for Input and 3 for Other in the
// expected strings.
std::string listed(const std::vector<Impl::Candidate>& candidates) {
  std::string out;
  for (const auto& c : candidates)
    out += c.text + ":" + std::to_string(static_cast<int>(c.type)) + (c.preferred ? "*" : "") + " ";
  return out;
}

TEST_F(CandidateValidation, CandidateLists) {
  const Impl analysis = impl();
  tinylog::Capture capture;
  const auto taberu = analysis.collectCandidates(Grammar::Stemmer("食べる"), "食べる");
  ASSERT_FALSE(taberu.empty());
  EXPECT_EQ(taberu[0].text, "食べる");
  EXPECT_EQ(taberu[0].type, Type::Input);
  EXPECT_TRUE(taberu[0].preferred);
  // The input is also its own best plain form here. The two merge into one candidate that keeps
  // type Input and gains the preferred mark.
  EXPECT_EQ(std::count_if(taberu.begin(), taberu.end(), [](const auto& c) { return c.text == "食べる"; }), 1);
  EXPECT_TRUE(capture.contains("WordAnalyzer::collectCandidates - best plain form '食べる' marked preferred\n"));
  EXPECT_TRUE(capture.contains("  candidate='食べる' type=4\n"));

  // 高い comes from a rule chain only: Other, second.
  const auto takakatta = analysis.collectCandidates(Grammar::Stemmer("高かった"), "高かった");
  // The inner find gives the first space and the outer one the second, so the comparison covers
  // two candidates and ignores how many more the rules produce.
  EXPECT_EQ(listed(takakatta).substr(0, listed(takakatta).find(' ', listed(takakatta).find(' ') + 1)),
            "高かった:4 高い:3*");

  const auto benkyou = analysis.collectCandidates(Grammar::Stemmer("勉強する"), "勉強する");
  EXPECT_EQ(benkyou.back().text, "する");
  EXPECT_EQ(benkyou.back().type, Type::Irregular);
  EXPECT_TRUE(capture.contains(std::string("WordAnalyzer::collectCandidates - '勉強する' produced ") +
                               std::to_string(benkyou.size()) + " unique candidates\n"));
}

// The sum for 食べる: 400 for an Ichidan candidate, 350 validation bonus, 200 for a compatible part
// of speech, 80 for the JMdict source and 30 for a dictionary form equal to the text give 1060.
// The 350 is itself 260 from scoreJmdictPos plus 90 for a written form.
TEST_F(CandidateValidation, TheWorkedScoreOfTaberu) {
  const Impl analysis = impl();
  const Impl::Candidate taberu{"食べる", Type::Ichidan, false};
  const auto v = analysis.validateCandidate(taberu);
  ASSERT_TRUE(v.valid);
  EXPECT_EQ(v.source, "JMdict");
  EXPECT_EQ(v.pos, "Ichidan verb");
  EXPECT_EQ(v.dictionaryForm, "食べる");
  EXPECT_EQ(v.scoreBonus, 350);
  EXPECT_EQ(analysis.scoreCandidate(taberu, v, analysis.isPosCompatible(taberu.type, v.pos)), 1060);
}

// With type Input a verb sense earns 140 whatever its class, so the second addend alone shows the
// effect of length: いる gets 280, たべる and 食べる 230.
TEST_F(CandidateValidation, ShortReadingsGetMoreThanLongerForms) {
  const Impl analysis = impl();
  struct Case {
    const char* text;
    int bonus;
  } cases[] = {
      {"いる", 140 + 140},    // two kana equal to a reading
      {"たべる", 140 + 90},   // three kana
      {"食べる", 140 + 90},   // a written form
  };
  for (const Case& c : cases) {
    const auto v = analysis.validateViaJmdict({c.text, Type::Input, false});
    EXPECT_TRUE(v.valid) << c.text;
    EXPECT_EQ(v.scoreBonus, c.bonus) << c.text;
  }
  // A kana candidate keeps its kana as the dictionary form.
  EXPECT_EQ(analysis.validateViaJmdict({"たべる", Type::Input, false}).dictionaryForm, "たべる");
}

// The dictionary form depends on the candidate's type as well as on the row: する stays する as
// Irregular but becomes the lemma 為る as Input. The lemma field is 為る both times.
TEST_F(CandidateValidation, UniDicTakesTheCheapestRow) {
  const Impl analysis = impl();
  struct Case {
    const char* text;
    Type type;
    const char* form;
    const char* pos;
    const char* lemma;
  } cases[] = {
      {"来る", Type::Input, "来る", "Irregular verb", "来る"},
      {"する", Type::Irregular, "する", "Irregular verb", "為る"},
      {"する", Type::Input, "為る", "Irregular verb", "為る"},
      {"が", Type::Input, "が", "Particle", "が"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = analysis.validateViaUniDic({c.text, c.type, false});
    ASSERT_TRUE(v.valid);
    EXPECT_EQ(v.source, "UniDic");
    EXPECT_EQ(v.dictionaryForm, c.form);
    EXPECT_EQ(v.pos, c.pos);
    EXPECT_EQ(v.lemma, c.lemma);
    EXPECT_EQ(v.surface, c.text);
  }
  // A lemma that is no surface is still found; a word without rows is
  // rejected by the one cheapest-row query, with no second look-up.
  const auto byLemma = analysis.validateViaUniDic({"ガソリン-gasoline", Type::Input, false});
  ASSERT_TRUE(byLemma.valid);
  EXPECT_EQ(byLemma.surface, "ガソリン");
  // Both counts are read just before the rejected word, so the look-ups made above do not enter
  // the comparison. The rise of the second count shows that a query did run and that the result is
  // not an early exit.
  const std::uint64_t lookups = velra_test::timedCalls("lookup");
  const std::uint64_t cheapest = velra_test::timedCalls("lookup_cheapest");
  EXPECT_FALSE(analysis.validateViaUniDic({"ねこねこねこ", Type::Input, false}).valid);
  EXPECT_EQ(velra_test::timedCalls("lookup"), lookups);
  EXPECT_GT(velra_test::timedCalls("lookup_cheapest"), cheapest);
}

// A bare する has no noun before it and 食べる has no する after it, so the compound rule refuses both.
// 勉強する passes and is reported as an irregular verb, with the whole compound as form and lemma.
TEST_F(CandidateValidation, NounPlusSuru) {
  const Impl analysis = impl();
  const auto v = analysis.validateCandidate({"勉強する", Type::Input, false});
  ASSERT_TRUE(v.valid);
  EXPECT_EQ(v.source, "JMdict (noun + する)");
  EXPECT_EQ(v.pos, "Irregular verb");
  EXPECT_EQ(v.dictionaryForm, "勉強する");
  EXPECT_EQ(v.lemma, "勉強する");
  EXPECT_FALSE(analysis.validateSuruCompound({"する", Type::Irregular, false}).valid);
  EXPECT_FALSE(analysis.validateSuruCompound({"食べる", Type::Input, false}).valid);
  // No +80 for the compound's source.
  const Impl::Candidate c{"勉強する", Type::Input, false};
  EXPECT_EQ(analysis.scoreCandidate(c, v, true), 150 + 200 + 30 + 120);
}

// A null dictionary gives an invalid result instead of a crash. The empty text and the unknown
// word are refused with a working dictionary.
TEST_F(CandidateValidation, WithoutAFrontDoorNothingValidates) {
  const Impl none(nullptr);
  EXPECT_FALSE(none.validateCandidate({"食べる", Type::Input, false}).valid);
  EXPECT_FALSE(impl().validateCandidate({"", Type::Input, false}).valid);
  EXPECT_FALSE(impl().validateCandidate({"ねこねこねこ", Type::Input, false}).valid);
}

// The inner braces close the writable connection before the analyzer is made. Without the table
// JMdict validation fails even for 食べる, and validateCandidate goes on to UniDic, which still knows
// the class.
TEST_F(CandidateValidation, ACorpusWithoutPartsOfSpeechFallsToUniDic) {
  { SQLite::Database db(Settings::getMainDatabasePath(), SQLite::OPEN_READWRITE); db.exec("DROP TABLE POS"); }
  const Impl analysis = impl();
  EXPECT_FALSE(analysis.validateViaJmdict({"食べる", Type::Input, false}).valid);
  const auto v = analysis.validateCandidate({"食べる", Type::Input, false});
  ASSERT_TRUE(v.valid);
  EXPECT_EQ(v.source, "UniDic");
  EXPECT_EQ(v.pos, "Ichidan verb");
}

TEST(CandidateScores, Tables) {
  velra_test::SettingsEnv env;
  const Impl impl(nullptr);
  EXPECT_EQ(impl.baseScoreForType(Type::Ichidan), 400);
  EXPECT_EQ(impl.baseScoreForType(Type::Godan), 400);
  EXPECT_EQ(impl.baseScoreForType(Type::Irregular), 500);
  EXPECT_EQ(impl.baseScoreForType(Type::Other), 250);
  EXPECT_EQ(impl.baseScoreForType(Type::Input), 150);
  struct Sense {
    Type type;
    const char* pos;
    int score;
  } senses[] = {
      {Type::Ichidan, "Ichidan verb", 260}, {Type::Godan, "Ichidan verb", 140}, {Type::Irregular, "Irregular verb", 340},
      {Type::Input, "Particle", 240},       {Type::Input, "Noun", 120},          {Type::Other, "Adverb", 160},
      {Type::Irregular, "irregular thing", 200}, {Type::Irregular, "Unknown", 0},    {Type::Other, "Unknown", 0},         {Type::Input, "", 0},
      {Type::Ichidan, "I-adjective", 150},
  };
  // The type earns points only together with a matching part of speech: Irregular with "Unknown"
  // scores 0. "irregular thing" gets 200, and "Irregular verb" adds the 140 of a verb to reach
  // 340.
  for (const Sense& s : senses)
    EXPECT_EQ(impl.scoreJmdictPos({"x", s.type, false}, s.pos), s.score) << s.pos;

  Search::UniDicEntry noun;
  noun.POS1 = "名詞";
  noun.lemma = noun.surface = "猫";
  EXPECT_EQ(impl.scoreUniDicEntry({"猫", Type::Input, false}, noun), 120 + 140 + 100 + 40 + 30);
  Search::UniDicEntry suru;
  suru.POS1 = "動詞";
  suru.conjugation_type = "サ行変格";
  suru.lemma = "為る";
  suru.surface = "する";
  // The same row scores 440 here and 220 for the Input candidate below, so the whole difference of
  // 220 comes from the candidate's type.
  EXPECT_EQ(impl.scoreUniDicEntry({"する", Type::Irregular, false}, suru), 90 + 220 + 100 + 30);
  EXPECT_EQ(impl.scoreUniDicEntry({"する", Type::Input, false}, suru), 90 + 100 + 30);

  // A raw lemma that differs from the form and the text, and a length gap.
  Impl::ValidationResult gasoline;
  gasoline.valid = true;
  gasoline.source = "UniDic";
  gasoline.dictionaryForm = "ガソリン";
  gasoline.lemma = "ガソリン-gasoline";
  gasoline.surface = "ガソリン";
  EXPECT_EQ(impl.scoreCandidate({"ガソリン", Type::Input, false}, gasoline, true), 150 + 200 + 30 - 120);
  Impl::ValidationResult longer;
  longer.dictionaryForm = "食べる";
  // The part of speech is passed as incompatible, so the 200 is missing, and the form differs from
  // the text, so the 30 is too. The lemma is empty and costs nothing, unlike the 120 taken above,
  // which leaves 250 - 60 = 190.
  EXPECT_EQ(impl.scoreCandidate({"食べた食", Type::Other, false}, longer, false), 250 - 60);
}

}  // namespace

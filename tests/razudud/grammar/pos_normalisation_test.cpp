// The word analyzer's part-of-speech vocabulary: JMdict and UniDic texts to
// normalised names, priorities, compatibility, the する tests and the UniDic
// lemma clean-up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "razudud/grammar/word_analyzer_impl.h"
#include "support/settings_env.h"
#include "tinylog/tinylog.h"

namespace {

using Grammar::WordAnalyzer;
using Type = WordAnalyzer::Impl::CandidateType;

// env is declared before impl, so the settings environment is in place while impl is built and
// outlives it. impl is const and built on a null pointer: the methods tested here have to work
// from their arguments alone.
class PosNormalisation : public ::testing::Test {
 protected:
  velra_test::SettingsEnv env;
  const WordAnalyzer::Impl impl{nullptr};
};

// Lemma and surface default to empty because most rows are told apart by part of speech and
// conjugation type alone.
Search::UniDicEntry entry(const char* pos1, const char* conjugation, const char* lemma = "",
                          const char* surface = "") {
  Search::UniDicEntry e;
  e.POS1 = pos1;
  e.conjugation_type = conjugation;
  e.lemma = lemma;
  e.surface = surface;
  return e;
}

// Full descriptions and short tags such as vs, prt and n-suf share one function, and ADV shows
// that case does not matter. A text that no rule covers comes back unchanged, as with the
// expressions and interjection rows, while an empty one becomes Unknown.
TEST_F(PosNormalisation, FromJmdict) {
  // Many texts name several parts of speech, so the order of the rules decides. A noun that takes
  // suru stays Noun, an adverbial noun is Noun and not Adverb, and a Godan verb marked irregular
  // stays Godan verb. Moving one rule ahead of another can break these rows.
  struct Case {
    const char* text;
    const char* normalised;
  } cases[] = {
      {"noun or participle which takes the aux. verb suru", "Noun"},
      {"Ichidan verb - kureru special class", "Ichidan verb"},
      {"vs-i", "Irregular verb"},
      {"vs", "Irregular verb"},
      {"expressions (phrases, clauses, etc.)", "expressions (phrases, clauses, etc.)"},
      {"", "Unknown"},
      {"ADV", "Adverb"},
      {"Godan verb with `ru' ending (irregular verb)", "Godan verb"},
      {"Irregular nu verb", "Godan verb"},
      {"suru verb - irregular", "Irregular verb"},
      {"Kuru verb - special class", "Irregular verb"},
      {"adjectival nouns or quasi-adjectives (keiyodoshi)", "Na-adjective"},
      {"adjective (keiyoushi)", "I-adjective"},
      {"pre-noun adjectival (rentaishi)", "Noun"},
      {"particle", "Particle"},
      {"prt", "Particle"},
      // only the particle tag is a particle: these texts merely name one
      {"nouns which may take the genitive case particle `no'", "Noun"},
      {"adverb taking the `to' particle", "Adverb"},
      {"adverbial noun (fukushitekimeishi)", "Noun"},
      {"adverb (fukushi)", "Adverb"},
      {"counter", "Noun"},
      {"n-suf", "Noun"},
      {"Interjection (kandoushi)", "Interjection (kandoushi)"},
  };
  for (const Case& c : cases) EXPECT_EQ(impl.normalizePosFromJmdict(c.text), c.normalised) << c.text;
}

// For 動詞 the conjugation type picks the verb class, and an empty type leaves plain Verb. For 助動詞
// the lemma する gives Irregular verb, but 為る stays Auxiliary verb even with サ行変格. 記号 has no name of
// its own and is returned as it is. 連体詞 becomes Prenominal here, whereas the JMdict text for
// rentaishi becomes Noun.
TEST_F(PosNormalisation, FromUniDicRows) {
  struct Case {
    Search::UniDicEntry e;
    const char* normalised;
  } cases[] = {
      {entry("動詞", "下一段-バ行"), "Ichidan verb"},
      {entry("動詞", "五段-カ行"), "Godan verb"},
      {entry("動詞", "サ行変格"), "Irregular verb"},
      {entry("動詞", "カ行変格"), "Irregular verb"},
      {entry("動詞", "文語サ行変格"), "Irregular verb"},
      {entry("動詞", "サ変"), "Irregular verb"},
      {entry("動詞", "無変化型"), "Irregular verb"},
      {entry("動詞", "文語四段-ラ行"), "Godan verb"},
      {entry("動詞", ""), "Verb"},
      {entry("助動詞", "助動詞-デス", "です"), "Auxiliary verb"},
      {entry("助動詞", "サ行変格", "為る"), "Auxiliary verb"},
      {entry("助動詞", "", "する"), "Irregular verb"},
      {entry("感動詞", ""), "Interjection"},
      {entry("記号", ""), "記号"},
      {entry("名詞", ""), "Noun"},
      {entry("形容詞", "形容詞"), "I-adjective"},
      {entry("形状詞", ""), "Na-adjective"},
      {entry("助詞", ""), "Particle"},
      {entry("連体詞", ""), "Prenominal"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(impl.normalizePosFromUniDic(c.e), c.normalised) << c.e.POS1 << " " << c.e.conjugation_type;
}

// Priorities go by the exact normalised name: "godan verb" in lower case scores 0, the same as
// Unknown, so a text has to be normalised before it is ranked.
TEST_F(PosNormalisation, PriorityAndCompatibility) {
  struct Priority {
    const char* pos;
    int priority;
  } priorities[] = {{"Irregular verb", 6}, {"Ichidan verb", 5}, {"Godan verb", 5}, {"Particle", 5},
                    {"Na-adjective", 4},   {"Adverb", 4},       {"I-adjective", 3}, {"Noun", 2},
                    {"Verb", 1},           {"Unknown", 0},      {"godan verb", 0}};
  for (const Priority& p : priorities) EXPECT_EQ(impl.jmdictPosPriority(p.pos), p.priority) << p.pos;
  // Compatibility is looser than equality: Irregular also accepts the raw text "suru verb -
  // irregular", and Input accepts even Unknown. An empty part of speech is refused for both Other
  // and Ichidan.
  struct Compatible {
    Type type;
    const char* pos;
    bool compatible;
  } cases[] = {
      {Type::Irregular, "Irregular verb", true}, {Type::Ichidan, "Godan verb", false},
      {Type::Input, "Unknown", true},            {Type::Other, "", false},
      {Type::Ichidan, "", false},                {Type::Irregular, "suru verb - irregular", true},
      {Type::Godan, "Godan verb", true},
  };
  for (const Compatible& c : cases) EXPECT_EQ(impl.isPosCompatible(c.type, c.pos), c.compatible) << c.pos;
}

// "pre-noun adverb" names two classes and gets the noun's note, so the noun is tested first.
TEST_F(PosNormalisation, NonConjugatingNotes) {
  struct Case {
    const char* pos;
    const char* note;
  } cases[] = {{"Noun", "Nouns do not conjugate"},         {"Particle", "Particles do not conjugate"},
               {"Adverb", "Adverbs do not conjugate"},     {"pre-noun adverb", "Nouns do not conjugate"},
               {"Ichidan verb", ""},                       {"", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(impl.noteForNonConjugatingPos(c.pos), c.note) << c.pos;
    // The two methods must agree: a part of speech is non-conjugating exactly when it has a note.
    // The std::string makes this compare text, where two char pointers would compare addresses.
    EXPECT_EQ(impl.isNonConjugatingPos(c.pos), std::string(c.note) != "") << c.pos;
  }
}

TEST_F(PosNormalisation, SuruForms) {
  for (const char* form : {"する", "した", "して", "します", "しない", "しなかった", "しよう", "させる"}) {
    EXPECT_TRUE(impl.isBareSuruForm(form)) << form;
    EXPECT_TRUE(impl.isLikelySuruConjugation(form)) << form;
  }
  // The bare forms are a limited set: the polite negative しません is not among them.
  EXPECT_FALSE(impl.isBareSuruForm("しません"));
  EXPECT_TRUE(impl.isLikelySuruConjugation("勉強する"));
  EXPECT_FALSE(impl.isLikelySuruConjugation(""));
  EXPECT_FALSE(impl.isLikelySuruConjugation("食べる"));
  // A compound counts by its する ending, as 勉強する does above, but not by した, although した alone is
  // accepted.
  EXPECT_FALSE(impl.isLikelySuruConjugation("勉強した"));
}

TEST_F(PosNormalisation, IrregularResults) {
  // Has to exist before the first call, or the message checked below would be missed.
  tinylog::Capture capture;
  Grammar::WordAnalysisResult shiyou;
  shiyou.dictionary_form = "しよう";
  shiyou.pos = "Godan verb";
  // しよう is itself a form of する, so its reading as a Godan verb is replaced. The message quotes the
  // dictionary form and part of speech from before the change.
  impl.normalizeIrregularResults("しよう", shiyou);
  EXPECT_EQ(shiyou.dictionary_form, "する");
  EXPECT_EQ(shiyou.pos, "Irregular verb");
  EXPECT_TRUE(capture.contains(
      "WordAnalyzer::normalizeIrregularResults - normalizing suru irregular for 'しよう' (dict='しよう' pos='Godan verb')\n"));
  Grammar::WordAnalysisResult benkyou;
  benkyou.dictionary_form = "しよう";
  benkyou.pos = "Godan verb";
  // isLikelySuruConjugation accepts 勉強する, yet the result is left alone, so that wider test is not
  // enough to trigger the rewrite.
  impl.normalizeIrregularResults("勉強する", benkyou);
  EXPECT_EQ(benkyou.dictionary_form, "しよう");
  Grammar::WordAnalysisResult tameru;
  tameru.dictionary_form = "為る";
  // Here the dictionary form decides: 為る is respelt する although the word is 為た.
  impl.normalizeIrregularResults("為た", tameru);
  EXPECT_EQ(tameru.dictionary_form, "する");
}

TEST_F(PosNormalisation, SanitizeUniDicLemma) {
  // A hyphen and the foreign word after it are cut off, unless nothing would be left, as with
  // -gasoline, which stays whole. A particle keeps the candidate's spelling, ガ and not が. 為る
  // becomes する for an Irregular candidate but not for Other, and an empty lemma falls back to the
  // candidate.
  struct Case {
    Search::UniDicEntry e;
    Type type;
    const char* candidate;
    const char* form;
  } cases[] = {
      {entry("名詞", "", "ガソリン-gasoline"), Type::Input, "ガソリン", "ガソリン"},
      {entry("名詞", "", "-gasoline"), Type::Input, "x", "-gasoline"},
      {entry("助詞", "", "が"), Type::Input, "ガ", "ガ"},
      {entry("副詞", "", "ゆっくり"), Type::Input, "ゆっくり", "ゆっくり"},
      {entry("動詞", "サ行変格", "為る"), Type::Irregular, "した", "する"},
      {entry("動詞", "サ行変格", "為る"), Type::Other, "した", "為る"},
      {entry("動詞", "", ""), Type::Other, "した", "した"},
  };
  for (const Case& c : cases) {
    WordAnalyzer::Impl::Candidate candidate{c.candidate, c.type, false};
    EXPECT_EQ(impl.sanitizeUniDicLemma(candidate, c.e), c.form) << c.e.lemma;
  }
}

TEST_F(PosNormalisation, NotesAndScript) {
  Grammar::WordAnalysisResult result;
  impl.appendNote(result, "a");
  // An empty note adds no separator, so the result is "a; b" and not "a; ; b".
  impl.appendNote(result, "");
  impl.appendNote(result, "b");
  EXPECT_EQ(result.note, "a; b");
  // Unset conjugation and confidence stay distinct from an empty or zero value.
  EXPECT_FALSE(Grammar::WordAnalysisResult{}.conjugation.has_value());
  EXPECT_FALSE(Grammar::WordAnalysisResult{}.confidence.has_value());
  // One kana among Latin letters is enough; digits and an empty text do not count.
  EXPECT_TRUE(impl.containsJapaneseScript(U"abcね"));
  EXPECT_FALSE(impl.containsJapaneseScript(U"abc12"));
  EXPECT_FALSE(impl.containsJapaneseScript(U""));
  // Only A to Z change, so the bytes of the Japanese characters between them stay intact.
  EXPECT_EQ(impl.toLowerAscii("ABC食べるZ"), "abc食べるz");
}

}  // namespace

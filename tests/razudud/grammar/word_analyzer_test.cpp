// Grammar::WordAnalyzer end to end on the real rule modules, over real JMdict
// entries and real UniDic rows, and Grammar.analyzeWord from Lua.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dicts/dict_mgmt.h"
#include "grammar/word_analyzer.h"
#include "luabind/lua_context.h"
#include "support/data_file.h"
#include "support/grammar_corpus.h"
#include "support/grammar_lua.h"
#include "support/lua_eval.h"
#include "support/lua_helpers.h"
#include "support/real_grammar_corpus.h"
#include "support/timed_calls.h"
#include "tinylog/tinylog.h"

namespace {

using testing::HasSubstr;

class WordAnalyzerTest : public velra_test::GrammarLua {
 protected:
  using GrammarLua::GrammarLua;
};

std::string conjugationOf(const Grammar::WordAnalysisResult& r) {
  if (!r.conjugation) return "none";
  return r.conjugation->tense + "/" + r.conjugation->polarity + "/" + r.conjugation->formality + "/" +
         r.conjugation->form_type;
}

std::string tableOf(const Grammar::WordAnalysisResult& r) {
  std::string out;
  for (const auto& e : r.conjugation_table) out += (out.empty() ? "" : " ") + e.conjugation;
  return out;
}

TEST_F(WordAnalyzerTest, Outcomes) {
  struct Case {
    const char* word;
    const char* form;
    const char* pos;
    const char* conjugation;
    const char* note;
    const char* table;  // nullptr: not checked
  } cases[] = {
      {"食べる", "食べる", "Ichidan verb", "present/positive/plain/dictionary form", "Validated via JMdict", nullptr},
      {"食べた", "食べる", "Ichidan verb", "past/positive/plain/plain past", "Validated via JMdict",
       "食べる 食べた 食べない 食べなかった 食べます 食べて 食べられる 食べられる 食べさせる"},
      {"食べませんでした", "食べる", "Ichidan verb", "past/negative/polite/polite past negative",
       "Validated via JMdict", nullptr},
      {"書きます", "書く", "Godan verb", "present/positive/polite/polite present", "Validated via JMdict", nullptr},
      {"高かった", "高い", "I-adjective", "past/positive/plain/plain past", "Validated via JMdict",
       "高い 高かった 高くない 高くなかった 高くて 高く"},
      {"猫", "猫", "Noun", "none", "Validated via JMdict; Nouns do not conjugate", ""},
      {"勉強する", "勉強する", "Irregular verb", "present/positive/plain/dictionary form",
       "Validated via JMdict (noun + する)",
       "勉強する 勉強した 勉強しない 勉強しなかった 勉強します 勉強して 勉強できる 勉強される 勉強させる"},
      {"帰った", "帰る", "Godan verb", "past/positive/plain/plain past", "Validated via JMdict",
       "帰る 帰った 帰らない 帰らなかった 帰ります 帰って 帰れる 帰られる 帰らせる"},
      {"した", "する", "Irregular verb", "past/positive/plain/plain past", "Validated via JMdict",
       "する した しない しなかった します して できる される させる"},
      {"食べましょう", "食べる", "Ichidan verb", "present/positive/polite/～ます (polite) + ～ましょう (polite volitional)",
       "Validated via JMdict", nullptr},
      // the second pass: JMdict lists 食べられる as an entry of its own
      {"食べられる", "食べる", "Ichidan verb",
       "present/positive/plain/potential (～られる/～える) / passive (～られる/～れる)", "Validated via JMdict", nullptr},
      // the common adjective wins over the rare to-adverbs read いい
      {"いい", "いい", "I-adjective", "present/positive/plain/dictionary form", "Validated via JMdict",
       "いい よかった よくない よくなかった よくて よく"},
      {"静かな", "静か", "Na-adjective", "present/positive/plain/な-adjective (形容動詞)", "Validated via JMdict",
       nullptr},
      {"為る", "する", "Irregular verb", "present/positive/plain/dictionary form", "Validated via JMdict", nullptr},
  };
  Grammar::WordAnalyzer analyzer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const Grammar::WordAnalysisResult r = analyzer.analyze(c.word);
    EXPECT_EQ(r.input, c.word);
    EXPECT_EQ(r.dictionary_form, c.form);
    EXPECT_EQ(r.pos, c.pos);
    EXPECT_EQ(conjugationOf(r), c.conjugation);
    EXPECT_EQ(r.note, c.note);
    if (c.table) {
      EXPECT_EQ(tableOf(r), c.table);
    }
    EXPECT_EQ(r.confidence, 1.0f);
  }
  EXPECT_FALSE(analyzer.isAnalyzing());
}

// Dictionary management removes the dictionaries through an access point of
// its own: the next analysis of the same word finds it nowhere.
TEST_F(WordAnalyzerTest, AnAnalysisAfterTheDictionariesWereRemovedDoesNotValidate) {
  Grammar::WordAnalyzer analyzer;
  ASSERT_EQ(analyzer.analyze("書いた").note, "Validated via JMdict");
  ASSERT_TRUE(DictManagement::removeDictionaries());
  const Grammar::WordAnalysisResult r = analyzer.analyze("書いた");
  EXPECT_EQ(r.note.find("Validated via"), std::string::npos) << r.note;
  EXPECT_EQ(r.pos, "Unknown");
}

TEST_F(WordAnalyzerTest, FailureTable) {
  struct Case {
    std::string word;
    const char* form;
    const char* note;
  } cases[] = {
      {"", "", "Empty input"},
      {"\xff\xfe", "", "Invalid UTF-8 input"},
      {"hello", "hello",
       "Unable to determine part of speech; input does not appear to contain Japanese characters"},
      {"ねこねこ", "ねこねこ", "Unable to determine part of speech (not found in JMdict)"},
  };
  Grammar::WordAnalyzer analyzer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto r = analyzer.analyze(c.word);
    EXPECT_EQ(r.dictionary_form, c.form);
    EXPECT_EQ(r.pos, "Unknown");
    EXPECT_EQ(r.note, c.note);
    EXPECT_FALSE(r.confidence.has_value());
    EXPECT_FALSE(r.conjugation.has_value());
    EXPECT_TRUE(r.conjugation_table.empty());
  }
}

TEST_F(WordAnalyzerTest, LatinInputDoesNotRunTheStemmer) {
  velra_test::definePreloadModule(
      "Stemmer", "_stemmerCalls = 0; return { getPlainForms = function() _stemmerCalls = _stemmerCalls + 1 end }");
  Grammar::WordAnalyzer analyzer;
  analyzer.analyze("hello");
  EXPECT_EQ(velra_test::evalExpression("_stemmerCalls or 0").value, "0");
}

TEST_F(WordAnalyzerTest, ARaisingStemmerIsAnInternalError) {
  velra_test::definePreloadModule("Stemmer", "return { getPlainForms = function() error('stemmer broke') end }");
  tinylog::Capture capture;
  Grammar::WordAnalyzer analyzer;
  const auto r = analyzer.analyze("食べた");
  EXPECT_EQ(r.dictionary_form, "食べた");
  EXPECT_EQ(r.pos, "Unknown");
  EXPECT_EQ(r.note, "Analysis failed due to internal error");
  EXPECT_TRUE(capture.contains("WordAnalyzer::analyze: "));
  EXPECT_TRUE(capture.contains(
      "WordAnalyzer::analyze - result for '食べた': pos='Unknown' dict='食べた' conjugation=none table_forms=0\n"));
}

TEST_F(WordAnalyzerTest, ConstructionAndDestructionLines) {
  tinylog::Capture capture;
  {
    Grammar::WordAnalyzer first;
    Grammar::WordAnalyzer second(std::move(first));
  }
  EXPECT_TRUE(capture.contains("WordAnalyzer constructed\n"));
  EXPECT_TRUE(capture.contains("WordAnalyzer::Impl initialized\n"));
  const std::vector<std::string> lines = capture.texts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("WordAnalyzer destroyed\n")), 2);
  EXPECT_TRUE(capture.contains("WordAnalyzer::Impl destroyed\n"));
}

class WordAnalyzerUniDicOnly : public WordAnalyzerTest {
 protected:
  WordAnalyzerUniDicOnly() : WordAnalyzerTest({false, true}) {}
};

// The cheapest UniDic row of 来る is 来る (カ行変格), not the first row 来たる.
TEST_F(WordAnalyzerUniDicOnly, KuruIsIrregular) {
  Grammar::WordAnalyzer analyzer;
  const auto r = analyzer.analyze("来る");
  EXPECT_EQ(r.dictionary_form, "来る");
  EXPECT_EQ(r.pos, "Irregular verb");
  EXPECT_THAT(r.note, HasSubstr("Validated via UniDic"));
}

// Common words on real data: the shared JMdict-layout entries and Debian's
// UniDic rows of every form the analysis of these words can look up.
class WordAnalyzerRealData : public ::testing::Test {
 protected:
  velra_test::SettingsEnv env;
};

std::string featuresOf(const Grammar::WordAnalysisResult& r) {
  if (!r.conjugation) return "none";
  return r.conjugation->tense + "/" + r.conjugation->polarity + "/" + r.conjugation->formality;
}

TEST_F(WordAnalyzerRealData, CommonWords) {
  VELRA_REQUIRE_DATA_FILE(xml, "jmdict/JMdict.gz");
  struct Case {
    const char* word;
    const char* form;
    const char* pos;
    const char* features;  // tense/polarity/formality, or "none"
    const char* inTable;   // a form the conjugation table holds; nullptr: not checked
  } cases[] = {
      // JMdict's adj-no text names the particle の: these are not particles
      {"本当", "本当", "Na-adjective", "present/positive/plain", "本当だった"},
      {"最初", "最初", "Noun", "none", nullptr},
      {"一番", "一番", "Adverb", "none", nullptr},  // its adv sense: 一番好き
      {"普通", "普通", "Adverb", "none", nullptr},  // its adv sense: usually
      {"普通じゃない", "普通", "Na-adjective", "present/negative/plain", "普通だった"},  // the copula: its adj-na sense
      {"普通だった", "普通", "Na-adjective", "past/positive/plain", nullptr},
      {"昨日", "昨日", "Noun", "none", nullptr},    // an "adverbial noun" is a noun
      // the common adjective, not the rare to-adverbs 唯々 read いい
      {"いい", "いい", "I-adjective", "present/positive/plain", "よくない"},
      {"静かな", "静か", "Na-adjective", "present/positive/plain", "静かだった"},
      {"有名な", "有名", "Na-adjective", "present/positive/plain", nullptr},
      {"綺麗でした", "綺麗", "Na-adjective", "past/positive/polite", nullptr},
      {"元気でした", "元気", "Na-adjective", "past/positive/polite", nullptr},
      {"静かだった", "静か", "Na-adjective", "past/positive/plain", nullptr},
      {"綺麗じゃない", "綺麗", "Na-adjective", "present/negative/plain", nullptr},
      {"嫌いじゃなかった", "嫌い", "Na-adjective", "past/negative/plain", nullptr},
      {"静かではありません", "静か", "Na-adjective", "present/negative/polite", nullptr},
      {"綺麗です", "綺麗", "Na-adjective", "present/positive/polite", nullptr},
      // a potential's UniDic row carries the potential's own class
      {"泳げない", "泳ぐ", "Godan verb", "present/negative/plain", "泳がない"},
      {"思い出せない", "思い出す", "Godan verb", "present/negative/plain", nullptr},
      {"泳げる", "泳ぐ", "Godan verb", "present/positive/plain", nullptr},
      {"書ける", "書く", "Godan verb", "present/positive/plain", nullptr},
      {"為る", "する", "Irregular verb", "present/positive/plain", "しない"},
      // UniDic reads these kana mostly as the nouns 事 and 物, not the particles
      {"こと", "こと", "Noun", "none", nullptr},
      {"もの", "もの", "Noun", "none", nullptr},
      // common verbs as typed, not the potential or passive of 入る, 見す, 忘る
      {"入れる", "入れる", "Ichidan verb", "present/positive/plain", "入れた"},
      {"見せる", "見せる", "Ichidan verb", "present/positive/plain", nullptr},
      {"忘れる", "忘れる", "Ichidan verb", "present/positive/plain", nullptr},
      {"生まれる", "生まれる", "Ichidan verb", "present/positive/plain", nullptr},
      {"帰れる", "帰る", "Godan verb", "present/positive/plain", nullptr},  // and no "could not be identified"
      // the modern 愛する, not its precursor 愛す
      {"愛さない", "愛する", "Irregular verb", "present/negative/plain", "愛さない"},
      {"愛そう", "愛する", "Irregular verb", "present/positive/plain", nullptr},
      {"来させられる", "来る", "Irregular verb", "present/positive/plain", "来させる"},  // not 来す
      // a homograph as typed against the verb: UniDic's costs decide
      {"いた", "いる", "Ichidan verb", "past/positive/plain", nullptr},            // not 板
      {"きた", "くる", "Irregular verb", "past/positive/plain", nullptr},          // not 北
      {"いない", "いる", "Ichidan verb", "present/negative/plain", nullptr},       // not 以内
      {"います", "いる", "Ichidan verb", "present/positive/polite", nullptr},      // not 坐す
      {"あります", "ある", "Godan verb", "present/positive/polite", nullptr},      // not the interjection
      {"ならない", "なる", "Godan verb", "present/negative/plain", nullptr},       // not the expression
      {"ついて", "つく", "Godan verb", "present/positive/plain", nullptr},
      {"しまった", "しまう", "Godan verb", "past/positive/plain", nullptr},
      {"ありがとう", "ありがとう", "interjection (kandoushi)", "none", nullptr},  // UniDic's interjection
      {"板", "板", "Noun", "none", nullptr},
      {"北", "北", "Noun", "none", nullptr},
      // 行く's った is not every く verb's; of two verbs, the one UniDic reads
      {"なった", "なる", "Godan verb", "past/positive/plain", nullptr},
      {"なって", "なる", "Godan verb", "present/positive/plain", nullptr},
      {"やって", "やる", "Godan verb", "present/positive/plain", nullptr},
      {"あった", "ある", "Godan verb", "past/positive/plain", nullptr},
      {"破った", "破る", "Godan verb", "past/positive/plain", nullptr},
      {"できます", "できる", "Ichidan verb", "present/positive/polite", nullptr},
      {"みて", "みる", "Ichidan verb", "present/positive/plain", nullptr},
      {"着いた", "着く", "Godan verb", "past/positive/plain", nullptr},
      {"通って", "通う", "Godan verb", "present/positive/plain", nullptr},  // 通る is hardly commoner
      // the honorifics' polite past, as 言いました's
      {"おっしゃいました", "おっしゃる", "Godan verb", "past/positive/polite", nullptr},
      {"なさいました", "なさる", "Godan verb", "past/positive/polite", nullptr},
      {"くださいました", "くださる", "Godan verb", "past/positive/polite", nullptr},
      {"いらっしゃいました", "いらっしゃる", "Godan verb", "past/positive/polite", nullptr},
      {"言いました", "言う", "Godan verb", "past/positive/polite", nullptr},
      // the verb before a construction that closes the word
      {"行かなければならない", "行く", "Godan verb", "present/negative/plain", nullptr},
      // right before these mends, and kept
      {"食べさせられなかった", "食べる", "Ichidan verb", "past/negative/plain", nullptr},
      {"行って", "行く", "Godan verb", "present/positive/plain", nullptr},
      {"読んでいる", "読む", "Godan verb", "present/positive/plain", nullptr},
      {"美味しくない", "美味しい", "I-adjective", "present/negative/plain", nullptr},
      {"していません", "する", "Irregular verb", "present/negative/polite", nullptr},
      {"帰る", "帰る", "Godan verb", "present/positive/plain", "帰らない"},
      {"信ずる", "信ずる", "Ichidan verb", "present/positive/plain", "信じた"},  // its table is 信じる's
      {"食べた", "食べる", "Ichidan verb", "past/positive/plain", nullptr},
      {"書きます", "書く", "Godan verb", "present/positive/polite", nullptr},
      {"行きました", "行く", "Godan verb", "past/positive/polite", nullptr},
      {"来なかった", "来る", "Irregular verb", "past/negative/plain", nullptr},
      {"した", "する", "Irregular verb", "past/positive/plain", nullptr},
      {"勉強する", "勉強する", "Irregular verb", "present/positive/plain", nullptr},
      {"飲みたい", "飲む", "Godan verb", "present/positive/plain", nullptr},
      {"死んだ", "死ぬ", "Godan verb", "past/positive/plain", nullptr},
      {"高かった", "高い", "I-adjective", "past/positive/plain", nullptr},
      {"大きくない", "大きい", "I-adjective", "present/negative/plain", nullptr},
      {"良くない", "良い", "I-adjective", "present/negative/plain", nullptr},
      {"好きだった", "好き", "Na-adjective", "past/positive/plain", nullptr},
      {"なる", "なる", "Godan verb", "present/positive/plain", nullptr},
      {"猫", "猫", "Noun", "none", nullptr},
      {"とても", "とても", "Adverb", "none", nullptr},
      {"は", "は", "Particle", "none", nullptr},
      {"から", "から", "Particle", "none", nullptr},
  };
  std::set<std::string> words;
  for (const Case& c : cases) {
    words.insert(c.word);
    words.insert(c.form);
  }
  for (const char* verb : {"居る", "来る", "有る", "成る", "付く", "仕舞う"}) words.insert(verb);
  velra_test::installRealWordCorpus(env.dir.file("source"), words, xml.string());
  LuaScripting::LuaContextManager::getInstance();
  Grammar::WordAnalyzer analyzer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const Grammar::WordAnalysisResult r = analyzer.analyze(c.word);
    EXPECT_EQ(r.dictionary_form, c.form);
    EXPECT_EQ(r.pos, c.pos);
    EXPECT_EQ(featuresOf(r), c.features);
    EXPECT_THAT(r.note, testing::Not(HasSubstr("could not be identified")));
    if (c.inTable) {
      EXPECT_THAT(tableOf(r), HasSubstr(c.inTable));
    }
  }
  // One form, said once: no potential, no second negative.
  const Grammar::WordAnalysisResult chained = analyzer.analyze("食べさせられなかった");
  ASSERT_TRUE(chained.conjugation);
  EXPECT_EQ(chained.conjugation->form_type, "causative-passive (～させられる) + ～なかった (past negative)");
  EXPECT_THAT(analyzer.analyze("行かなければならない").note, HasSubstr("(obligation)"));
}

struct AnalysisCase {
  const char* word;
  const char* form;
  const char* pos;
  const char* conjugation;
  const char* table;  // nullptr: not checked
};

void expectAnalyses(std::initializer_list<AnalysisCase> cases) {
  Grammar::WordAnalyzer analyzer;
  for (const AnalysisCase& c : cases) {
    SCOPED_TRACE(c.word);
    const Grammar::WordAnalysisResult r = analyzer.analyze(c.word);
    EXPECT_EQ(r.dictionary_form, c.form);
    EXPECT_EQ(r.pos, c.pos);
    EXPECT_EQ(conjugationOf(r), c.conjugation);
    EXPECT_THAT(r.note, testing::Not(HasSubstr("could not be identified")));
    if (c.table) {
      EXPECT_EQ(tableOf(r), c.table);
    }
  }
}

// The verb classes whose forms leave the rules of their row, and kana
// adjectives, on the grammar fixture (its JMdict slice holds いらっしゃる,
// 下さる, 問う and 愛する).
TEST_F(WordAnalyzerTest, SpecialClassesAndKanaAdjectives) {
  expectAnalyses({
      {"いらっしゃいます", "いらっしゃる", "Godan verb", "present/positive/polite/polite present", nullptr},
      {"問うた", "問う", "Godan verb", "past/positive/plain/plain past",
       "問う 問うた 問わない 問わなかった 問います 問うて 問える 問われる 問わせる"},
      {"愛した", "愛する", "Irregular verb", "past/positive/plain/plain past",
       "愛する 愛した 愛さない 愛さなかった 愛します 愛して 愛せる 愛される 愛させる"},
      {"よかった", "よい", "I-adjective", "past/positive/plain/plain past", "よい よかった よくない よくなかった よくて よく"},
  });
}

class WordAnalyzerRealDataClasses : public velra_test::RealGrammarLua {
 protected:
  WordAnalyzerRealDataClasses()
      : RealGrammarLua({"いらっしゃる", "いらっしゃいます", "くださる", "下さる", "くださいます", "なさる",
                        "為さる", "おっしゃる", "おっしゃいます", "問う", "問うた", "問うて", "請う",
                        "請うた", "愛する", "愛した", "する", "させられる", "くる", "来る", "こさせられる", "来たい",
                        "勉強", "勉強する", "勉強した", "よい", "良い", "よかった", "よくない", "きれい", "綺麗",
                        "きれいだ", "食べる", "食べた", "愛す", "愛さない", "愛そう", "愛せ", "愛せる",
                        "来す", "来させられる"}) {}
};

// One row per fault of the special classes, the irregular verbs and kana
// adjectives, with a few answers that were right before.
TEST_F(WordAnalyzerRealDataClasses, SpecialClassesIrregularVerbsAndKanaAdjectives) {
  expectAnalyses({
      {"いらっしゃいます", "いらっしゃる", "Godan verb", "present/positive/polite/polite present",
       "いらっしゃる いらっしゃった いらっしゃらない いらっしゃらなかった いらっしゃいます いらっしゃって "
       "いらっしゃれる いらっしゃられる いらっしゃらせる"},
      {"くださいます", "くださる", "Godan verb", "present/positive/polite/polite present", nullptr},
      {"おっしゃいます", "おっしゃる", "Godan verb", "present/positive/polite/polite present", nullptr},
      // not the Kansai うた of 買うた: the standard past of the class
      {"問うた", "問う", "Godan verb", "past/positive/plain/plain past",
       "問う 問うた 問わない 問わなかった 問います 問うて 問える 問われる 問わせる"},
      {"問うて", "問う", "Godan verb", "present/positive/plain/te-form", nullptr},
      {"請うた", "請う", "Godan verb", "past/positive/plain/plain past", nullptr},
      {"愛した", "愛する", "Irregular verb", "past/positive/plain/plain past",
       "愛する 愛した 愛さない 愛さなかった 愛します 愛して 愛せる 愛される 愛させる"},
      {"勉強した", "勉強する", "Irregular verb", "past/positive/plain/plain past",
       "勉強する 勉強した 勉強しない 勉強しなかった 勉強します 勉強して 勉強できる 勉強される 勉強させる"},
      // the stemmer's own catalogue knows the causative-passive of する and くる
      {"させられる", "する", "Irregular verb", "present/positive/plain/causative-passive (～させられる)", nullptr},
      {"こさせられる", "くる", "Irregular verb", "present/positive/plain/causative-passive (～させられる)", nullptr},
      // the stemmer's catalogue now reads 来 as く: its label for the form
      {"来たい", "来る", "Irregular verb", "present/positive/plain/desiderative (～たい)", nullptr},
      {"来させられる", "来る", "Irregular verb", "present/positive/plain/causative-passive (～させられる)", nullptr},
      // the forms that 愛する shares with its precursor 愛す
      {"愛さない", "愛する", "Irregular verb", "present/negative/plain/plain negative", nullptr},
      {"愛そう", "愛する", "Irregular verb", "present/positive/plain/volitional (～よう)", nullptr},
      {"愛せ", "愛する", "Irregular verb", "present/positive/plain/imperative", nullptr},
      {"愛せる", "愛する", "Irregular verb", "present/positive/plain/potential (～られる/～える)", nullptr},
      {"よかった", "よい", "I-adjective", "past/positive/plain/plain past", "よい よかった よくない よくなかった よくて よく"},
      {"よくない", "よい", "I-adjective", "present/negative/plain/plain negative", nullptr},
      {"きれいだ", "きれい", "Na-adjective", "present/positive/plain/な-adjective (形容動詞)",
       "きれい きれいだった きれいではない きれいではなかった きれいです きれいで きれいで"},
      {"食べた", "食べる", "Ichidan verb", "past/positive/plain/plain past", nullptr},
  });
}

class AnalyzeWordFromLua : public WordAnalyzerTest {};

TEST_F(AnalyzeWordFromLua, ResultTables) {
  velra_test::expectCases({
      {"Grammar.analyzeWord('食べた').dictionary_form", "\"食べる\"", ""},
      {"Grammar.analyzeWord('食べた').conjugation",
       "{form_type=\"plain past\",formality=\"plain\",polarity=\"positive\",tense=\"past\"}", ""},
      {"Grammar.analyzeWord('食べた').conjugation_table[2]", "{conjugation=\"食べた\",form=\"plain past\"}", ""},
      {"math.type(Grammar.analyzeWord('食べた').confidence)", "\"float\"", ""},
      {"Grammar.analyzeWord('')",
       "{conjugation_table={},dictionary_form=\"\",input=\"\",note=\"Empty input\",pos=\"Unknown\"}", ""},
      {"Grammar.analyzeWord(12).input", "\"12\"", ""},
      {"Grammar.analyzeWord('猫\\0です').input", "\"猫\"", ""},
  });
  EXPECT_THAT(velra_test::evalExpression("Grammar.analyzeWord()").error,
              HasSubstr("bad argument #1 to 'analyzeWord'"));
  EXPECT_GE(velra_test::timedCalls("Grammar_analyzeWord"), 7u);
}

TEST_F(AnalyzeWordFromLua, AFailingConstructionIsALuaError) {
  velra_test::definePreloadModule("Constructions", "error('no constructions')");
  EXPECT_THAT(velra_test::evalExpression("Grammar.analyzeWord('食べた')").error,
              HasSubstr("Failed to analyze word: "));
}

}  // namespace

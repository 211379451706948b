/*
 * Checks the tokenizer that runs MeCab and can merge neighbouring morphemes into dictionary words.
 * Most tests link the MeCab dictionary into a temporary folder, build a tokenizer on it and
 * compare its tokens with exact strings. They start from MeCab's bare result, held against the
 * mecab program, and go on to offsets, long texts, merging and the choice of a dictionary entry by
 * lemma. The last ones deal with failure: a particle module that throws, folders that do not load,
 * and a model file replaced while a tokenizer is alive.
 */
#include "tokenizer/mecab_tokenizer.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "corpus/corpus_access_point.h"
#include "search/dict_search_jmdict.h"
#include "support/data_file.h"
#include "support/jmdict_xml_corpus.h"
#include "support/lua_helpers.h"
#include "support/temp_dir.h"
#include "support/token_text.h"
#include "support/tokenizer_fakes.h"
#include "support/unidic_lexicon.h"
#include "tinylog/tinylog.h"
#include "tokenizer/jmdict_tokenizer_dict.h"

namespace {

using Tokenizer::MeCabTokenizer;
using velra_test::tokenText;

// Member order matters: path is made from dir, so dir has to come first. The constructor body
// links the files once both exist. A test can swap a link in this folder without touching the
// installed dictionary.
struct MecabFolder {
  MecabFolder() { velra_test::linkMecabDictionary(path); }
  velra_test::TempDir dir;
  std::string path = dir.file("unidic-mecab");
};

// The flag turns merging off. The 6 is the most morphemes one merge may take, so it has no effect
// here.
MeCabTokenizer::Options plain(const std::string& folder) { return {folder, false, 6}; }

// The mecab program's surfaces for one line, through the same folder.
std::vector<std::string> cliSurfaces(const std::string& folder, const std::string& line) {
  velra_test::TempDir dir;
  velra_test::writeFile(dir.path() / "in.txt", line + "\n");
  // The line goes in through a file so that the shell does not have to quote it, and -r /dev/null
  // keeps the machine's own mecabrc from changing the outcome.
  const std::string command = "mecab -r /dev/null -d '" + folder + "' < '" + dir.file("in.txt") + "'";
  // popen returns null when it cannot start a process; the loop below then does not run, and
  // unique_ptr calls pclose only on a pointer that is not null.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> surfaces;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) {
    std::string row(buffer);
    // mecab prints one morpheme a row, its surface up to the first tab, and EOS after the
    // sentence.
    if (row.rfind("EOS", 0) == 0) break;
    surfaces.push_back(row.substr(0, row.find('\t')));
  }
  return surfaces;
}

TEST(MeCabTokenizer, SurfacesMatchTheMecabProgram) {
  MecabFolder folder;
  const MeCabTokenizer tokenizer(plain(folder.path), nullptr);
  ASSERT_TRUE(tokenizer.ok()) << tokenizer.error();
  for (const char* line : {"東京都に住む。", "猿も木から落ちる", "私は猫が好きです。", "昨日、友達と映画を見に行きました。",
                           "ＡＢＣと１２３、ｶﾀｶﾅ！", "日本語の文章を形態素に分けてから辞書で一つずつ引いてみました"}) {
    const auto expected = cliSurfaces(folder.path, line);
    // If the mecab program is not installed the list is empty, because popen itself succeeds once
    // the shell has started. Stopping here gives a clearer reason than a mismatch would.
    ASSERT_FALSE(expected.empty()) << line;
    EXPECT_EQ(tokenizer.words(line), expected) << line;
  }
}

TEST(MeCabTokenizer, OffsetsGapsAndClasses) {
  MecabFolder folder;
  const MeCabTokenizer tokenizer(plain(folder.path), nullptr);
  struct Case {
    const char* text;
    const char* tokens;
  };
  // White space between words becomes unknown tokens of class 5. In the first text two spaces are
  // 0-2, 東京 is 2-4, two more spaces 4-6 and the tab 7-8, while the space after the last word gives
  // nothing. Full-width Ａ and １ have classes 3 and 4 here, unlike in the longest-match tokenizer,
  // which puts them in 6.
  const Case cases[] = {
      {"  東京  都\t猫 ", "   0-2 u c5 | 東京 2-4 u c0 | " "   4-6 u c5 | 都 6-7 u c0 | \t 7-8 u c5 | 猫 8-9 u c0"},
      {"猫\u3000犬", "猫 0-1 u c0 | \u3000 1-2 u c5 | 犬 2-3 u c0"},
      {"々 ㇰ ｰ Ａ ｚ １ ！ é", "々 0-1 u c0 |   1-2 u c5 | ㇰ 2-3 u c2 |   3-4 u c5 | ｰ 4-5 u c2 |   5-6 u c5 | "
                             "Ａ 6-7 u c3 |   7-8 u c5 | ｚ 8-9 u c3 |   9-10 u c5 | １ 10-11 u c4 |   11-12 u c5 | "
                             "！ 12-13 u c5 |   13-14 u c5 | é 14-15 u c6"},
      {"東\xE3\x81京", ""},  // invalid UTF-8 is not cut apart
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(tokenText(tokenizer.tokenize(c.text)), c.tokens) << c.text;
}

// A long text is tokenized whole, however long (MeCab alone gives up on a
// few MB): every code point is in a token in order, offsets count from the
// text's start, and its last sentence has the tokens it has alone.
TEST(MeCabTokenizer, LongTextsAreTokenizedWhole) {
  MecabFolder folder;
  const MeCabTokenizer tokenizer(plain(folder.path), nullptr);
  ASSERT_TRUE(tokenizer.ok()) << tokenizer.error();
  const std::string sentence = "私は猫が好きです。";
  const std::vector<Tokenizer::Token> alone = tokenizer.tokenize(sentence);
  ASSERT_FALSE(alone.empty());
  // The sentence is repeated once with line breaks and once without, so the tokenizer cannot lean
  // on newlines to get through a long text. Passing 3 MiB takes 112348 units of 28 bytes with the
  // newline, or 116509 units of 27 bytes without.
  for (const std::string& unit : {sentence + "\n", sentence}) {
    SCOPED_TRACE(unit.back() == '\n' ? "lines" : "one line of sentences");
    std::string text;
    while (text.size() < (3u << 20)) text += unit;
    const std::vector<Tokenizer::Token> tokens = tokenizer.tokenize(text);
    // Also keeps the index counted back from the end, further down, from going below zero.
    ASSERT_GT(tokens.size(), alone.size());
    std::size_t next = 0;
    std::string joined;
    for (const auto& token : tokens) {
      // Each start has to equal the previous end, which rules out gaps as well as overlaps. Being
      // an ASSERT, it stops at the first one and does not print a message for each of a huge
      // number of tokens.
      ASSERT_EQ(token.start, next) << token.text;
      next = token.end;
      joined += token.text;
    }
    // MeCab leaves white space at the very end out.
    const bool newline = unit.back() == '\n';
    EXPECT_EQ(joined, newline ? text.substr(0, text.size() - 1) : text);
    const std::size_t units = text.size() / unit.size();
    // The sentence has 9 code points, 10 with its newline. For lines the last end is
    // 112348*10-1=1123479, one less because the final newline has no token; without newlines it is
    // 116509*9=1048581.
    EXPECT_EQ(next, units * (newline ? 10 : 9) - (newline ? 1 : 0));
    // The number of code points before the last unit, 1123470 for lines. The lone sentence's
    // offsets moved by this much must match the last tokens exactly, so a drift anywhere in the
    // long text would show here.
    const std::size_t shift = (units - 1) * (newline ? 10 : 9);
    for (std::size_t i = 0; i < alone.size(); ++i) {
      const auto& got = tokens[tokens.size() - alone.size() + i];
      EXPECT_EQ(got.text, alone[i].text);
      EXPECT_EQ(got.start, alone[i].start + shift);
      EXPECT_EQ(got.char_class, alone[i].char_class);
    }
    EXPECT_EQ(tokenizer.words(text).size(), tokens.size());
  }
}

TEST(MeCabTokenizer, TextOfWhiteSpaceAloneGivesNoTokens) {
  MecabFolder folder;
  const MeCabTokenizer tokenizer(plain(folder.path), nullptr);
  // MeCab makes a morpheme of the ideographic space; between words it stays.
  for (const char* text : {" \t\n\u3000", "\u3000", "\u3000\u3000 ", "\r\n"})
    EXPECT_EQ(tokenText(tokenizer.tokenize(text)), "") << text;
  // A leading ideographic space counts too: once a word follows, it is a token of class 5 and the
  // word starts at 1.
  EXPECT_EQ(tokenText(tokenizer.tokenize("\u3000猫")), "\u3000 0-1 u c5 | 猫 1-2 u c0");
}

TEST(MeCabTokenizer, AMovedFromTokenizerIsNotOkAndTokenizesNothing) {
  MecabFolder folder;
  // One working tokenizer travels by move construction and then by move assignment onto one that
  // failed to load. The target must take over the good state, and both sources must end up empty:
  // not ok, but without a message, since nothing failed in them.
  MeCabTokenizer first(plain(folder.path), nullptr);
  MeCabTokenizer second(std::move(first));
  MeCabTokenizer third(plain(folder.path + "-missing"), nullptr);
  third = std::move(second);
  for (const MeCabTokenizer* moved : {&first, &second}) {
    EXPECT_FALSE(moved->ok());
    EXPECT_EQ(moved->error(), "");
    EXPECT_TRUE(moved->tokenize("猫が好き").empty());
    EXPECT_TRUE(moved->words("猫が好き").empty());
  }
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third.words("猫が好き"), (std::vector<std::string>{"猫", "が", "好き"}));
}

// A JMdict database loaded for the given forms, with the search and the tokenizer dictionary
// stacked on top, so that a test can ask the same data for the ids it expects.
struct RealDict {
  RealDict(const std::set<std::string>& forms, const std::string& xml) {
    {
      // The inner block closes this writing connection before CorpusAccessPoint opens the same
      // file.
      SQLite::Database db(dir.file("corpus.db3"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      velra_test::loadJmdictXml(db, forms, xml);
    }
    corpus = std::make_unique<Razudud::CorpusAccessPoint>(dir.file("corpus.db3"));
    jmdict = std::make_unique<Search::DictSearch::JMDICT>(corpus.get());
    dict = std::make_unique<Tokenizer::JMDictTokenizerDict>(jmdict.get());
  }
  // Members are destroyed from the last to the first, so each layer goes before the one it was
  // given a pointer to, and the folder goes after them all.
  velra_test::TempDir dir;
  std::unique_ptr<Razudud::CorpusAccessPoint> corpus;
  std::unique_ptr<Search::DictSearch::JMDICT> jmdict;
  std::unique_ptr<Tokenizer::JMDictTokenizerDict> dict;
};

TEST(MeCabTokenizer, RealDataMergesRunsIntoDictionaryWords) {
  VELRA_REQUIRE_DATA_FILE(xml, "jmdict/JMdict.gz");
  MecabFolder folder;
  RealDict real({"東京都", "東京", "猿も木から落ちる", "ました", "猫"}, xml.string());
  // The ids are asked from the database, as they depend on the JMdict file in use.
  const std::uint32_t tokyoTo = real.jmdict->id_by_kanji("東京都").front();
  const std::uint32_t saru = real.jmdict->id_by_kanji("猿も木から落ちる").front();
  const MeCabTokenizer merging({folder.path, true, 6}, real.dict.get());
  EXPECT_EQ(tokenText(merging.tokenize("東京都に住む")),
            "東京都 0-3 k#" + std::to_string(tokyoTo) + " c0 | に 3-4 u c1 | 住む 4-6 u c0");
  // The particles inside are refused as ends, not as a middle.
  EXPECT_EQ(tokenText(merging.tokenize("猿も木から落ちる")), "猿も木から落ちる 0-8 k#" + std::to_string(saru) + " c0");
  // Hiragana alone never merges: ました is a JMdict reading.
  EXPECT_EQ(merging.words("食べました"), (std::vector<std::string>{"食べ", "まし", "た"}));
  // A limit of one morpheme leaves no room for 東京+都, so the result is the same as with merging
  // switched off, which the next check shows with a limit of 6.
  EXPECT_EQ(MeCabTokenizer({folder.path, true, 1}, real.dict.get()).words("東京都"),
            (std::vector<std::string>{"東京", "都"}));
  EXPECT_EQ(MeCabTokenizer({folder.path, false, 6}, real.dict.get()).words("東京都"),
            (std::vector<std::string>{"東京", "都"}));
}

TEST(MeCabTokenizer, RefusedEndsAndTheTokenLimit) {
  MecabFolder folder;
  // 東京 都 に 住む 猫 と 犬: seven MeCab tokens.
  const velra_test::FakeTokenizerDict dict({{U"猫と", {1, 0}}, {U"東京都に住む猫", {2, 0}},
                                           {U"東京都に住む猫と犬", {3, 0}}, {U"東京", {4, 0}}});
  // The limits below count morphemes and not code points, so the test first makes sure that MeCab
  // cuts this text into seven.
  ASSERT_EQ(MeCabTokenizer(plain(folder.path), &dict).words("東京都に住む猫と犬").size(), 7u);
  // Six morphemes reach as far as と, and that string is no word; the longest run that is one ends
  // at 猫, five morphemes in, and beats the shorter 東京. The full text takes all seven, so id 3 only
  // turns up once the limit is raised.
  EXPECT_EQ(tokenText(MeCabTokenizer({folder.path, true, 6}, &dict).tokenize("東京都に住む猫と犬")),
            "東京都に住む猫 0-7 k#2 c0 | と 7-8 u c1 | 犬 8-9 u c0");
  EXPECT_EQ(tokenText(MeCabTokenizer({folder.path, true, 7}, &dict).tokenize("東京都に住む猫と犬")),
            "東京都に住む猫と犬 0-9 k#3 c0");
  // Known tokens carry their ids; the default lookupId gives none.
  const velra_test::ContainsOnlyDict plainDict({U"東京"});
  EXPECT_EQ(tokenText(MeCabTokenizer(plain(folder.path), &plainDict).tokenize("東京")), "東京 0-2 k c0");
  // Without a dictionary nothing is known or merged.
  EXPECT_EQ(tokenText(MeCabTokenizer({folder.path, true, 6}, nullptr).tokenize("東京都")),
            "東京 0-2 u c0 | 都 2-3 u c0");
}

// An inflected token or an auxiliary is looked up by how MeCab read it; other
// tokens by their text, and a dictionary without lemma answers keeps the
// text's entry.
TEST(MeCabTokenizer, InflectedTokensAskForTheirLemmasEntry) {
  MecabFolder folder;
  const std::map<std::u32string, velra_test::FakeTokenizerDict::Word> words = {
      {U"本", {1, 0}}, {U"が", {2, 0}}, {U"あり", {3, 0}}, {U"まし", {4, 0}}, {U"た", {5, 0}}};
  // A key holds the lemma, its base form, its reading and a number that goes with the word class:
  // 0 for the verb here, 2 for the auxiliaries, 1 for the adjective further down. あり has the text
  // entry 3, but its lemma 有る gives 10, and 10 is used. た is asked for and gets no answer, so it
  // stays known without an id and does not fall back to its text entry 5.
  const velra_test::FakeLemmaDict dict(words, {{"有る|ある|アル|0", 10}, {"ます|ます|マス|2", 11}});
  EXPECT_EQ(tokenText(MeCabTokenizer(plain(folder.path), &dict).tokenize("本がありました")),
            "本 0-1 k#1 c0 | が 1-2 k#2 c1 | あり 2-4 k#10 c1 | まし 4-6 k#11 c1 | た 6-7 k c1");
  // Each distinct reading once; た has no entry of its lemma.
  EXPECT_EQ(dict.asked, (std::vector<std::string>{"有る|ある|アル|0", "ます|ます|マス|2", "た|た|タ|2"}));
  // An adjective, and a token the dictionary does not know is not asked.
  const velra_test::FakeLemmaDict adjective({{U"なかっ", {6, 0}}}, {{"無い|ない|ナイ|1", 12}});
  EXPECT_EQ(tokenText(MeCabTokenizer(plain(folder.path), &adjective).tokenize("なかった")),
            "なかっ 0-3 k#12 c1 | た 3-4 u c1");
  EXPECT_EQ(adjective.asked, std::vector<std::string>{"無い|ない|ナイ|1"});
  // The default lemma lookup is the text's own.
  const velra_test::FakeTokenizerDict plainDict(words);
  EXPECT_EQ(tokenText(MeCabTokenizer(plain(folder.path), &plainDict).tokenize("本がありました")),
            "本 0-1 k#1 c0 | が 1-2 k#2 c1 | あり 2-4 k#3 c1 | まし 4-6 k#4 c1 | た 6-7 k#5 c1");
}

// The real entries of the lemmas MeCab reads, where JMdict has one of that
// class and reading; no entry rather than a noun of the same spelling.
TEST(MeCabTokenizer, RealDataInflectedTokensTakeTheirLemmasEntry) {
  VELRA_REQUIRE_DATA_FILE(xml, "jmdict/JMdict.gz");
  MecabFolder folder;
  // 呉れる is left out, so that くれ (JMdict's 暮れ) shows the refusal.
  RealDict real({"あり", "有る", "くれ", "まし", "ます", "た", "い", "居る", "し", "為る", "する", "な", "だ",
                 "ませ", "ん", "ず", "でき", "出来る", "なら", "成る", "なく", "無い", "です", "でしょ", "蟻", "本"},
                xml.string());
  Search::DictSearch::JMDICT& jm = *real.jmdict;
  // The entry read as `reading` whose parts of speech hold `pos`.
  auto entry = [&](const std::string& form, const std::string& reading, const std::string& pos) {
    // Tries the form as a kanji spelling first, and as a reading only if that finds nothing. Of
    // the entries found, the first with exactly this reading and a part of speech containing pos
    // is taken. A question mark means that there is none; it differs from the empty string, which
    // in the table says that the token should have no entry.
    auto ids = jm.id_by_kanji(form);
    if (ids.empty()) ids = jm.id_by_reading(form);
    for (unsigned int id : ids) {
      const auto readings = jm.reading_by_id(id);
      const auto parts = jm.pos_by_id(id);
      if (std::find(readings.begin(), readings.end(), reading) == readings.end()) continue;
      for (const std::string& p : parts)
        if (p.find(pos) != std::string::npos) return std::to_string(id);
    }
    return std::string("?");
  };
  struct Case {
    const char* text;
    const char* token;
    std::string entry;  // "" for none
  };
  // The lemma can look quite unlike the text: ん in ありません is looked up as ず, な in 静かな as だ, and でき
  // as 出来る. 蟻 does not inflect, so it takes the entry of its own text.
  const Case cases[] = {
      {"本がありました", "あり", entry("有る", "ある", "Godan")},
      {"本がありました", "まし", entry("ます", "ます", "auxiliary verb")},
      {"本がありました", "た", entry("た", "た", "auxiliary verb")},
      {"本がありません", "ませ", entry("ます", "ます", "auxiliary verb")},
      {"本がありません", "ん", entry("ず", "ず", "auxiliary verb")},
      {"手伝ってくれ", "くれ", ""},
      {"猫がいました", "い", entry("居る", "いる", "Ichidan")},
      {"勉強しました", "し", entry("為る", "する", "suru verb")},
      {"静かな本です", "な", entry("だ", "だ", "auxiliary verb")},
      {"静かな本です", "です", entry("です", "です", "expressions")},
      {"それはできない", "でき", entry("出来る", "できる", "Ichidan")},
      {"本がなくて", "なく", entry("無い", "ない", "adjective (keiyoushi)")},
      {"蟻がいる", "蟻", std::to_string(jm.id_by_kanji("蟻").front())},
  };
  const MeCabTokenizer tokenizer({folder.path, true, 6}, real.dict.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.token);
    ASSERT_NE(c.entry, "?");  // the corpus holds the entry
    const auto tokens = tokenizer.tokenize(c.text);
    auto token = std::find_if(tokens.begin(), tokens.end(), [&](const auto& t) { return t.text == c.token; });
    ASSERT_NE(token, tokens.end()) << tokenText(tokens);
    // Being known and having an id are separate: くれ is a form in the dictionary, so it is known
    // even though the expected entry is none.
    EXPECT_TRUE(token->known);
    EXPECT_EQ(token->dict_id ? std::to_string(*token->dict_id) : "", c.entry);
  }
}

TEST(MeCabTokenizer, AFailingParticleModuleThrowsOutOfMerging) {
  MecabFolder folder;
  const velra_test::FakeTokenizerDict dict({{U"東京都", {1, 0}}});
  const MeCabTokenizer tokenizer({folder.path, true, 6}, &dict);
  ASSERT_EQ(velra_test::runLua("saved = package.preload.LexiconParticles\n"
                               "package.loaded.LexiconParticles = nil\n"
                               "package.preload.LexiconParticles = function() error('no lists') end"),
            "");
  // Not fatal, so the module is put back even when nothing is thrown. Merging needs the particles
  // because a merged run may not end in one, and the error is passed on to the caller where
  // unmerged morphemes would hide it.
  EXPECT_THROW(tokenizer.tokenize("東京都"), std::runtime_error);
  ASSERT_EQ(velra_test::runLua("package.loaded.LexiconParticles = nil\npackage.preload.LexiconParticles = saved"), "");
  // The same object merges again, so the failure was not kept.
  EXPECT_EQ(tokenizer.words("東京都"), std::vector<std::string>{"東京都"});
}

TEST(MeCabTokenizer, FoldersThatDoNotLoad) {
  struct Case {
    const char* name;
    std::vector<std::string> links;
    std::vector<std::string> empty;
  };
  // links names the dictionary files to link, and empty the ones to create with no bytes. The last
  // case has neither, so the folder itself is not made.
  const Case cases[] = {
      {"sys.dic alone", {"sys.dic"}, {}},
      {"zero-byte sys.dic and matrix.bin", {"char.bin", "unk.dic", "dicrc"}, {"sys.dic", "matrix.bin"}},
      {"no dicrc", {"sys.dic", "matrix.bin", "char.bin", "unk.dic"}, {}},
      {"no folder", {}, {}},
  };
  for (const Case& c : cases) {
    velra_test::TempDir dir;
    const std::string folder = dir.file("unidic-mecab");
    if (!c.links.empty() || !c.empty.empty()) velra_test::linkMecabDictionary(folder, c.links);
    for (const auto& file : c.empty) velra_test::writeFile(std::filesystem::path(folder) / file, "");
    // Set up before the tokenizer, because the log line is written while the tokenizer is being
    // constructed.
    tinylog::Capture capture;
    const MeCabTokenizer tokenizer(plain(folder), nullptr);
    EXPECT_FALSE(tokenizer.ok()) << c.name;
    // rfind from position 0 can only match at the very start, so this tests for a prefix.
    EXPECT_EQ(tokenizer.error().rfind("MeCab tagger creation failed: ", 0), 0u) << tokenizer.error();
    // MeCab's own message, or "unknown" when it gives none.
    const std::string prefix = "MeCab tagger creation failed: ";
    EXPECT_NE(tokenizer.error().find_first_not_of(' ', prefix.size()), tokenizer.error().find(" (dicdir: "))
        << tokenizer.error();
    EXPECT_NE(tokenizer.error().find(" (dicdir: " + folder + ")"), std::string::npos) << tokenizer.error();
    // A failure logs exactly one line. The check is fatal so that the index on the next line is
    // valid.
    ASSERT_EQ(capture.lines().size(), 1u) << c.name;
    EXPECT_EQ(capture.lines()[0].text, "MeCabTokenizer: " + tokenizer.error() + "\n");
    EXPECT_TRUE(tokenizer.tokenize("東京都").empty()) << c.name;
  }
}

}  // namespace

namespace {

TEST(MeCabTokenizer, TheModelIsLoadedAgainWhenItsFilesAreReplaced) {
  MecabFolder folder;
  // Stays alive through the whole test: it has to go on working with the model it loaded, whatever
  // happens to the files.
  const MeCabTokenizer first(plain(folder.path), nullptr);
  ASSERT_TRUE(first.ok());
  // Another file renamed over sys.dic: the next tokenizer loads it (and
  // fails on it), while the one made before keeps its model.
  velra_test::writeFile(folder.dir.path() / "empty.dic", "");
  // The rename replaces the link itself and not the file it points to, so the installed dictionary
  // stays as it is. The empty file was written in the same temporary folder because a rename
  // cannot cross file systems.
  std::filesystem::rename(folder.dir.path() / "empty.dic", folder.path + "/sys.dic");
  const MeCabTokenizer second(plain(folder.path), nullptr);
  // A model looked up by its path alone would be reused here and pass as ok; the failure shows
  // that the replaced file was noticed.
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(first.words("猫が好き"), (std::vector<std::string>{"猫", "が", "好き"}));
  std::filesystem::remove(folder.path + "/sys.dic");
  // create_symlink fails on a name that exists, so the empty file has to be removed first.
  std::filesystem::create_symlink(std::string(velra_test::kUniDicMecabDir) + "/sys.dic", folder.path + "/sys.dic");
  // With the link back a new tokenizer loads, so the failed attempt has left nothing behind that
  // blocks this folder.
  EXPECT_TRUE(MeCabTokenizer(plain(folder.path), nullptr).ok());
}

}  // namespace

/*
 * Checks the conversion of kana to Hepburn romaji, first as a whole and then stage by stage. Kana
 * pairs are spelled first, っ then doubles the consonant after it, and vowels and ー join into
 * macrons last, so まっちゃ goes through maっcha to matcha. The other tests cover what surrounds the
 * result: errors, the debug line, the metrics sites and the number of allocations. For that last
 * count the global operator new and delete are replaced, which holds for the whole test program.
 */
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "metrics/metrics.h"
#include "razudud/kana/kiriji.h"
#include "razudud/kana/romaji.h"
#include "razudud/unicode/unicode_convert.h"
#include "support/edict_words.h"
#include "support/timed_calls.h"
#include "support/unidic_lexicon.h"
#include "tinylog/tinylog.h"

namespace K = KanaProc;

namespace {

struct Case {
  const char* kana;
  const char* romaji;
};

void expectAll(Case const* begin, Case const* end) {
  for (auto c = begin; c != end; ++c) EXPECT_EQ(K::toRomaji(std::string(c->kana), K::Hepburn), c->romaji) << c->kana;
}

TEST(ToRomaji, EdgeCases) {
  // Vowels join from the left, two at a time: おうう is spelled ouu and becomes ōu, あああ becomes āa. っ
  // copies the letter after it, so あっあ turns into aaa and ends as āa too, while at the end or
  // before a punctuation mark it vanishes. Text in Latin letters comes back as it is: aa stays aa,
  // although addChouonHepburn alone would make it ā.
  const Case cases[] = {
      {"", ""},
      {"かな", "kana"},
      {"カタカナ", "katakana"},
      {"ワタシハ", "watashiha"},
      {"きょう", "kyō"},
      {"とうきょう", "tōkyō"},
      {"おかあさん", "okāsan"},
      {"おねえさん", "onēsan"},
      {"すうがく", "sūgaku"},
      {"せんせい", "sensei"},
      {"コーヒー", "kōhī"},
      {"こんや", "kon'ya"},
      {"きんえん", "kin'en"},
      {"ンあ", "n'a"},
      {"ンや", "n'ya"},
      {"しんぶん", "shinbun"},
      {"ほん", "hon"},
      {"きって", "kitte"},
      {"まっちゃ", "matcha"},
      {"ざっし", "zasshi"},
      {"っか", "kka"},
      {"ッター", "ttā"},
      {"あっ", "a"},
      {"あっ。", "a。"},
      {"ああ", "ā"},
      {"あっあ", "āa"},
      {"おうう", "ōu"},
      {"日本語のテキスト", "日本語notekisuto"},
      {"abc", "abc"},
      {"aa", "aa"},
      {"ファイル", "fuairu"},
      {"ヴァイオリン", "vaiorin"},
      {"ヴ", "vu"},  // ヴ and ゔ alone and ゔ with a small vowel now have their rows
      {"ゐ", "ゐ"},
      {"ぢゃ", "ja"},
      {"ゃ", "ya"},
      {"じぇ", "je"},
      {"しぁ", "sha"},
      {"ツァ", "tsa"},
      {"ー", "ー"},
      {"ンー", "nー"},
      // Departures the rules make on purpose.
      {"おにいさん", "onīsan"},
      {"おおきい", "ōkī"},
      {"おもう", "omō"},
      {"ん", "n"},
      {"さんぽ", "sanpo"},
      {"あんまり", "anmari"},
      {"あっ、そう", "a、sō"},
      {"ゔ", "vu"},
      {"ゎヮヵヶ", "ゎヮヵヶ"},
      {"ゝゞヽヾ", "ゝゞヽヾ"},
      {"ア・イ", "a・i"},
      {"あああ", "āa"},
      {"んん", "nn"},
      {"んお", "n'o"},
      {"ンオ", "n'o"},
      {"んゆ", "n'yu"},
      {"ンユ", "n'yu"},
      {"っっか", "kka"},
      {"ちぇ", "che"},
      {"チェ", "che"},
      {"ティ", "tei"},
      {"デュ", "deyu"},
      {"ヴョ", "vyo"},
      {"ゔぁ", "va"},
      {"きゃっ", "kya"},
      {"え? えっ!", "e? e!"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

// Real words and phrases, with the romaji these rules give.
TEST(ToRomaji, RealWords) {
  // The text is not split into words, so vowels join across word borders and scripts: the はア of
  // 私はアンナです gives hā. For the same reason the particles は and を are spelled ha and wo. ei stays
  // open, as in sensei, while ou and oo both become ō.
  const Case cases[] = {
      {"ありがとう", "arigatō"},
      {"こんにちは", "konnichiha"},
      {"さようなら", "sayōnara"},
      {"がっこう", "gakkō"},
      {"しゃしん", "shashin"},
      {"じてんしゃ", "jitensha"},
      {"ちゅうごく", "chūgoku"},
      {"ひゃく", "hyaku"},
      {"りょこう", "ryokō"},
      {"びょういん", "byōin"},
      {"ぎゅうにゅう", "gyūnyū"},
      {"ぴょんぴょん", "pyonpyon"},
      {"みゃく", "myaku"},
      {"にゅうがく", "nyūgaku"},
      {"きっぷ", "kippu"},
      {"いっしょ", "issho"},
      {"ちょっと", "chotto"},
      {"はっぴゃく", "happyaku"},
      {"ぶっきょう", "bukkyō"},
      {"みっつ", "mittsu"},
      {"ろっぽんぎ", "roppongi"},
      {"ほっかいどう", "hokkaidō"},
      {"しんじゅく", "shinjuku"},
      {"おおさか", "ōsaka"},
      {"きょうと", "kyōto"},
      {"ふじさん", "fujisan"},
      {"ぜんいん", "zen'in"},
      {"げんいん", "gen'in"},
      {"たんい", "tan'i"},
      {"きんようび", "kin'yōbi"},
      {"ほんや", "hon'ya"},
      {"でんわ", "denwa"},
      {"せんぱい", "senpai"},
      {"がくせい", "gakusei"},
      {"えいご", "eigo"},
      {"けいたい", "keitai"},
      {"とけい", "tokei"},
      {"ゆうびんきょく", "yūbinkyoku"},
      {"じゅぎょう", "jugyō"},
      {"しょうがつ", "shōgatsu"},
      {"ちず", "chizu"},
      {"はなぢ", "hanaji"},
      {"つづく", "tsuzuku"},
      {"ふつう", "futsū"},
      {"すし", "sushi"},
      {"わたしをみて", "watashiwomite"},
      {"おちゃ", "ocha"},
      {"べんきょう", "benkyō"},
      {"ゆっくり", "yukkuri"},
      {"にっぽん", "nippon"},
      {"ざんねん", "zannen"},
      {"ぎんこう", "ginkō"},
      {"じゅうしょ", "jūsho"},
      {"きゅうしゅう", "kyūshū"},
      {"テレビ", "terebi"},
      {"パソコン", "pasokon"},
      {"ラーメン", "rāmen"},
      {"スーパー", "sūpā"},
      {"ビール", "bīru"},
      {"ケーキ", "kēki"},
      {"ノート", "nōto"},
      {"チョコレート", "chokorēto"},
      {"シャツ", "shatsu"},
      {"ジュース", "jūsu"},
      {"キャンプ", "kyanpu"},
      {"ニュース", "nyūsu"},
      {"コンピューター", "konpyūtā"},
      {"ベッド", "beddo"},
      {"カップ", "kappu"},
      {"サッカー", "sakkā"},
      {"マッチ", "matchi"},
      {"ヴェネツィア", "venetsuia"},
      {"シェフ", "shefu"},
      {"ジェット", "jetto"},
      {"チェック", "chekku"},
      {"ヨーロッパ", "yōroppa"},
      {"トウキョウ", "tōkyō"},
      {"メール", "mēru"},
      {"ボールペン", "bōrupen"},
      {"ウイルス", "uirusu"},
      {"東京タワーへ行きます。", "東京tawāhe行kimasu。"},
      {"私はアンナです", "私hānnadesu"},
      {"日本語を勉強しています", "日本語wo勉強shiteimasu"},
      {"ＤＮＡ鑑定", "ＤＮＡ鑑定"},
      {"とうきょう・おおさか", "tōkyō・ōsaka"},
      {"１９９０ねん", "１９９０nen"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

// Real readings that once came out as another word: a long vowel joins two
// morae only, ン keeps its apostrophe before a y-syllable of either script,
// and no kana mark is left in the romaji.
TEST(ToRomaji, VowelRunsAndSyllabicNOfRealReadings) {
  // ゆううつ is spelled yuuutsu; the first two u join and the third stays, which gives yūutsu. In ホウー
  // the ー follows a vowel that is already long and adds nothing. In ズッート there is no consonant for
  // ッ to double, so it drops out and ー lengthens the zu.
  const Case cases[] = {
      {"ごうう", "gōu"},
      {"ゆううつ", "yūutsu"},
      {"おおう", "ōu"},
      {"きもちいい", "kimochīi"},
      {"ホウー", "hō"},
      {"ちゅううん", "chūun"},
      {"おおおかみ", "ōokami"},
      {"パンや", "pan'ya"},
      {"ブンや", "bun'ya"},
      {"ナンキンやき", "nankin'yaki"},
      {"でんげんユニット", "dengen'yunitto"},
      {"ほんヨ", "hon'yo"},
      {"んゃ", "n'ya"},
      {"ンぁ", "n'a"},
      {"ズッート", "zūto"},
      {"ッー", "ー"},
      {"ゆうゆう", "yūyū"},
      {"しぇ", "she"},
      {"ねんぢゅう", "nenjū"},
      {"ゆのみぢゃわん", "yunomijawan"},
  };
  expectAll(std::begin(cases), std::end(cases));
}

TEST(ToRomaji, FormsAgreeAndLogTheUtf8Conversion) {
  EXPECT_EQ(K::toRomaji(std::u32string(U"きょう"), K::Hepburn), U"kyō");
  EXPECT_EQ(K::toRomaji(U"きょう", K::Hepburn), U"kyō");
  // Opened after the two code-point calls, so the three lines counted below come from the UTF-8
  // calls alone.
  tinylog::Capture cap;
  EXPECT_EQ(K::toRomaji(std::string("まっちゃ"), K::Hepburn), "matcha");
  EXPECT_EQ(K::toRomaji(std::string(""), K::Hepburn), "");
  // The two bytes after か begin a three-byte sequence that is never completed. The whole result is
  // then empty, not just the broken part, and the debug line still quotes the raw input.
  EXPECT_EQ(K::toRomaji(std::string("か\xE3\x81"), K::Hepburn), "");
  auto debug = cap.texts(tinylog::debug);
  ASSERT_EQ(debug.size(), 3u);
  EXPECT_EQ(debug[0], "Transliterate to romaji:\n'まっちゃ'\n'matcha'\n");
  EXPECT_EQ(debug[1], "Transliterate to romaji:\n''\n''\n");
  EXPECT_EQ(debug[2], "Transliterate to romaji:\n'か\xE3\x81'\n''\n");
}

TEST(ToRomaji, NoDebugLineWhenDebugIsOff) {
  tinylog::Capture cap(1u << tinylog::info);
  K::toRomaji(std::string("かな"), K::Hepburn);
  EXPECT_TRUE(cap.texts().empty());
}

TEST(ToRomaji, OnlyHepburn) {
  tinylog::Capture cap;
  // The cast number shows that the check refuses whatever is not Hepburn, beyond the named types.
  // All three forms of the call have to refuse it.
  for (K::RomanizationType t : {K::Kunrei, K::Nihon, K::Waapuro, static_cast<K::RomanizationType>(7)}) {
    try {
      K::toRomaji(std::string("かな"), t);
      ADD_FAILURE() << "no exception";
    } catch (std::invalid_argument const& e) {
      EXPECT_STREQ(e.what(), "Only Hepburn romanization is supported");
    }
    EXPECT_THROW(K::toRomaji(std::u32string(U"かな"), t), std::invalid_argument);
    EXPECT_THROW(K::toRomaji(U"かな", t), std::invalid_argument);
  }
  // The refusal comes before the debug line is written, so a failed call leaves no trace in the
  // log.
  EXPECT_TRUE(cap.texts().empty());
}

TEST(ToRomaji, NullPointerIsALogicError) {
  // The typed variable selects the pointer form, which must throw instead of reading through the
  // null.
  char32_t const* none = nullptr;
  EXPECT_THROW(K::toRomaji(none, K::Hepburn), std::logic_error);
}

TEST(ToRomaji, EachFormRecordsOnItsOwnSite) {
  // Calls made by earlier tests would be counted too without this reset.
  Velra::Metrics::reset();
  K::toRomaji(std::string("か"), K::Hepburn);
  // the UTF-8 form and the code-point form it calls
  EXPECT_EQ(velra_test::timedSites("toRomaji"), 2);
  EXPECT_EQ(velra_test::timedCalls("toRomaji"), 2u);
}

TEST(ToRomajiStages, HandleYouon) {
  struct Y {
    const char32_t* in;
    const char32_t* out;
  };
  // A pair is replaced only when both kana are of one script, so ンや stays here, and later steps
  // still make n'ya of it. The う of しょう stays as well, because vowels are joined only once the
  // remaining kana are spelled.
  const Y cases[] = {
      {U"", U""},         {U"きゃ", U"kya"},      {U"きゃきゅ", U"kyakyu"}, {U"ンヤ", U"n'ya"},
      {U"ンや", U"ンや"}, {U"ゔぁ", U"va"},       {U"ヴァ", U"va"},         {U"しょう", U"shoう"},
      {U"aきゃb", U"akyab"}, {U"ゃ", U"ゃ"},
  };
  for (auto const& c : cases) EXPECT_EQ(K::handleYouonRomaji(c.in), c.out);
}

TEST(ToRomajiStages, Sokuon) {
  struct S {
    const char32_t* in;
    const char32_t* out;
  };
  // Before ch the added letter is t, as in matcha; otherwise the next consonant is repeated, Latin
  // or Cyrillic. A run of っ counts once, so っっka gives kka. With no letter to double, as at the
  // end or before 。 or ー, the mark is dropped. A kana that is not yet spelled lends its consonant,
  // so っち gives tち.
  const S cases[] = {
      {U"", U""},          {U"っka", U"kka"},    {U"っchi", U"tchi"},    {U"aっ", U"a"},
      {U"っ。", U"。"},    {U"っ!", U"!"},       {U"ッtaー", U"ttaー"},  {U"っっka", U"kka"},
      {U"っка", U"кка"},   {U"っса", U"сса"},    {U"ッтэ", U"ттэ"},      {U"っцу", U"ццу"},
      {U"っか", U"kか"},   {U"っち", U"tち"},    {U"っー", U"ー"},     {U"abc", U"abc"},
  };
  for (auto const& c : cases) EXPECT_EQ(K::addSokuonToRomajiKiriji(c.in), c.out) << std::u32string(c.in).size();
}

TEST(ToRomajiStages, ChouonHepburn) {
  struct H {
    const char32_t* in;
    const char32_t* out;
  };
  // ou and oo both close to ō, while ei and uo stay open. A second ー after a long vowel is
  // swallowed, so aーー gives ā, but after n or at the start ー has no vowel to lengthen and stays.
  // Macrons already in the text are kept.
  const H cases[] = {
      {U"", U""},           {U"aa", U"ā"},     {U"ii", U"ī"},       {U"uu", U"ū"},   {U"ee", U"ē"},
      {U"oo", U"ō"},        {U"ou", U"ō"},     {U"ei", U"ei"},      {U"aaa", U"āa"}, {U"ouu", U"ōu"},
      {U"aー", U"ā"},       {U"oー", U"ō"},    {U"nー", U"nー"},    {U"ー", U"ー"},  {U"kōhī", U"kōhī"},
      {U"tookyoo", U"tōkyō"}, {U"ーー", U"ーー"}, {U"aーー", U"ā"}, {U"uo", U"uo"},
  };
  for (auto const& c : cases) EXPECT_EQ(K::addChouonHepburn(c.in), c.out);
}

TEST(ToRomaji, EndsWithVowel) {
  struct E {
    char32_t c;
    bool a, i, u, e, o;
  };
  // At most one flag is true in a row. Latin a counts as ending in a, but the Cyrillic а of the
  // next row only looks the same and does not. っ, ん and ー end in no vowel, which is why
  // addChouonHiragana leaves a colon after っ or ん.
  const E cases[] = {
      {U'か', true, false, false, false, false}, {U'ゃ', true, false, false, false, false},
      {U'a', true, false, false, false, false},  {U'а', false, false, false, false, false},
      {U'っ', false, false, false, false, false}, {U'ッ', false, false, false, false, false},
      {U'ん', false, false, false, false, false}, {U'ょ', false, false, false, false, true},
      {U'ご', false, false, false, false, true},  {U'し', false, true, false, false, false},
      {U'つ', false, false, true, false, false},  {U'ね', false, false, false, true, false},
      {U'ー', false, false, false, false, false}, {U'日', false, false, false, false, false},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(K::isEndsWithA(c.c), c.a) << std::hex << unsigned(c.c);
    EXPECT_EQ(K::isEndsWithI(c.c), c.i) << std::hex << unsigned(c.c);
    EXPECT_EQ(K::isEndsWithU(c.c), c.u) << std::hex << unsigned(c.c);
    EXPECT_EQ(K::isEndsWithE(c.c), c.e) << std::hex << unsigned(c.c);
    EXPECT_EQ(K::isEndsWithO(c.c), c.o) << std::hex << unsigned(c.c);
  }
}

// ヴ and ゔ, alone and with a small vowel, in both scripts as the other
// script's row gives them; ゐ ゑ ヰ ヱ and the iteration marks stay.
TEST(ToRomaji, TheVuRows) {
  // In アクティヴ the ティ has no pair of its own, so te and the small i stand side by side: akuteivu.
  const Case cases[] = {
      {"ヴ", "vu"},          {"ゔ", "vu"},          {"ヴァ", "va"},       {"ゔぁ", "va"},
      {"ヴィ", "vi"},        {"ゔぃ", "vi"},        {"ヴェ", "ve"},       {"ゔぇ", "ve"},
      {"ヴォ", "vo"},        {"ゔぉ", "vo"},        {"ゔゅ", "vyu"},      {"ノヴゴロッド", "novugoroddo"},
      {"アクティヴ", "akuteivu"}, {"ヴァイオリン", "vaiorin"}, {"ゐゑヰヱゝヽ", "ゐゑヰヱゝヽ"},
  };
  for (const Case& c : cases) EXPECT_EQ(K::toRomaji(std::string(c.kana), K::Hepburn), c.romaji) << c.kana;
}

// Every reading of the real word lists (EDICT and UniDic's kana forms): no
// kana that the tables hold survives, ヴ and ゔ included, and what is left of
// the text is its non-kana characters.
TEST(ToRomaji, EveryEdictAndUniDicReadingLeavesOnlyUnconvertibleKana) {
  auto entries = velra_test::edictEntries();
  // Without this floor, a word list that came back empty would leave the loop below nothing to
  // check, and the test would pass.
  ASSERT_GT(entries.size(), 150000u);
  std::vector<std::u32string> readings;
  for (auto const& e : entries) readings.push_back(e.reading);
  for (auto const& r : velra_test::uniDicKanaReadings()) readings.push_back(UnicodeConvert::detail::utf8ToUtf32(r));
  ASSERT_GT(readings.size(), 400000u);
  // Kana that may remain in the romaji. ー is among them because it stays wherever no vowel comes
  // before it.
  const std::u32string keep = U"ゐゑヰヱゎヮヵヶゝゞヽヾ・ー\u3099\u309A\u309B\u309C\u30A0\u30F7\u30F8\u30F9\u30FA\u30FF\u309F\u3040ゕゖ";
  std::size_t left = 0;
  for (auto const& reading : readings) {
    std::u32string r = K::toRomaji(reading, K::Hepburn);
    for (char32_t c : r) {
      // U+3040 to U+30FF spans the hiragana and katakana blocks, so kanji and marks such as 。,
      // U+3002, are not looked at.
      bool kana = c >= 0x3040 && c <= 0x30FF;
      if (kana && keep.find(c) == keep.npos) {
        // left goes up for each failing reading, but only the first five are printed. The break
        // makes a reading count once, however many kana remain in it.
        if (left++ < 5) ADD_FAILURE() << "kana left in the romaji of " << UnicodeConvert::detail::utf32ToUtf8(reading);
        break;
      }
    }
  }
  EXPECT_EQ(left, 0u);
}


// Allocations counted while `counting` is set, through the global operator new.
thread_local bool counting = false;
// Both variables are per thread, so work on another thread cannot disturb a count. They stand
// above operator new because it reads them.
thread_local int allocations = 0;

}  // namespace

// The replacements pair malloc with free themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // The array form of new calls this one by default, so arrays are counted as well.
  if (counting) ++allocations;
  // malloc(0) may return null, which would look like a failure here, so an empty request asks for
  // one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may pick this sized form for a delete. It too has to end in free, since the memory
// came from malloc.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Keeps a result alive to the end of the statement, as a caller would.
template <typename T>
void keep(T const& value) {
  // A volatile write has to be carried out, so the result counts as used and cannot be optimised
  // away.
  volatile auto size = value.size();
  (void)size;
}

template <typename F>
int allocationsOf(F&& call) {
  call();  // the thread's working strings grow on the first call
  // Set to zero only now, so the growth during the first call is left out. Nothing but the call
  // stands between the two switches of counting, which keeps the test's own allocations out of the
  // number.
  allocations = 0;
  counting = true;
  call();
  counting = false;
  return allocations;
}

// A short conversion allocates at most its result: the working strings are
// the thread's own and the UTF-8 forms write straight into the result.
TEST(ToRomaji, AShortCallAllocatesAtMostItsResult) {
  // Built outside the lambdas, so that making the arguments does not count against the limit.
  std::string const kana = "たべる", romaji = "taberu", kiriji = "табэру";
  std::u32string const kana32 = U"たべる";
  struct Case {
    const char* name;
    std::function<void()> call;
    // An upper bound and not an exact count, since a short string can fit inside the string object
    // and then needs no allocation.
    int most;
  };
  const Case cases[] = {
      {"toRomaji UTF-8", [&] { keep(K::toRomaji(kana, K::Hepburn)); }, 1},
      {"toRomaji code points", [&] { keep(K::toRomaji(kana32, K::Hepburn)); }, 1},
      {"fromRomaji", [&] { keep(K::fromRomaji(romaji, K::Hiragana)); }, 1},
      {"toKiriji", [&] { keep(K::toKiriji(kana)); }, 1},
      {"fromKiriji", [&] { keep(K::fromKiriji(kiriji, K::Katakana)); }, 1},
  };
  for (auto const& c : cases) EXPECT_LE(allocationsOf(c.call), c.most) << c.name;
}

// What a host calls records on its own sites only: the stages, the UTF
// conversions and the class tests that a conversion runs through open none.
TEST(ToRomaji, InnerStagesOpenNoSites) {
  struct Case {
    const char* name;
    std::function<void()> call;
    // Expected calls for each site name. The UTF-8 and pointer forms of toRomaji show 2 because
    // each runs another form that records too.
    std::map<std::string, std::uint64_t> calls;
  };
  const Case cases[] = {
      {"toRomaji UTF-8", [] { K::toRomaji(std::string("きって"), K::Hepburn); }, {{"toRomaji", 2}}},
      {"toRomaji code points", [] { K::toRomaji(std::u32string(U"まっちゃ"), K::Hepburn); }, {{"toRomaji", 1}}},
      {"toRomaji pointer", [] { K::toRomaji(U"ざっし", K::Hepburn); }, {{"toRomaji", 2}}},
      {"addSokuonToRomajiKiriji", [] { K::addSokuonToRomajiKiriji(U"っか"); }, {{"addSokuonToRomajiKiriji", 1}}},
      {"isEndsWithO", [] { K::isEndsWithO(U'こ'); }, {{"isEndsWithO", 1}}},
      {"fromRomaji", [] { K::fromRomaji(std::string("ōkii"), K::Hiragana); }, {{"fromRomaji", 1}}},
      {"toKiriji", [] { K::toKiriji(std::string("きって")); }, {{"toKiriji", 1}}},
      {"fromKiriji", [] { K::fromKiriji(std::string("о:ки:"), K::Hiragana); }, {{"fromKiriji", 1}}},
  };
  for (auto const& c : cases) {
    Velra::Metrics::reset();
    c.call();
    std::map<std::string, std::uint64_t> seen;
    // Rows are added up by name, as the forms of toRomaji are separate sites under one name. The
    // += creates a key even for a row with zero calls, so the comparison relies on snapshot
    // returning no such row after a reset.
    for (auto const& row : Velra::Metrics::snapshot()) seen[row.site->name] += row.calls;
    // Comparing the whole map also catches a stage that opens a site of its own, not just a wrong
    // count.
    EXPECT_EQ(seen, c.calls) << c.name;
  }
}

}  // namespace

/*
 * Spells out kana and their romaji as constexpr lists and builds lookup tables for both directions
 * from them. The forward tables are namespace-scope constants, with the separate vu lists merged
 * in. The reverse maps are built on the first call of romajiToKana, straight from the lists, so
 * they do not depend on the forward tables being ready. A row added to a syllable, vowel or youon
 * list therefore goes into both directions, while the small kana and the separate vu lists reach
 * only kana to romaji.
 */
#include "razudud/kana/romaji_tables.h"


namespace KanaProc {

namespace {

// Each list is in grid order; the regular syllable of a shared romaji comes
// first, so the reverse lookup keeps it (じゃ before ぢゃ: ぢゃ is ja, never
// jiya, which reads back as じや).
constexpr KanaEntry kHiraganaSyllables[] = {
    {U'か', U"ka"}, {U'き', U"ki"}, {U'く', U"ku"}, {U'け', U"ke"}, {U'こ', U"ko"},
    {U'さ', U"sa"}, {U'し', U"shi"}, {U'す', U"su"}, {U'せ', U"se"}, {U'そ', U"so"},
    {U'た', U"ta"}, {U'ち', U"chi"}, {U'つ', U"tsu"}, {U'て', U"te"}, {U'と', U"to"},
    {U'な', U"na"}, {U'に', U"ni"}, {U'ぬ', U"nu"}, {U'ね', U"ne"}, {U'の', U"no"},
    {U'は', U"ha"}, {U'ひ', U"hi"}, {U'ふ', U"fu"}, {U'へ', U"he"}, {U'ほ', U"ho"},
    {U'ま', U"ma"}, {U'み', U"mi"}, {U'む', U"mu"}, {U'め', U"me"}, {U'も', U"mo"},
    {U'や', U"ya"}, {U'ゆ', U"yu"}, {U'よ', U"yo"},
    {U'ら', U"ra"}, {U'り', U"ri"}, {U'る', U"ru"}, {U'れ', U"re"}, {U'ろ', U"ro"},
    {U'わ', U"wa"}, {U'を', U"wo"},
    {U'が', U"ga"}, {U'ぎ', U"gi"}, {U'ぐ', U"gu"}, {U'げ', U"ge"}, {U'ご', U"go"},
    {U'ざ', U"za"}, {U'じ', U"ji"}, {U'ず', U"zu"}, {U'ぜ', U"ze"}, {U'ぞ', U"zo"},
    {U'だ', U"da"}, {U'ぢ', U"ji"}, {U'づ', U"zu"}, {U'で', U"de"}, {U'ど', U"do"},
    {U'ば', U"ba"}, {U'び', U"bi"}, {U'ぶ', U"bu"}, {U'べ', U"be"}, {U'ぼ', U"bo"},
    {U'ぱ', U"pa"}, {U'ぴ', U"pi"}, {U'ぷ', U"pu"}, {U'ぺ', U"pe"}, {U'ぽ', U"po"},
};

// Order matters as in the hiragana list: ジ stands before ヂ and ズ before ヅ, so ji and zu read back
// as ジ and ズ. No romaji here is longer than three characters, the room kMostPerChar in
// to_romaji.cpp allows for each input character.
constexpr KanaEntry kKatakanaSyllables[] = {
    {U'カ', U"ka"}, {U'キ', U"ki"}, {U'ク', U"ku"}, {U'ケ', U"ke"}, {U'コ', U"ko"},
    {U'サ', U"sa"}, {U'シ', U"shi"}, {U'ス', U"su"}, {U'セ', U"se"}, {U'ソ', U"so"},
    {U'タ', U"ta"}, {U'チ', U"chi"}, {U'ツ', U"tsu"}, {U'テ', U"te"}, {U'ト', U"to"},
    {U'ナ', U"na"}, {U'ニ', U"ni"}, {U'ヌ', U"nu"}, {U'ネ', U"ne"}, {U'ノ', U"no"},
    {U'ハ', U"ha"}, {U'ヒ', U"hi"}, {U'フ', U"fu"}, {U'ヘ', U"he"}, {U'ホ', U"ho"},
    {U'マ', U"ma"}, {U'ミ', U"mi"}, {U'ム', U"mu"}, {U'メ', U"me"}, {U'モ', U"mo"},
    {U'ヤ', U"ya"}, {U'ユ', U"yu"}, {U'ヨ', U"yo"},
    {U'ラ', U"ra"}, {U'リ', U"ri"}, {U'ル', U"ru"}, {U'レ', U"re"}, {U'ロ', U"ro"},
    {U'ワ', U"wa"}, {U'ヲ', U"wo"},
    {U'ガ', U"ga"}, {U'ギ', U"gi"}, {U'グ', U"gu"}, {U'ゲ', U"ge"}, {U'ゴ', U"go"},
    {U'ザ', U"za"}, {U'ジ', U"ji"}, {U'ズ', U"zu"}, {U'ゼ', U"ze"}, {U'ゾ', U"zo"},
    {U'ダ', U"da"}, {U'ヂ', U"ji"}, {U'ヅ', U"zu"}, {U'デ', U"de"}, {U'ド', U"do"},
    {U'バ', U"ba"}, {U'ビ', U"bi"}, {U'ブ', U"bu"}, {U'ベ', U"be"}, {U'ボ', U"bo"},
    {U'パ', U"pa"}, {U'ピ', U"pi"}, {U'プ', U"pu"}, {U'ペ', U"pe"}, {U'ポ', U"po"},
};

// ん sits here and not among the syllables because n is a prefix of na: a shortest-first scan such
// as appendByValue would stop at n in a joined table and never reach な.
constexpr KanaEntry kHiraganaVowels[] = {
    {U'あ', U"a"}, {U'い', U"i"}, {U'う', U"u"}, {U'え', U"e"}, {U'お', U"o"}, {U'ん', U"n"},
};

constexpr KanaEntry kKatakanaVowels[] = {
    {U'ア', U"a"}, {U'イ', U"i"}, {U'ウ', U"u"}, {U'エ', U"e"}, {U'オ', U"o"}, {U'ン', U"n"},
};

// These share their romaji with full-size kana, so they are not given to romajiToKana. A small
// kana is read from here only when no pair took it: かゃ has no youon row and becomes ka and ya.
constexpr KanaEntry kHiraganaSmall[] = {
    {U'ぁ', U"a"}, {U'ぃ', U"i"}, {U'ぅ', U"u"}, {U'ぇ', U"e"}, {U'ぉ', U"o"},
    {U'ゃ', U"ya"}, {U'ゅ', U"yu"}, {U'ょ', U"yo"},
};

constexpr KanaEntry kKatakanaSmall[] = {
    {U'ァ', U"a"}, {U'ィ', U"i"}, {U'ゥ', U"u"}, {U'ェ', U"e"}, {U'ォ', U"o"},
    {U'ャ', U"ya"}, {U'ュ', U"yu"}, {U'ョ', U"yo"},
};

// A pair replaces both of its kana, so ちゃ is cha and not chiya. The ん rows carry the apostrophe
// because nya is already the romaji of にゃ. しぁ and ちぁ come after しゃ and ちゃ, whose romaji they
// share.
constexpr YouonEntry kHiraganaYouon[] = {
    {U'き', U'ゃ', U"kya"}, {U'き', U'ゅ', U"kyu"}, {U'き', U'ょ', U"kyo"},
    {U'し', U'ゃ', U"sha"}, {U'し', U'ゅ', U"shu"}, {U'し', U'ょ', U"sho"}, {U'し', U'ぇ', U"she"}, {U'し', U'ぁ', U"sha"},
    {U'ち', U'ゃ', U"cha"}, {U'ち', U'ゅ', U"chu"}, {U'ち', U'ょ', U"cho"}, {U'ち', U'ぇ', U"che"}, {U'ち', U'ぁ', U"cha"},
    {U'に', U'ゃ', U"nya"}, {U'に', U'ゅ', U"nyu"}, {U'に', U'ょ', U"nyo"},
    {U'ひ', U'ゃ', U"hya"}, {U'ひ', U'ゅ', U"hyu"}, {U'ひ', U'ょ', U"hyo"},
    {U'み', U'ゃ', U"mya"}, {U'み', U'ゅ', U"myu"}, {U'み', U'ょ', U"myo"},
    {U'り', U'ゃ', U"rya"}, {U'り', U'ゅ', U"ryu"}, {U'り', U'ょ', U"ryo"},
    {U'ぎ', U'ゃ', U"gya"}, {U'ぎ', U'ゅ', U"gyu"}, {U'ぎ', U'ょ', U"gyo"},
    {U'び', U'ゃ', U"bya"}, {U'び', U'ゅ', U"byu"}, {U'び', U'ょ', U"byo"},
    {U'ぴ', U'ゃ', U"pya"}, {U'ぴ', U'ゅ', U"pyu"}, {U'ぴ', U'ょ', U"pyo"},
    {U'じ', U'ゃ', U"ja"}, {U'じ', U'ゅ', U"ju"}, {U'じ', U'ょ', U"jo"}, {U'じ', U'ぇ', U"je"},
    {U'ぢ', U'ゃ', U"ja"}, {U'ぢ', U'ゅ', U"ju"}, {U'ぢ', U'ょ', U"jo"},
    {U'つ', U'ぁ', U"tsa"},
    {U'ん', U'や', U"n'ya"}, {U'ん', U'ゆ', U"n'yu"}, {U'ん', U'よ', U"n'yo"},
};

// Has rows the hiragana list lacks, such as キェ and ツェ: キェ is kye, while きぇ falls through to single
// kana and gives kie. The ヴ rows are in this list itself, so they are also passed to
// makeKanaToText.
constexpr YouonEntry kKatakanaYouon[] = {
    {U'キ', U'ャ', U"kya"}, {U'キ', U'ュ', U"kyu"}, {U'キ', U'ョ', U"kyo"}, {U'キ', U'ェ', U"kye"},
    {U'シ', U'ャ', U"sha"}, {U'シ', U'ュ', U"shu"}, {U'シ', U'ョ', U"sho"}, {U'シ', U'ェ', U"she"}, {U'シ', U'ァ', U"sha"},
    {U'チ', U'ャ', U"cha"}, {U'チ', U'ュ', U"chu"}, {U'チ', U'ョ', U"cho"}, {U'チ', U'ェ', U"che"}, {U'チ', U'ァ', U"cha"},
    {U'ニ', U'ャ', U"nya"}, {U'ニ', U'ュ', U"nyu"}, {U'ニ', U'ョ', U"nyo"},
    {U'ヒ', U'ャ', U"hya"}, {U'ヒ', U'ュ', U"hyu"}, {U'ヒ', U'ョ', U"hyo"},
    {U'ミ', U'ャ', U"mya"}, {U'ミ', U'ュ', U"myu"}, {U'ミ', U'ョ', U"myo"},
    {U'リ', U'ャ', U"rya"}, {U'リ', U'ュ', U"ryu"}, {U'リ', U'ョ', U"ryo"},
    {U'ギ', U'ャ', U"gya"}, {U'ギ', U'ュ', U"gyu"}, {U'ギ', U'ョ', U"gyo"}, {U'ギ', U'ェ', U"gye"},
    {U'ビ', U'ャ', U"bya"}, {U'ビ', U'ュ', U"byu"}, {U'ビ', U'ョ', U"byo"}, {U'ビ', U'ェ', U"bye"},
    {U'ピ', U'ャ', U"pya"}, {U'ピ', U'ュ', U"pyu"}, {U'ピ', U'ョ', U"pyo"}, {U'ピ', U'ェ', U"pye"},
    {U'ジ', U'ャ', U"ja"}, {U'ジ', U'ュ', U"ju"}, {U'ジ', U'ョ', U"jo"}, {U'ジ', U'ェ', U"je"},
    {U'ヂ', U'ャ', U"ja"}, {U'ヂ', U'ュ', U"ju"}, {U'ヂ', U'ョ', U"jo"},
    {U'ツ', U'ェ', U"tse"}, {U'ツ', U'ァ', U"tsa"},
    {U'ン', U'ヤ', U"n'ya"}, {U'ン', U'ユ', U"n'yu"}, {U'ン', U'ヨ', U"n'yo"},
    {U'ヴ', U'ァ', U"va"}, {U'ヴ', U'ィ', U"vi"}, {U'ヴ', U'ェ', U"ve"}, {U'ヴ', U'ォ', U"vo"}, {U'ヴ', U'ャ', U"vya"}, {U'ヴ', U'ュ', U"vyu"}, {U'ヴ', U'ョ', U"vyo"},
};

// ゔ and ヴ: vu alone, and the hiragana pairs as the katakana ones are.
// They serve only kana to romaji; typed v stays as the reverse maps read it.
constexpr KanaEntry kHiraganaVu[] = {{U'ゔ', U"vu"}};
constexpr KanaEntry kKatakanaVu[] = {{U'ヴ', U"vu"}};
// Kept out of kHiraganaYouon because that list also feeds the reverse maps.
constexpr YouonEntry kHiraganaVuPairs[] = {
    {U'ゔ', U'ぁ', U"va"}, {U'ゔ', U'ぃ', U"vi"}, {U'ゔ', U'ぇ', U"ve"}, {U'ゔ', U'ぉ', U"vo"}, {U'ゔ', U'ゃ', U"vya"}, {U'ゔ', U'ゅ', U"vyu"}, {U'ゔ', U'ょ', U"vyo"},
};

}  // namespace

const KanaTable hiraganaRomajiTable = mergeKanaTables(makeKanaTable(kHiraganaSyllables), makeKanaTable(kHiraganaVu));
const KanaTable katakanaRomajiTable = mergeKanaTables(makeKanaTable(kKatakanaSyllables), makeKanaTable(kKatakanaVu));
const KanaTable hiraganaVowelRomajiTable = makeKanaTable(kHiraganaVowels);
const KanaTable katakanaVowelRomajiTable = makeKanaTable(kKatakanaVowels);
const KanaTable hiraganaSmallRomajiTable = makeKanaTable(kHiraganaSmall);
const KanaTable katakanaSmallRomajiTable = makeKanaTable(kKatakanaSmall);
// RomajiIndex numbers the pairs of both scripts in a std::uint8_t, with 0 meaning no pair, so the
// two youon tables together may hold at most 255; they now hold 52 + 57 = 109.
const YouonTable hiraganaYouonRomajiTable =
    mergeYouonTables(makeYouonTable(kHiraganaYouon), makeYouonTable(kHiraganaVuPairs));
const YouonTable katakanaYouonRomajiTable = makeYouonTable(kKatakanaYouon);

namespace {

// "hu", the Nihon and Kunrei spelling of ふ, is typed often enough that
// reading it as h (a small tsu) and u would lose the syllable.
KanaToText withHu(KanaToText maps, char32_t fu) {
  // No list has hu as a romaji, so this adds a second spelling beside fu. ふ itself is still
  // written fu.
  maps.syllables.emplace(U"hu", std::u32string(1, fu));
  return maps;
}

}  // namespace

KanaToText const& romajiToKana(bool katakana) {
  // Both scripts' maps are built on the first call, whichever is asked for, and the returned
  // reference stays valid until static destruction at exit.
  static const KanaToText hiraganaMaps =
      withHu(makeKanaToText(kHiraganaSyllables, kHiraganaYouon, kHiraganaVowels), U'ふ');
  static const KanaToText katakanaMaps =
      withHu(makeKanaToText(kKatakanaSyllables, kKatakanaYouon, kKatakanaVowels), U'フ');
  return katakana ? katakanaMaps : hiraganaMaps;
}

}  // namespace KanaProc

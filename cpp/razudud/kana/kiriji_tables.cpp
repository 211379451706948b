/*
 * Holds the kana to Cyrillic values as constant lists and builds the lookups for both directions
 * from them. The forward tables are globals keyed by kana and filled during static initialization;
 * the reverse maps are made inside kirijiToKana on its first call. The order of rows matters only
 * in reverse, where the first kana with a given value is kept. A row added to a syllable, vowel or
 * youon list therefore changes both directions, while the small kana and the separate ゔ and ヴ
 * lists feed the forward one alone.
 */
#include "razudud/kana/kiriji_tables.h"

namespace KanaProc {

namespace {

// Polivanov values; the e-column is э (U+044D) throughout. Where two kana
// share a value the regular syllable comes first, so the reverse lookup
// keeps it (じ, not ぢ; お, not を).
constexpr KanaEntry kHiraganaSyllables[] = {
    {U'か', U"ка"}, {U'き', U"ки"}, {U'く', U"ку"}, {U'け', U"кэ"}, {U'こ', U"ко"},
    {U'さ', U"са"}, {U'し', U"си"}, {U'す', U"су"}, {U'せ', U"сэ"}, {U'そ', U"со"},
    {U'た', U"та"}, {U'ち', U"ти"}, {U'つ', U"цу"}, {U'て', U"тэ"}, {U'と', U"то"},
    {U'な', U"на"}, {U'に', U"ни"}, {U'ぬ', U"ну"}, {U'ね', U"нэ"}, {U'の', U"но"},
    {U'は', U"ха"}, {U'ひ', U"хи"}, {U'ふ', U"фу"}, {U'へ', U"хэ"}, {U'ほ', U"хо"},
    {U'ま', U"ма"}, {U'み', U"ми"}, {U'む', U"му"}, {U'め', U"мэ"}, {U'も', U"мо"},
    {U'ら', U"ра"}, {U'り', U"ри"}, {U'る', U"ру"}, {U'れ', U"рэ"}, {U'ろ', U"ро"},
    {U'が', U"га"}, {U'ぎ', U"ги"}, {U'ぐ', U"гу"}, {U'げ', U"гэ"}, {U'ご', U"го"},
    {U'ざ', U"дза"}, {U'じ', U"дзи"}, {U'ず', U"дзу"}, {U'ぜ', U"дзэ"}, {U'ぞ', U"дзо"},
    {U'だ', U"да"}, {U'ぢ', U"дзи"}, {U'づ', U"дзу"}, {U'で', U"дэ"}, {U'ど', U"до"},
    {U'ば', U"ба"}, {U'び', U"би"}, {U'ぶ', U"бу"}, {U'べ', U"бэ"}, {U'ぼ', U"бо"},
    {U'ぱ', U"па"}, {U'ぴ', U"пи"}, {U'ぷ', U"пу"}, {U'ぺ', U"пэ"}, {U'ぽ', U"по"},
    {U'わ', U"ва"},
};

// ジ and ズ must stay ahead of ヂ and ヅ, so that дзи and дзу read back as the former. Values here
// have two or three letters, the only lengths that the reverse conversion tries; a longer one
// would also need a larger kLongestValue there.
constexpr KanaEntry kKatakanaSyllables[] = {
    {U'カ', U"ка"}, {U'キ', U"ки"}, {U'ク', U"ку"}, {U'ケ', U"кэ"}, {U'コ', U"ко"},
    {U'サ', U"са"}, {U'シ', U"си"}, {U'ス', U"су"}, {U'セ', U"сэ"}, {U'ソ', U"со"},
    {U'タ', U"та"}, {U'チ', U"ти"}, {U'ツ', U"цу"}, {U'テ', U"тэ"}, {U'ト', U"то"},
    {U'ナ', U"на"}, {U'ニ', U"ни"}, {U'ヌ', U"ну"}, {U'ネ', U"нэ"}, {U'ノ', U"но"},
    {U'ハ', U"ха"}, {U'ヒ', U"хи"}, {U'フ', U"фу"}, {U'ヘ', U"хэ"}, {U'ホ', U"хо"},
    {U'マ', U"ма"}, {U'ミ', U"ми"}, {U'ム', U"му"}, {U'メ', U"мэ"}, {U'モ', U"мо"},
    {U'ラ', U"ра"}, {U'リ', U"ри"}, {U'ル', U"ру"}, {U'レ', U"рэ"}, {U'ロ', U"ро"},
    {U'ガ', U"га"}, {U'ギ', U"ги"}, {U'グ', U"гу"}, {U'ゲ', U"гэ"}, {U'ゴ', U"го"},
    {U'ザ', U"дза"}, {U'ジ', U"дзи"}, {U'ズ', U"дзу"}, {U'ゼ', U"дзэ"}, {U'ゾ', U"дзо"},
    {U'ダ', U"да"}, {U'ヂ', U"дзи"}, {U'ヅ', U"дзу"}, {U'デ', U"дэ"}, {U'ド', U"до"},
    {U'バ', U"ба"}, {U'ビ', U"би"}, {U'ブ', U"бу"}, {U'ベ', U"бэ"}, {U'ボ', U"бо"},
    {U'パ', U"па"}, {U'ピ', U"пи"}, {U'プ', U"пу"}, {U'ペ', U"пэ"}, {U'ポ', U"по"},
    {U'ワ', U"ва"},
};

// Values of a single letter, which the reverse conversion replaces only after pairs and syllables.
// That is why や, ゆ and よ stand here and not among the syllables: я is shorter than the two letters
// a syllable lookup starts from. を follows お so that о reads back as お.
constexpr KanaEntry kHiraganaVowels[] = {
    {U'あ', U"а"}, {U'い', U"и"}, {U'う', U"у"}, {U'え', U"э"}, {U'お', U"о"},
    {U'や', U"я"}, {U'ゆ', U"ю"}, {U'よ', U"ё"}, {U'を', U"о"}, {U'ん', U"н"},
};

// ヲ comes after オ for the reverse lookup of о. ン is what a н becomes when no syllable has used it
// up.
constexpr KanaEntry kKatakanaVowels[] = {
    {U'ア', U"а"}, {U'イ', U"и"}, {U'ウ', U"у"}, {U'エ', U"э"}, {U'オ', U"о"},
    {U'ヤ', U"я"}, {U'ユ', U"ю"}, {U'ヨ', U"ё"}, {U'ヲ', U"о"}, {U'ン', U"н"},
};

// These repeat values of the full-size vowels (ぁ and あ are both а). The list is not passed to
// makeKanaToText, so a lone а never turns into a small kana.
constexpr KanaEntry kHiraganaSmall[] = {
    {U'ぁ', U"а"}, {U'ぃ', U"и"}, {U'ぅ', U"у"}, {U'ぇ', U"э"}, {U'ぉ', U"о"},
    {U'ゃ', U"я"}, {U'ゅ', U"ю"}, {U'ょ', U"ё"},
};

constexpr KanaEntry kKatakanaSmall[] = {
    {U'ァ', U"а"}, {U'ィ', U"и"}, {U'ゥ', U"у"}, {U'ェ', U"э"}, {U'ォ', U"о"},
    {U'ャ', U"я"}, {U'ュ', U"ю"}, {U'ョ', U"ё"},
};

// The hiragana ゔ rows write ве with е (U+0435), as the system does for ヴェ.
constexpr YouonEntry kHiraganaYouon[] = {
    {U'き', U'ゃ', U"кя"}, {U'き', U'ゅ', U"кю"}, {U'き', U'ょ', U"кё"},
    {U'し', U'ゃ', U"ся"}, {U'し', U'ゅ', U"сю"}, {U'し', U'ょ', U"сё"},
    {U'ち', U'ゃ', U"тя"}, {U'ち', U'ゅ', U"тю"}, {U'ち', U'ょ', U"тё"},
    {U'に', U'ゃ', U"ня"}, {U'に', U'ゅ', U"ню"}, {U'に', U'ょ', U"нё"},
    {U'ひ', U'ゃ', U"хя"}, {U'ひ', U'ゅ', U"хю"}, {U'ひ', U'ょ', U"хё"},
    {U'み', U'ゃ', U"мя"}, {U'み', U'ゅ', U"мю"}, {U'み', U'ょ', U"мё"},
    {U'り', U'ゃ', U"ря"}, {U'り', U'ゅ', U"рю"}, {U'り', U'ょ', U"рё"},
    {U'ぎ', U'ゃ', U"гя"}, {U'ぎ', U'ゅ', U"гю"}, {U'ぎ', U'ょ', U"гё"},
    {U'じ', U'ゃ', U"дзя"}, {U'じ', U'ゅ', U"дзю"}, {U'じ', U'ょ', U"дзё"},
    {U'ぢ', U'ゃ', U"дзя"}, {U'ぢ', U'ゅ', U"дзю"}, {U'ぢ', U'ょ', U"дзё"},
    {U'び', U'ゃ', U"бя"}, {U'び', U'ゅ', U"бю"}, {U'び', U'ょ', U"бё"},
    {U'ぴ', U'ゃ', U"пя"}, {U'ぴ', U'ゅ', U"пю"}, {U'ぴ', U'ょ', U"пё"},
    {U'ん', U'や', U"нъя"}, {U'ん', U'ゆ', U"нъю"}, {U'ん', U'よ', U"нъё"},
    {U'ゔ', U'ぁ', U"ва"}, {U'ゔ', U'ぃ', U"ви"}, {U'ゔ', U'ぇ', U"ве"}, {U'ゔ', U'ぉ', U"во"}, {U'ゔ', U'ゃ', U"вя"}, {U'ゔ', U'ゅ', U"вю"}, {U'ゔ', U'ょ', U"вё"},
    {U'ざ', U'ぁ', U"дза"},
};

// The ン rows keep the hard sign in their value, which tells ンヤ (нъя) from ニャ (ня) in both
// directions. ジ stands before ヂ, so дзя gives ジャ.
constexpr YouonEntry kKatakanaYouon[] = {
    {U'キ', U'ャ', U"кя"}, {U'キ', U'ュ', U"кю"}, {U'キ', U'ョ', U"кё"},
    {U'シ', U'ャ', U"ся"}, {U'シ', U'ュ', U"сю"}, {U'シ', U'ョ', U"сё"},
    {U'チ', U'ャ', U"тя"}, {U'チ', U'ュ', U"тю"}, {U'チ', U'ョ', U"тё"},
    {U'ニ', U'ャ', U"ня"}, {U'ニ', U'ュ', U"ню"}, {U'ニ', U'ョ', U"нё"},
    {U'ヒ', U'ャ', U"хя"}, {U'ヒ', U'ュ', U"хю"}, {U'ヒ', U'ョ', U"хё"},
    {U'ミ', U'ャ', U"мя"}, {U'ミ', U'ュ', U"мю"}, {U'ミ', U'ョ', U"мё"},
    {U'リ', U'ャ', U"ря"}, {U'リ', U'ュ', U"рю"}, {U'リ', U'ョ', U"рё"},
    {U'ギ', U'ャ', U"гя"}, {U'ギ', U'ュ', U"гю"}, {U'ギ', U'ョ', U"гё"},
    {U'ジ', U'ャ', U"дзя"}, {U'ジ', U'ュ', U"дзю"}, {U'ジ', U'ョ', U"дзё"},
    {U'ヂ', U'ャ', U"дзя"}, {U'ヂ', U'ュ', U"дзю"}, {U'ヂ', U'ョ', U"дзё"},
    {U'ビ', U'ャ', U"бя"}, {U'ビ', U'ュ', U"бю"}, {U'ビ', U'ョ', U"бё"},
    {U'ピ', U'ャ', U"пя"}, {U'ピ', U'ュ', U"пю"}, {U'ピ', U'ョ', U"пё"},
    {U'ン', U'ヤ', U"нъя"}, {U'ン', U'ユ', U"нъю"}, {U'ン', U'ヨ', U"нъё"},
};

// ゔ and ヴ: ву alone, and the katakana pairs as the hiragana ones are.
// They serve only kana to Cyrillic; the reverse maps stay as they were.
constexpr KanaEntry kHiraganaVu[] = {{U'ゔ', U"ву"}};
constexpr KanaEntry kKatakanaVu[] = {{U'ヴ', U"ву"}};
// Kept apart from kKatakanaYouon because that list also feeds the reverse map: with these rows in
// it, вя would start to read back as ヴャ. ва would still give ワ, since a value that a syllable has
// is not taken from a pair.
constexpr YouonEntry kKatakanaVuPairs[] = {
    {U'ヴ', U'ァ', U"ва"}, {U'ヴ', U'ィ', U"ви"}, {U'ヴ', U'ェ', U"ве"}, {U'ヴ', U'ォ', U"во"}, {U'ヴ', U'ャ', U"вя"}, {U'ヴ', U'ュ', U"вю"}, {U'ヴ', U'ョ', U"вё"},
};

}  // namespace

// The two lists share no kana, so the order of the merge does not matter here. Like the other
// tables below, this one is filled at run time before main; an initializer in another file cannot
// rely on finding it complete.
const KanaTable katakanaKirijiTable = mergeKanaTables(makeKanaTable(kKatakanaSyllables), makeKanaTable(kKatakanaVu));
const KanaTable hiraganaKirijiTable = mergeKanaTables(makeKanaTable(kHiraganaSyllables), makeKanaTable(kHiraganaVu));
// Equal values do no harm in this direction, as the key is the kana: オ and ヲ are separate entries
// that both give о.
const KanaTable katakanaVowelKirijiTable = makeKanaTable(kKatakanaVowels);
const KanaTable hiraganaVowelKirijiTable = makeKanaTable(kHiraganaVowels);
const KanaTable katakanaSmallKirijiTable = makeKanaTable(kKatakanaSmall);
const KanaTable hiraganaSmallKirijiTable = makeKanaTable(kHiraganaSmall);
// The ヴ pairs join only here, which brings the 39 pairs of the main list to 46.
const YouonTable katakanaYouonKirijiTable =
    mergeYouonTables(makeYouonTable(kKatakanaYouon), makeYouonTable(kKatakanaVuPairs));
// Needs no merge, since the hiragana list already contains its ゔ rows.
const YouonTable hiraganaYouonKirijiTable = makeYouonTable(kHiraganaYouon);

// ва and дза, values of both a pair and a syllable, read back as わ and ざ:
// the pairs serve only kana to Cyrillic.
KanaToText const& kirijiToKana(bool katakana) {
  // Both maps are built on the first call, whichever script is asked for, and live until the
  // program ends, so callers may hold the reference. They read only constexpr lists, not the
  // global tables above, and so do not depend on the order of static initialization. For дзя the
  // row of じゃ is stored and the later one of ぢゃ is refused; ざぁ is skipped because ざ already has
  // дза.
  static const KanaToText hiraganaMaps = makeKanaToText(kHiraganaSyllables, kHiraganaYouon, kHiraganaVowels);
  static const KanaToText katakanaMaps = makeKanaToText(kKatakanaSyllables, kKatakanaYouon, kKatakanaVowels);
  return katakana ? katakanaMaps : hiraganaMaps;
}

}  // namespace KanaProc

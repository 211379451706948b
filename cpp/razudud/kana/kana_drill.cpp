#include "razudud/kana/kana_drill.h"

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "razudud/kana/drill_syllables.h"
#include "razudud/kana/kiriji.h"
#include "razudud/kana/romaji.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace KanaProc {

// The syllables a drill draws from. ん with a vowel stands after な to の so
// that the syllabic n is drilled where it changes the reading.
const std::vector<std::u32string> hiraganaSyllables = {
    U"や", U"ゆ", U"よ", U"か", U"き", U"く", U"け", U"こ", U"さ", U"し", U"す", U"せ", U"そ", U"た",
    U"ち", U"つ", U"て", U"と", U"な", U"んあ", U"に", U"んい", U"ぬ", U"んう", U"ね", U"んえ", U"の",
    U"んお", U"は", U"ひ", U"ふ", U"へ", U"ほ", U"ま", U"み", U"む", U"め", U"も", U"ら", U"り", U"る",
    U"れ", U"ろ", U"が", U"ぎ", U"ぐ", U"げ", U"ご", U"ざ", U"じ", U"ず", U"ぜ", U"ぞ", U"だ", U"ぢ",
    U"づ", U"で", U"ど", U"ば", U"び", U"ぶ", U"べ", U"ぼ", U"ぱ", U"ぴ", U"ぷ", U"ぺ", U"ぽ", U"わ",
    U"を", U"あ", U"い", U"う", U"え", U"お", U"ん",
};

const std::vector<std::u32string> katakanaSyllables = {
    U"ヤ", U"ユ", U"ヨ", U"カ", U"キ", U"ク", U"ケ", U"コ", U"サ", U"シ", U"ス", U"セ", U"ソ", U"タ",
    U"チ", U"ツ", U"テ", U"ト", U"ナ", U"ニ", U"ヌ", U"ネ", U"ノ", U"ハ", U"ヒ", U"フ", U"ヘ", U"ホ",
    U"マ", U"ミ", U"ム", U"メ", U"モ", U"ラ", U"リ", U"ル", U"レ", U"ロ", U"ガ", U"ギ", U"グ", U"ゲ",
    U"ゴ", U"ザ", U"ジ", U"ズ", U"ゼ", U"ゾ", U"ダ", U"ヂ", U"ヅ", U"デ", U"ド", U"バ", U"ビ", U"ブ",
    U"ベ", U"ボ", U"パ", U"ピ", U"プ", U"ペ", U"ポ", U"ワ", U"ヲ", U"ア", U"イ", U"ウ", U"エ", U"オ",
    U"ン",
};

// One value of the system's random device seeds each call: drills are not
// meant to repeat.
std::vector<std::u32string const*> drawSyllables(unsigned int count, float hiraganaShare) {
  if (count > kMaxDrillSyllables)
    throw std::out_of_range("a drill holds at most " + std::to_string(kMaxDrillSyllables) +
                            " syllables");
  // A share that is not a number fails every comparison; it is no share.
  if (count == 0 || std::isnan(hiraganaShare) || hiraganaShare < 0.0f || hiraganaShare > 1.0f) {
    VLOG_DEBUG("Invalid arguments");
    return {};
  }
  std::random_device device;
  std::mt19937 generator(device());
  // Formed in single precision: 100 x 0.29f is exactly 29 there.
  auto hiraganaCount = static_cast<unsigned int>(static_cast<float>(count) * hiraganaShare);
  std::vector<std::u32string const*> drawn;
  drawn.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    auto const& list = i < hiraganaCount ? hiraganaSyllables : katakanaSyllables;
    std::uniform_int_distribution<std::size_t> pick(0, list.size() - 1);
    std::u32string const* next = &list[pick(generator)];
    while (!drawn.empty() && *next == *drawn.back()) next = &list[pick(generator)];
    drawn.push_back(next);
  }
  return drawn;
}

std::u32string generateKanaString32(unsigned int count, float hiraganaShare) {
  std::u32string out;
  for (std::u32string const* syllable : drawSyllables(count, hiraganaShare)) out += *syllable;
  return out;
}

std::string generateKanaString(unsigned int count, float hiraganaShare) {
  std::u32string kana = generateKanaString32(count, hiraganaShare);
  return kana.empty() ? std::string() : UnicodeConvert::detail::utf32ToUtf8(kana);
}

std::string generateKanaString(unsigned int, float, float) { return std::string(); }

std::string generateRomajiString(unsigned int count) {
  return toRomaji(generateKanaString(count, 1.0f), Hepburn);
}

std::string generateKirijiString(unsigned int count) { return toKiriji(generateKanaString(count, 1.0f)); }

}  // namespace KanaProc

// The verb-class picker of AnyInflector. The ichidan module takes every word
// in る, so the picker first asks what tells a class for sure: the irregular
// verbs, the dictionary's parts of speech, -zuru verbs, irregular compounds by
// spelling, the godan verbs whose writing hides their vowel, and a kana
// before る outside the i- and e-rows; only then the modules, ichidan first.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "grammar/inflector_base.h"
#include "luabind/lua_exception.h"
#include "razudud/grammar/godan_ru_spellings.h"
#include "razudud/grammar/verb_inflectors.h"
#include "razudud/kana/kana_classes.h"
#include "razudud/kana/romaji.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace Grammar {
namespace {

enum class VerbClass { None, Ichidan, Godan, Irregular, Zuru };

constexpr std::array<std::string_view, 5> kIrregularWords = {"する", "為る", "くる", "来る", "來る"};

std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

VerbClass classOf(const std::vector<std::string>& pos) {
  auto any = [&](auto test) { return std::any_of(pos.begin(), pos.end(), test); };
  // JMdict's vz text starts with "Ichidan verb - zuru verb".
  if (any([](const std::string& p) { return p.find("zuru verb") != std::string::npos; }))
    return VerbClass::Zuru;
  if (any([](const std::string& p) { return p.starts_with("Ichidan"); })) return VerbClass::Ichidan;
  if (any([](const std::string& p) { return p.starts_with("Godan"); })) return VerbClass::Godan;
  if (any([](const std::string& p) {
        const std::string low = lowered(p);
        return low.find("suru verb") != std::string::npos || low.find("kuru verb") != std::string::npos;
      }))
    return VerbClass::Irregular;
  return VerbClass::None;
}

// The verb class of a UniDic conjugation type, None for any other.
VerbClass byConjugationType(const std::string& type) {
  if (type.starts_with("五段")) return VerbClass::Godan;
  if (type.starts_with("上一段") || type.starts_with("下一段")) return VerbClass::Ichidan;
  return VerbClass::None;
}

// The class of the word's entries together; when their classes disagree,
// the class of the entry that JMdict's priority tags rank highest (回る
// [まわる] before the archaic 回る [みる]); at a tie, the class of UniDic's
// cheapest row of the word when it is one of the tied classes (きる: 切る
// before 着る), else the classes together.
VerbClass byDictionary(const std::string& word) {
  const std::vector<detail::DictionaryEntry> entries = detail::dictionaryEntries(word);
  std::vector<std::string> pos;
  std::vector<std::pair<const detail::DictionaryEntry*, VerbClass>> verbs;
  for (const detail::DictionaryEntry& entry : entries) {
    pos.insert(pos.end(), entry.pos.begin(), entry.pos.end());
    if (const VerbClass own = classOf(entry.pos); own != VerbClass::None) verbs.emplace_back(&entry, own);
  }
  const VerbClass together = classOf(pos);
  const bool disagree = std::any_of(verbs.begin(), verbs.end(), [&](const auto& v) { return v.second != verbs.front().second; });
  if (!disagree) return together;
  std::vector<unsigned> scores;
  for (const auto& verb : verbs) scores.push_back(detail::entryPriority(verb.first->id, word));
  const unsigned best = *std::max_element(scores.begin(), scores.end());
  std::vector<VerbClass> top;
  for (std::size_t i = 0; i < verbs.size(); ++i)
    if (scores[i] == best && std::find(top.begin(), top.end(), verbs[i].second) == top.end())
      top.push_back(verbs[i].second);
  if (top.size() == 1) return top.front();
  const VerbClass cheapest = byConjugationType(detail::cheapestConjugationType(word));
  return std::find(top.begin(), top.end(), cheapest) != top.end() ? cheapest : together;
}

bool isKanji(char32_t c) { return KanaProc::isJKanji(c) || c == U'々'; }
bool isKana(char32_t c) { return KanaProc::isJHiragana(c) || KanaProc::isJKatakana(c); }

// 勉強する, テストする, ぼんやりする, 持ってくる, 持って来る; not こする.
bool isIrregularCompound(std::u32string_view text) {
  if (text.ends_with(U"来る") || text.ends_with(U"來る")) return true;
  if (text.ends_with(U"くる") && text.size() > 2) {
    const char32_t before = text[text.size() - 3];
    return before == U'て' || before == U'で';
  }
  if (text.ends_with(U"する") || text.ends_with(U"為る")) {
    const std::u32string_view head = text.substr(0, text.size() - 2);
    if (head.empty()) return false;
    const char32_t before = head.back();
    return isKanji(before) || KanaProc::isJKatakana(before) || head.size() >= 2;
  }
  return false;
}

// とる, わかる, ある: a kana before る outside the i- and e-rows (ず aside).
bool isGodanBySpelling(std::u32string_view text) {
  if (text.size() < 2 || text.back() != U'る') return false;
  const char32_t before = text[text.size() - 2];
  if (!isKana(before) || before == U'ず' || before == U'ズ') return false;
  return !KanaProc::isEndsWithI(before) && !KanaProc::isEndsWithE(before);
}

VerbClass bySpelling(const std::string& word) {
  const std::u32string text = UnicodeConvert::toUTF32(word);
  if (detail::isZuruVerb(word)) return VerbClass::Zuru;
  if (isIrregularCompound(text)) return VerbClass::Irregular;
  if (detail::isHiddenVowelGodan(word)) return VerbClass::Godan;
  if (isGodanBySpelling(text)) return VerbClass::Godan;
  return VerbClass::None;
}

// The inflector of the class bound to the word; throws
// LuaScripting::LuaException on refusal.
std::unique_ptr<BaseInflector> bound(VerbClass verbClass, const std::string& word) {
  switch (verbClass) {
    case VerbClass::Ichidan: {
      auto inflector = std::make_unique<IchidanInflector>();
      inflector->plainForm(word);
      return inflector;
    }
    case VerbClass::Godan: {
      auto inflector = std::make_unique<GodanInflector>();
      inflector->plainForm(word);
      return inflector;
    }
    case VerbClass::Irregular: {
      auto inflector = std::make_unique<detail::IrregularVerbInflector>();
      inflector->bindVerb(word);
      return inflector;
    }
    case VerbClass::Zuru: {
      auto inflector = std::make_unique<detail::ZuruVerbInflector>();
      inflector->bindVerb(word);
      return inflector;
    }
    case VerbClass::None: break;
  }
  return nullptr;
}

std::unique_ptr<BaseInflector> tryBound(VerbClass verbClass, const std::string& word) {
  if (verbClass == VerbClass::None) return nullptr;
  try {
    return bound(verbClass, word);
  } catch (const LuaScripting::LuaException&) {
    return nullptr;
  }
}

}  // namespace

std::unique_ptr<BaseInflector> AnyInflector::createInflector() {
  const bool irregularWord =
      std::find(kIrregularWords.begin(), kIrregularWords.end(), plain_) != kIrregularWords.end();
  if (irregularWord) {
    if (auto inflector = tryBound(VerbClass::Irregular, plain_)) return inflector;
  }
  if (auto inflector = tryBound(byDictionary(plain_), plain_)) return inflector;
  if (auto inflector = tryBound(bySpelling(plain_), plain_)) return inflector;
  try {
    return bound(VerbClass::Ichidan, plain_);
  } catch (const LuaScripting::LuaException&) {
    VLOG_DEBUG("Not an ichidan verb\n");
  }
  try {
    return bound(VerbClass::Godan, plain_);
  } catch (const LuaScripting::LuaException&) {
    VLOG_DEBUG("Not a godan verb\n");
  }
  return nullptr;
}

}  // namespace Grammar

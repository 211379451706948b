// The verb inflectors that AnyInflector binds besides the two Lua classes:
// the irregular verbs (する, くる and their compounds) and the -zuru verbs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "grammar/inflector_base.h"

namespace Grammar::detail {

// Opens "IrregularInflector" on the tail (する, 為る, くる, 来る, 來る) and puts
// the text before it in front of every form; a 来る/來る tail writes each
// form's first kana with its kanji. The potential is できる or こられる; a
// verb of JMdict's "suru verb - special class" (愛する) takes 愛さない,
// 愛そう, 愛せ and 愛せる. A word without such a tail is refused.
class IrregularVerbInflector : public BaseInflector {
 public:
  IrregularVerbInflector();
  ~IrregularVerbInflector() override;
  IrregularVerbInflector& bindVerb(const std::string& word);
};

// 信ずる conjugates as 信じる: an ichidan inflector bound to the -jiru form,
// whose plain form stays the word.
class ZuruVerbInflector : public IchidanInflector {
 public:
  ~ZuruVerbInflector() override;
  ZuruVerbInflector& bindVerb(const std::string& word);
};

// One JMdict entry of a word and its parts of speech.
struct DictionaryEntry {
  unsigned int id = 0;
  std::vector<std::string> pos;
};

// The JMdict entries of the written form, or, when it has none, of the
// reading, in the front end's order; none without a dictionary.
std::vector<DictionaryEntry> dictionaryEntries(const std::string& word);

// The parts of speech of those entries together.
std::vector<std::string> dictionaryPos(const std::string& word);

// The entry's priority-tag score, its forms equal to the word counting twice;
// 0 without a dictionary.
unsigned entryPriority(unsigned int id, const std::string& word);

// The conjugation type of the cheapest UniDic row whose surface is the word
// (五段-ラ行 for きる, whose 切る costs less than 着る); "" when that row
// does not conjugate or there is none.
std::string cheapestConjugationType(const std::string& word);

// Whether the word ends in ずる after a kanji (信ずる, 感ずる; not ゆずる).
bool isZuruVerb(const std::string& word);

}  // namespace Grammar::detail

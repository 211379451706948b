// The KanjiDictSearch table: the KANJIDICT front end of the shared front door.
// A LexError of a lookup reaches the script as a Lua error with its text.
#include <cstdint>
#include <string>
#include <vector>

#include "luabind/binding_kit.h"
#include "luabind/registrations.h"
#include "luabind/search_binding.h"
#include "search/dict_search_kanjidict.h"

namespace {

using Kanji = Search::DictSearch::KANJIDICT;

// Fetched anew in each call; the bindings below keep no front end between calls.
auto kanji() { return LuaBinding::frontEnd<&Search::DictSearch::kanjidict>(); }

// Takes nothing from the stack, so arguments passed by the script are ignored.
template <auto Operation>
int withoutArgument(lua_State* L) {
  return LuaBinding::pushResult(L, ((*kanji()).*Operation)());
}

// The one argument at the top of the stack, a range-tested unsigned 32-bit integer.
template <auto Operation>
int byNumber(lua_State* L) {
  // A negative number or one above 4294967295 raises an error here, so it never wraps into some
  // other valid id.
  const std::uint32_t number = LuaBinding::checkU32(L, LuaBinding::argumentIndex(L, 1, 1));
  return LuaBinding::pushResult(L, ((*kanji()).*Operation)(number));
}

// The text ends at its first zero byte, and a number is converted to text by Lua first.
template <auto Operation>
int byText(lua_State* L) {
  const std::string text = LuaBinding::checkText(L, LuaBinding::argumentIndex(L, 1, 1));
  return LuaBinding::pushResult(L, ((*kanji()).*Operation)(text));
}

// The character is passed as its code point number: 19968 stands for U+4E00. Only the 32-bit range
// is tested, not whether the number is a valid code point.
int idByCharacter(lua_State* L) {
  const std::uint32_t codePoint = LuaBinding::checkU32(L, LuaBinding::argumentIndex(L, 1, 1));
  // The cast selects the character overload of id_by_literal; the one taking a string serves
  // IDbyLiteralStr.
  return LuaBinding::pushResult(L, kanji()->id_by_literal(static_cast<char32_t>(codePoint)));
}

// The minimum at -2 is tested before the count at -1.
int idsByFreq(lua_State* L) {
  // With two or more arguments the indexes are -2 and -1, so a leading self value is skipped. With
  // a single argument they become 1 and 2: a call with just 100 reads it as the minimum, then
  // fails on the missing count at position 2.
  const std::uint32_t minimum = LuaBinding::checkU32(L, LuaBinding::argumentIndex(L, 2, 2));
  const std::uint32_t count = LuaBinding::checkU32(L, LuaBinding::argumentIndex(L, 2, 1));
  return LuaBinding::pushResult(L, kanji()->ids_by_freq(minimum, count));
}

using TextLookup = std::uint32_t (Kanji::*)(const std::string&) const;

// id_by_literal is overloaded, so its address alone cannot be deduced as a template argument; the
// cast to TextLookup names the string version. IDbyLiteral and IDbyCodePoint both take an integer,
// but call different member functions.
constexpr luaL_Reg kMembers[] = {
    {"IDs", VELRA_LUA_BINDING("DictSearch_all_ids", withoutArgument<&Kanji::all_ids>)},
    {"IDsInString", VELRA_LUA_BINDING("DictSearch_ids_in_string", byText<&Kanji::ids_in_string>)},
    {"IDsByFreq", VELRA_LUA_BINDING("DictSearch_ids_by_freq", idsByFreq)},
    {"IDsByStrokeNumber",
     VELRA_LUA_BINDING("DictSearch_ids_by_stroke_number", byNumber<&Kanji::ids_by_stroke_number>)},
    {"IDsByJLPT", VELRA_LUA_BINDING("DictSearch_ids_by_jlpt", byNumber<&Kanji::ids_by_jlpt>)},
    {"IDsByGrade", VELRA_LUA_BINDING("DictSearch_ids_by_grade", byNumber<&Kanji::ids_by_grade>)},
    {"IDbyLiteralStr", VELRA_LUA_BINDING("DictSearch_id_by_literalStr",
                                         byText<static_cast<TextLookup>(&Kanji::id_by_literal)>)},
    {"IDbyLiteral", VELRA_LUA_BINDING("DictSearch_id_by_literal", idByCharacter)},
    {"IDbyCodePoint",
     VELRA_LUA_BINDING("DictSearch_id_by_code_point", byNumber<&Kanji::id_by_code_point>)},
    {"LiteralByID", VELRA_LUA_BINDING("DictSearch_literal_by_id", byNumber<&Kanji::literal_by_id>)},
    {"StrokesByID",
     VELRA_LUA_BINDING("DictSearch_stroke_number_by_id", byNumber<&Kanji::stroke_number_by_id>)},
    {"JlptByID", VELRA_LUA_BINDING("DictSearch_jlpt_by_id", byNumber<&Kanji::jlpt_by_id>)},
    {"GradeByID", VELRA_LUA_BINDING("DictSearch_grade_by_id", byNumber<&Kanji::grade_by_id>)},
    {"FreqByID", VELRA_LUA_BINDING("DictSearch_freq_by_id", byNumber<&Kanji::freq_by_id>)},
    {"KunByID", VELRA_LUA_BINDING("DictSearch_kun_by_id", byNumber<&Kanji::kun_by_id>)},
    {"OnByID", VELRA_LUA_BINDING("DictSearch_on_by_id", byNumber<&Kanji::on_by_id>)},
    {"MeaningByID", VELRA_LUA_BINDING("DictSearch_meaning_by_id", byNumber<&Kanji::meaning_by_id>)},
    {"NanoriByID", VELRA_LUA_BINDING("DictSearch_nanori_by_id", byNumber<&Kanji::nanori_by_id>)},
    {nullptr, nullptr},
};

}  // namespace

void registerKanjiDictSearch(lua_State* L) {
  // The array's size is deduced, and the table is pre-sized for its 18 members without the closing
  // null row, so a new row needs no count changed.
  LuaBinding::setGlobalTable(L, "KanjiDictSearch", kMembers);
}

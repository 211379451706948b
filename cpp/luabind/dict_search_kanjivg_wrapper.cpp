// The GraphicsSearch table: a kanji's stored SVG picture and its radical list
// (always empty), by code point, from the KANJI_SVG front end.
#include "luabind/binding_kit.h"
#include "luabind/lua_value_pushers.h"
#include "luabind/registrations.h"
#include "luabind/search_binding.h"
#include "search/dict_search_kanjivg.h"

namespace {

auto kanjiSvg() { return LuaBinding::frontEnd<&Search::DictSearch::kanjiSvg>(); }

int kanjiVectorImageByCP(lua_State* L) {
  const std::uint32_t cp = LuaBinding::checkU32(L, LuaBinding::topArgument(L));
  return luaPushString(L, kanjiSvg()->vector_graphics_for_code_point(cp));
}

int kanjiRadicalListByCP(lua_State* L) {
  const std::uint32_t cp = LuaBinding::checkU32(L, LuaBinding::topArgument(L));
  return luaPushVectorString(L, kanjiSvg()->radical_list_by_code_point(cp));
}

constexpr luaL_Reg kGraphicsSearchMembers[] = {
    {"KanjiVectorImageByCP",
     VELRA_LUA_BINDING("DictSearch_vector_graphics_for_code_point", kanjiVectorImageByCP)},
    {"KanjiRadicalListByCP",
     VELRA_LUA_BINDING("DictSearch_radical_list_for_code_point", kanjiRadicalListByCP)},
    {nullptr, nullptr},
};

}  // namespace

void registerGraphicsSearch(lua_State* L) {
  LuaBinding::setGlobalTable(L, "GraphicsSearch", kGraphicsSearchMembers);
}

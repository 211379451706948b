// The JlptSearch table: the JLPT front end of the shared front door.
#include <cstdint>
#include <string>
#include <vector>

#include "luabind/binding_kit.h"
#include "luabind/registrations.h"
#include "luabind/search_binding.h"
#include "search/dict_search_jlpt.h"
#include "tinylog/tinylog.h"

namespace {

using Jlpt = Search::DictSearch::JLPT;

// Each binding asks for the front end when it runs, after its argument has been checked, so a bad
// argument raises its error before any lookup.
auto jlpt() { return LuaBinding::frontEnd<&Search::DictSearch::jlpt>(); }

// Both word lists share this body; the member function to call is the template argument.
template <auto Operation>
int wordsOfLevel(lua_State* L) {
  // With one argument or more this reads the top, so a call with a leading self value works as
  // well. With none it reads position 1, and Lua reports the missing value.
  const std::uint32_t level = LuaBinding::checkU32(L, LuaBinding::argumentIndex(L, 1, 1));
  const std::vector<std::uint32_t> ids = ((*jlpt()).*Operation)(level);
  VLOG_DEBUG("Found {} words for JLPT level {}\n", ids.size(), level);
  return LuaBinding::pushResult(L, ids);
}

int wordById(lua_State* L) {
  const std::uint32_t id = LuaBinding::checkU32(L, LuaBinding::argumentIndex(L, 1, 1));
  const std::string word = jlpt()->get_word_by_id(id);
  VLOG_DEBUG("Found word for JLPT id {}\n", id);
  return LuaBinding::pushResult(L, word);
}

int idByWord(lua_State* L) {
  // A number is accepted and converted by Lua, so 5 is looked up as the text "5".
  const std::string word = LuaBinding::checkText(L, LuaBinding::argumentIndex(L, 1, 1));
  const std::uint32_t id = jlpt()->get_id_by_word(word);
  VLOG_DEBUG("Found word for JLPT id {}\n", id);
  return LuaBinding::pushResult(L, id);
}

// The timing site names differ from the Lua names, so renaming a member here does not rename its
// timings.
constexpr luaL_Reg kMembers[] = {
    {"jlptWordList", VELRA_LUA_BINDING("DictSearch_jlpt_get_words", wordsOfLevel<&Jlpt::get_words>)},
    {"jlptVoicedWordList", VELRA_LUA_BINDING("DictSearch_jlpt_get_voiced_words",
                                             wordsOfLevel<&Jlpt::get_voiced_words>)},
    {"jlptWordById", VELRA_LUA_BINDING("DictSearch_get_word_by_id", wordById)},
    {"jlptIdByWord", VELRA_LUA_BINDING("DictSearch_get_id_by_word", idByWord)},
    {nullptr, nullptr},
};

}  // namespace

void registerJlptSearch(lua_State* L) { LuaBinding::setGlobalTable(L, "JlptSearch", kMembers); }

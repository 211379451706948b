// The dictionary manager as Lua globals: updates, maintenance and the
// emptiness probes, one plain function each.
#include "dicts/dict_mgmt.h"
#include "luabind/binding_kit.h"
#include "luabind/registrations.h"

namespace {

// The force flag: the top of the stack, and only a boolean counts.
bool forceAtTop(lua_State* L) { return lua_gettop(L) > 0 && lua_isboolean(L, -1) && lua_toboolean(L, -1); }

// The operation is a template argument, so each instance is a plain function that the binding
// macro can take. Arguments passed by the script are ignored.
template <bool (*Operation)()>
int answer(lua_State* L) {
  lua_pushboolean(L, Operation());
  return 1;
}

// Reads the flag before the operation runs. A missing or non-boolean top value counts as false:
// updateKanji(1) runs unforced, and so does updateKanji(true, "x"), because only the last argument
// is looked at.
template <bool (*Operation)(bool)>
int answerForced(lua_State* L) {
  const bool force = forceAtTop(L);
  lua_pushboolean(L, Operation(force));
  return 1;
}

// These two fix the argument in C++, since answer only takes operations without parameters. For
// the WordNet update this means that a true passed by the script has no effect.
bool updateDatabasesQuietly() { return DictManagement::updateDatabases({}); }
bool updateWordNetNeverForced() { return DictManagement::updateWordNetSynonyms(false); }

// Pushes nothing, so the script gets no result here, unlike the boolean that the other functions
// return.
int cancelUpdate(lua_State*) {
  DictManagement::cancelUpdate();
  return 0;
}

// Reads fixed positions from the bottom of the stack, unlike the functions that take their flag
// from the top, so extra arguments after the second change nothing.
int updateOneDictionary(lua_State* L) {
  // A missing name, or one that is neither a string nor a number, raises a Lua argument error
  // here, before any update starts.
  const std::string name = LuaBinding::checkText(L, 1);
  // The same strict rule as forceAtTop: a second argument of 1 or "true" leaves the flag false.
  const bool force = lua_gettop(L) > 1 && lua_isboolean(L, 2) && lua_toboolean(L, 2);
  lua_pushboolean(L, DictManagement::updateOneDictionary(name, force));
  return 1;
}

// Rows 12, 13 and 16 of the table below are one function on one site.
constexpr lua_CFunction kUpdateWordNet =
    VELRA_LUA_BINDING("DictMgmt_updateWordNetSynonyms", answer<updateWordNetNeverForced>);

}  // namespace

// Every row goes through the binding template, so each call is timed and a std::exception from the
// manager reaches the script as a Lua error.
void registerDictManagement(lua_State* L) {
  // The macro takes its own line number as a template argument, so repeating it in several rows
  // would give each a separate timing site. The WordNet rows share one constant for that reason,
  // and setting the same global to it twice leaves the same function in place.
  static const luaL_Reg functions[] = {
      {"updateDatabases", VELRA_LUA_BINDING("DictMgmt_updateDatabases", answer<updateDatabasesQuietly>)},
      {"reindexDatabases", VELRA_LUA_BINDING("DictMgmt_reindexDatabases", answer<DictManagement::reindexDatabases>)},
      {"cancelUpdate", VELRA_LUA_BINDING("DictMgmt_cancelUpdate", cancelUpdate)},
      {"isUpdateCancelled",
       VELRA_LUA_BINDING("DictMgmt_isUpdateCancelled", answer<DictManagement::isUpdateCancelled>)},
      {"removeDictionaries",
       VELRA_LUA_BINDING("DictMgmt_removeDictionaries", answer<DictManagement::removeDictionaries>)},
      {"updateKanji", VELRA_LUA_BINDING("DictMgmt_updateKanji", answerForced<DictManagement::updateKanji>)},
      {"updateKanjiVG", VELRA_LUA_BINDING("DictMgmt_updateKanjiVG", answerForced<DictManagement::updateKanjiVG>)},
      {"updateJmDict", VELRA_LUA_BINDING("DictMgmt_updateJmDict", answerForced<DictManagement::updateJmDict>)},
      {"updateTatoebaAudio",
       VELRA_LUA_BINDING("DictMgmt_updateTatoebaAudio", answerForced<DictManagement::updateTatoebaAudio>)},
      {"updateTatoebaDict",
       VELRA_LUA_BINDING("DictMgmt_updateTatoebaDict", answerForced<DictManagement::updateTatoebaDict>)},
      {"updateJLPTdict", VELRA_LUA_BINDING("DictMgmt_updateJLPTdict", answer<DictManagement::updateJLPTdict>)},
      {"updateWordNetSynonyms", kUpdateWordNet},
      {"updateWordNetSynDict", kUpdateWordNet},
      {"updateUniDic", VELRA_LUA_BINDING("DictMgmt_updateUniDic", answerForced<DictManagement::updateUniDic>)},
      {"updateOneDictionary", VELRA_LUA_BINDING("DictMgmt_updateOneDictionary", updateOneDictionary)},
      {"updateWordNetSynDict", kUpdateWordNet},
      {"isKanjiEmpty", VELRA_LUA_BINDING("DictMgmt_isKanjiEmpty", answer<DictManagement::isKanjiEmpty>)},
      {"isKanjiVGEmpty", VELRA_LUA_BINDING("DictMgmt_isKanjiVGEmpty", answer<DictManagement::isKanjiVGEmpty>)},
      {"isJmDictEmpty", VELRA_LUA_BINDING("DictMgmt_isJmDictEmpty", answer<DictManagement::isJmDictEmpty>)},
      {"isTatoebaAudioEmpty",
       VELRA_LUA_BINDING("DictMgmt_isTatoebaAudioEmpty", answer<DictManagement::isTatoebaAudioEmpty>)},
      {"isTatoebaDictEmpty",
       VELRA_LUA_BINDING("DictMgmt_isTatoebaDictEmpty", answer<DictManagement::isTatoebaDictEmpty>)},
      {"isUniDicEmpty", VELRA_LUA_BINDING("DictMgmt_isUniDicEmpty", answer<DictManagement::isUniDicEmpty>)},
      {"isWordNetSynonymsEmpty",
       VELRA_LUA_BINDING("DictMgmt_isWordNetSynonymsEmpty", answer<DictManagement::isWordNetSynonymsEmpty>)},
      {"isJLPTdictEmpty", VELRA_LUA_BINDING("DictMgmt_isJLPTdictEmpty", answer<DictManagement::isJLPTdictEmpty>)},
      {nullptr, nullptr},
  };
  // The loop behind this call stops at the row with a null name, so that row must stay last.
  LuaBinding::setGlobalFunctions(L, functions);
}

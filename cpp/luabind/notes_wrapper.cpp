// The Notes table: the exported study-list functions, each opening the user
// database for its one call. Arguments are taken by position (dot calls);
// nothing is logged; notesLastError() tells why the last one failed.
#include <cstdint>
#include <string>
#include <vector>

#include "corpus/user_notes.h"
#include "luabind/binding_kit.h"
#include "luabind/lua_value_pushers.h"
#include "luabind/registrations.h"

namespace {

// Why the last function failed, or nil after one that succeeded.
int lastError(lua_State* L) {
  const std::string& reason = Notes::notesLastError();
  if (reason.empty())
    lua_pushnil(L);
  else
    lua_pushlstring(L, reason.data(), reason.size());
  return 1;
}

// The id at 1 (range-tested first), the user at 2.
template <bool (*Function)(std::uint32_t, std::int64_t)>
int byId(lua_State* L) {
  const std::uint32_t id = LuaBinding::checkU32(L, 1);
  const lua_Integer user = luaL_checkinteger(L, 2);
  lua_pushboolean(L, Function(id, user));
  return 1;
}

template <std::vector<std::uint32_t> (*Function)(std::int64_t)>
int list(lua_State* L) {
  return luaPushVectorInt(L, Function(luaL_checkinteger(L, 1)));
}

template <void (*Function)(std::int64_t)>
int clear(lua_State* L) {
  Function(luaL_checkinteger(L, 1));
  return 0;
}

// The user at 1, the path at 2.
template <bool (*Function)(std::int64_t, const std::string&)>
int withFile(lua_State* L) {
  const lua_Integer user = luaL_checkinteger(L, 1);
  const std::string path = LuaBinding::checkText(L, 2);
  lua_pushboolean(L, Function(user, path));
  return 1;
}

#define VELRA_NOTES_KEY(key, shape) {#key, VELRA_LUA_BINDING("Notes_" #key, shape<&Notes::key>)}

constexpr luaL_Reg kMembers[] = {
    VELRA_NOTES_KEY(notesAddWord, byId),
    VELRA_NOTES_KEY(notesRmWord, byId),
    VELRA_NOTES_KEY(notesAddKanji, byId),
    VELRA_NOTES_KEY(notesRmKanji, byId),
    VELRA_NOTES_KEY(notesAddSentence, byId),
    VELRA_NOTES_KEY(notesRmSentence, byId),
    VELRA_NOTES_KEY(notesIsWordAdded, byId),
    VELRA_NOTES_KEY(notesIsKanjiAdded, byId),
    VELRA_NOTES_KEY(notesIsSentenceAdded, byId),
    VELRA_NOTES_KEY(notesWordNotesListClear, clear),
    VELRA_NOTES_KEY(notesKanjiNotesListClear, clear),
    VELRA_NOTES_KEY(notesSentenceNotesListClear, clear),
    VELRA_NOTES_KEY(notesExportWordList, withFile),
    VELRA_NOTES_KEY(notesExportKanjiList, withFile),
    VELRA_NOTES_KEY(notesExportSentenceList, withFile),
    VELRA_NOTES_KEY(notesImportWordList, withFile),
    VELRA_NOTES_KEY(notesImportKanjiList, withFile),
    VELRA_NOTES_KEY(notesImportSentenceList, withFile),
    VELRA_NOTES_KEY(notesGetUserWordNotesList, list),
    VELRA_NOTES_KEY(notesGetUserKanjiNotesList, list),
    VELRA_NOTES_KEY(notesGetUserSentenceNotesList, list),
    {"notesLastError", VELRA_LUA_BINDING("Notes_notesLastError", lastError)},
    {nullptr, nullptr},
};

#undef VELRA_NOTES_KEY

}  // namespace

void registerNotes(lua_State* L) { LuaBinding::setGlobalTable(L, "Notes", kMembers); }

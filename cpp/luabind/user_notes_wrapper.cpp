// The UserNotes table: the study lists through one object shared by every
// call for the life of the process. Arguments are read from the top of the
// stack, so dot and colon calls behave alike; every call logs a debug line.
// lastError() tells why the last call failed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corpus/user_notes.h"
#include "luabind/binding_kit.h"
#include "luabind/lua_value_pushers.h"
#include "luabind/registrations.h"
#include "tinylog/tinylog.h"

namespace {

using Notes::UserNotes;
using LuaBinding::SiteName;

// Where the argument `depth` places from the top of an `arity`-argument
// member is, as a position, so that Lua's argument errors name it as it stands.
int position(lua_State* L, int arity, int depth) {
  return lua_absindex(L, LuaBinding::argumentIndex(L, arity, depth));
}

UserNotes& sharedNotes() {
  static const std::shared_ptr<UserNotes> notes = std::make_shared<UserNotes>();
  return *notes;
}

// Why the last call failed, or nil after one that succeeded: a damaged or
// locked file is no empty list to a script that asks.
int lastError(lua_State* L) {
  const std::string& reason = sharedNotes().lastError();
  if (reason.empty())
    lua_pushnil(L);
  else
    lua_pushlstring(L, reason.data(), reason.size());
  return 1;
}

// add, remove, membership: the id at -2 (range-tested first), the user at -1.
template <bool (UserNotes::*Member)(std::uint32_t, std::int64_t), SiteName Message>
int byId(lua_State* L) {
  const std::uint32_t id = LuaBinding::checkU32(L, position(L, 2, 2));
  const lua_Integer user = luaL_checkinteger(L, position(L, 2, 1));
  VLOG_DEBUG(fmt::runtime(Message.text), id, user);
  UserNotes& notes = sharedNotes();
  lua_pushboolean(L, (notes.*Member)(id, user));
  return 1;
}

// The list and clear functions log and make the object before they read the user.
template <std::vector<std::uint32_t> (UserNotes::*Member)(std::int64_t), SiteName Message>
int list(lua_State* L) {
  VLOG_DEBUG(Message.text);
  UserNotes& notes = sharedNotes();
  const lua_Integer user = luaL_checkinteger(L, position(L, 1, 1));
  return luaPushVectorInt(L, (notes.*Member)(user));
}

template <void (UserNotes::*Member)(std::int64_t), SiteName Message>
int clear(lua_State* L) {
  VLOG_DEBUG(Message.text);
  UserNotes& notes = sharedNotes();
  const lua_Integer user = luaL_checkinteger(L, position(L, 1, 1));
  (notes.*Member)(user);
  return 0;
}

// export and import: the user at -2, the path at -1.
template <bool (UserNotes::*Member)(std::int64_t, const std::string&), SiteName Message>
int withFile(lua_State* L) {
  const lua_Integer user = luaL_checkinteger(L, position(L, 2, 2));
  const std::string path = LuaBinding::checkText(L, position(L, 2, 1));
  VLOG_DEBUG(fmt::runtime(Message.text), user, path);
  UserNotes& notes = sharedNotes();
  lua_pushboolean(L, (notes.*Member)(user, path));
  return 1;
}

constexpr luaL_Reg kMembers[] = {
    {"wordNotesClear", VELRA_LUA_BINDING("UserNotes_wordNotesListClear",
                                         clear<&UserNotes::wordNotesListClear, "[LUA] Clearing user words list\n">)},
    {"kanjiNotesClear", VELRA_LUA_BINDING("UserNotes_kanjiNotesListClear",
                                          clear<&UserNotes::kanjiNotesListClear, "[LUA] Clearing user kanji list\n">)},
    {"sentenceNotesClear",
     VELRA_LUA_BINDING("UserNotes_sentenceNotesListClear",
                       clear<&UserNotes::sentenceNotesListClear, "[LUA] Clearing user sentences list\n">)},
    {"wordNotesList", VELRA_LUA_BINDING("UserNotes_getUserWordNotesList",
                                        list<&UserNotes::getUserWordNotesList, "[LUA] Getting user words list\n">)},
    {"kanjiNotesList", VELRA_LUA_BINDING("UserNotes_getUserKanjiNotesList",
                                         list<&UserNotes::getUserKanjiNotesList, "[LUA] Getting user kanji list\n">)},
    {"sentenceNotesList",
     VELRA_LUA_BINDING("UserNotes_getUserSentenceNotesList",
                       list<&UserNotes::getUserSentenceNotesList, "[LUA] Getting user sentences list\n">)},
    {"addWord", VELRA_LUA_BINDING("UserNotes_addWord", byId<&UserNotes::addWord, "[LUA] Adding word {} for user {}\n">)},
    {"rmWord", VELRA_LUA_BINDING("UserNotes_rmWord", byId<&UserNotes::rmWord, "[LUA] Removing word {} from user {}\n">)},
    {"addKanji",
     VELRA_LUA_BINDING("UserNotes_addKanji", byId<&UserNotes::addKanji, "[LUA] Adding kanji {} for user {}\n">)},
    {"rmKanji",
     VELRA_LUA_BINDING("UserNotes_rmKanji", byId<&UserNotes::rmKanji, "[LUA] Removing kanji {} for user {}\n">)},
    {"addSentence", VELRA_LUA_BINDING("UserNotes_addSentence",
                                      byId<&UserNotes::addSentence, "[LUA] Adding sentence {} for user {}\n">)},
    {"rmSentence", VELRA_LUA_BINDING("UserNotes_rmSentence",
                                     byId<&UserNotes::rmSentence, "[LUA] Removing sentence {} for user {}\n">)},
    {"isWordAdded", VELRA_LUA_BINDING("UserNotes_isWordAdded",
                                      byId<&UserNotes::isWordAdded, "[LUA] Checking if word {} is added for user {}\n">)},
    {"isKanjiAdded",
     VELRA_LUA_BINDING("UserNotes_isKanjiAdded",
                       byId<&UserNotes::isKanjiAdded, "[LUA] Checking if kanji {} is added for user {}\n">)},
    {"isSentenceAdded",
     VELRA_LUA_BINDING("UserNotes_isSentenceAdded",
                       byId<&UserNotes::isSentenceAdded, "[LUA] Checking if sentence {} is added for user {}\n">)},
    {"exportWordList",
     VELRA_LUA_BINDING("UserNotes_exportWordList",
                       withFile<&UserNotes::exportWordList, "[LUA] Exporting word list for user {} to {}\n">)},
    {"exportKanjiList",
     VELRA_LUA_BINDING("UserNotes_exportKanjiList",
                       withFile<&UserNotes::exportKanjiList, "[LUA] Exporting kanji list for user {} to {}\n">)},
    {"exportSentenceList",
     VELRA_LUA_BINDING("UserNotes_exportSentenceList",
                       withFile<&UserNotes::exportSentenceList, "[LUA] Exporting sentence list for user {} to {}\n">)},
    {"importWordList",
     VELRA_LUA_BINDING("UserNotes_importWordList",
                       withFile<&UserNotes::importWordList, "[LUA] Importing word list for user {} from {}\n">)},
    {"importKanjiList",
     VELRA_LUA_BINDING("UserNotes_importKanjiList",
                       withFile<&UserNotes::importKanjiList, "[LUA] Importing kanji list for user {} from {}\n">)},
    {"importSentenceList",
     VELRA_LUA_BINDING("UserNotes_importSentenceList",
                       withFile<&UserNotes::importSentenceList, "[LUA] Importing sentence list for user {} from {}\n">)},
    {"lastError", VELRA_LUA_BINDING("UserNotes_lastError", lastError)},
    {nullptr, nullptr},
};

}  // namespace

void registerUserNotes(lua_State* L) { LuaBinding::setGlobalTable(L, "UserNotes", kMembers); }

// The UnidicSearch table: UniDic lexicon rows by surface and lemma, single
// fields and whole entries by id, and surface costs, through the shared
// front door's UNIDICT front end.
#include <cstdint>
#include <optional>
#include <string>

#include "luabind/binding_kit.h"
#include "luabind/lua_value_pushers.h"
#include "luabind/registrations.h"
#include "luabind/search_binding.h"
#include "metrics/metrics.h"
#include "search/dict_search_unidict.h"
#include "tinylog/tinylog.h"

namespace {

// These two names are constants because each is used twice: in the function table and in the
// message for a rejected argument, which must agree.
constexpr char kLookupSite[] = "DictSearch_UNIDICT_lookup";
constexpr char kLookupFirstSite[] = "DictSearch_UNIDICT_lookup_first";

auto unidict() { return LuaBinding::frontEnd<&Search::DictSearch::unidict>(); }

// The entry table: `found`, and when found the entry's fields in a fixed
// order; strings up to their first zero byte.
void pushEntry(lua_State* L, const std::optional<Search::UniDicEntry>& entry) {
  // The second number is a size hint for the hash part: 11 is `found`, `id` and the nine texts
  // below, and 1 is `found` alone. Adding a field means raising it.
  lua_createtable(L, 0, entry ? 11 : 1);
  lua_pushboolean(L, entry.has_value());
  // Set before the early return, so a script can test `found` on every table it gets; the other
  // keys are nil when nothing was found.
  lua_setfield(L, -2, "found");
  if (!entry) return;
  lua_pushinteger(L, entry->ID);
  lua_setfield(L, -2, "id");
  // Holds pointers to the entry's strings, not copies, which is enough because the entry outlives
  // this call. The keys are what scripts see and differ from the member names in places:
  // lemma_reading appears as "reading", POS1 as "pos1".
  const std::pair<const char*, const std::string*> texts[] = {
      {"surface", &entry->surface},
      {"lemma", &entry->lemma},
      {"reading", &entry->lemma_reading},
      {"pos1", &entry->POS1},
      {"pos2", &entry->POS2},
      {"pos3", &entry->POS3},
      {"pos4", &entry->POS4},
      {"conjugation_type", &entry->conjugation_type},
      {"conjugation_form", &entry->conjugation_form},
  };
  for (const auto& [key, text] : texts) {
    // Lua makes its own copy of the text, so the table does not depend on the entry afterwards.
    // lua_setfield pops the value and leaves the table on top for the next key.
    lua_pushstring(L, text->c_str());
    lua_setfield(L, -2, key);
  }
}

// The two lookups test their argument themselves: a string or a number.
bool textOnTop(lua_State* L, const char* site) {
  // lua_isstring is also true for numbers. The result tells the caller whether to go on; what a
  // rejected call returns is up to each caller.
  if (lua_isstring(L, LuaBinding::topArgument(L))) return true;
  LuaBinding::logRejectedCall("Expected string argument.", __FILE__, site);
  return false;
}

int lookup(lua_State* L) {
  // Returning 0 gives the script no value at all, so `local ids = UnidicSearch.lookup({})` leaves
  // ids nil, not an empty list.
  if (!textOnTop(L, kLookupSite)) return 0;
  const std::string word = LuaBinding::checkText(L, LuaBinding::topArgument(L));
  VLOG_DEBUG("[LUA] Unidict lookup for '{}'\n", word);
  return luaPushVectorInt(L, unidict()->lookup(word));
}

int lookupFirst(lua_State* L) {
  if (!textOnTop(L, kLookupFirstSite)) {
    // Unlike lookup, a rejected argument still yields a table, with `found` false, so scripts can
    // index the result without a nil check. It looks the same as a word that was not found.
    pushEntry(L, std::nullopt);
    return 1;
  }
  const std::string word = LuaBinding::checkText(L, LuaBinding::topArgument(L));
  VLOG_DEBUG("[LUA] Unidict lookup_first for '{}'\n", word);
  // Kept in a local because the entry is needed twice: for the table and then for the log line.
  const auto entry = unidict()->lookup_first(word);
  pushEntry(L, entry);
  if (entry)
    VLOG_DEBUG("[LUA] Unidict lookup_first - Found: POS1='{}', lemma='{}'\n", entry->POS1, entry->lemma);
  else
    VLOG_DEBUG("[LUA] Unidict lookup_first - Word '{}' not found\n", word);
  return 1;
}

int getEntry(lua_State* L) {
  const std::uint32_t id = LuaBinding::checkU32(L, LuaBinding::topArgument(L));
  VLOG_DEBUG("[LUA] Unidict get_entry for ID {}\n", id);
  // The temporary result lives until the end of this statement, which covers the whole of
  // pushEntry.
  pushEntry(L, unidict()->get_entry(id));
  return 1;
}

using IdsOf = std::vector<std::uint32_t> (Search::DictSearch::UNIDICT::*)(const std::string&);

// Ids by one text column; the log line names the operation.
template <IdsOf Operation, const char* Name>
int idsByText(lua_State* L) {
  // Takes its text through checkText alone, without the textOnTop test that lookup and lookupFirst
  // make first.
  const std::string text = LuaBinding::checkText(L, LuaBinding::topArgument(L));
  VLOG_DEBUG("[LUA] Unidict {} for '{}'\n", Name, text);
  // The member pointer type here is non-const, so the front end must be reached through a
  // non-const object.
  return luaPushVectorInt(L, ((*unidict()).*Operation)(text));
}

using TextOf = std::string (Search::DictSearch::UNIDICT::*)(std::uint32_t);

// One column by id, pushed up to its first zero byte.
template <TextOf Operation, const char* Name>
int textById(lua_State* L) {
  const std::uint32_t id = LuaBinding::checkU32(L, LuaBinding::topArgument(L));
  VLOG_DEBUG("[LUA] Unidict {} for ID {}\n", Name, id);
  // The string returned by the operation is a temporary; it lasts until the statement ends, and
  // lua_pushstring has copied it by then.
  lua_pushstring(L, ((*unidict()).*Operation)(id).c_str());
  return 1;
}

// A surface without a cost gives nil, which keeps it apart from a real cost of 0; in Lua 0 counts
// as true, so `if cost then` tests for presence.
int surfaceCost(lua_State* L) {
  const std::optional<int> cost = unidict()->surface_cost(LuaBinding::checkText(L, LuaBinding::topArgument(L)));
  if (cost)
    lua_pushinteger(L, *cost);
  else
    lua_pushnil(L);
  return 1;
}

using UNIDICT = Search::DictSearch::UNIDICT;

// Named arrays are needed because a string literal cannot be a template argument. They only feed
// the `Name` parameter of the two templates, for the log lines.
constexpr char kIdBySurface[] = "id_by_surface";
constexpr char kIdByLemma[] = "id_by_lemma";
constexpr char kSurfaceById[] = "surface_by_id";
constexpr char kLemmaById[] = "lemma_by_id";
constexpr char kLemmaReadingById[] = "lemma_reading_by_id";
constexpr char kPos1ById[] = "pos1_by_id";
constexpr char kPos2ById[] = "pos2_by_id";
constexpr char kConjugationTypeById[] = "conjugation_type_by_id";
constexpr char kConjugationFormById[] = "conjugation_form_by_id";

// The rows with a text key use idsByText and those with an id key use textById, each bound to one
// column. A new column needs a name constant above and a row here, before the null row that ends
// the list.
constexpr luaL_Reg kUnidicSearch[] = {
    {"lookup", VELRA_LUA_BINDING(kLookupSite, lookup)},
    {"lookupFirst", VELRA_LUA_BINDING(kLookupFirstSite, lookupFirst)},
    {"getEntry", VELRA_LUA_BINDING("DictSearch_UNIDICT_get_entry", getEntry)},
    {"IDbySurface", VELRA_LUA_BINDING("DictSearch_UNIDICT_id_by_surface",
                                      idsByText<&UNIDICT::id_by_surface, kIdBySurface>)},
    {"IDbyLemma", VELRA_LUA_BINDING("DictSearch_UNIDICT_id_by_lemma",
                                    idsByText<&UNIDICT::id_by_lemma, kIdByLemma>)},
    {"surfaceByID", VELRA_LUA_BINDING("DictSearch_UNIDICT_surface_by_id",
                                      textById<&UNIDICT::surface_by_id, kSurfaceById>)},
    {"lemmaByID", VELRA_LUA_BINDING("DictSearch_UNIDICT_lemma_by_id",
                                    textById<&UNIDICT::lemma_by_id, kLemmaById>)},
    {"lemmaReadingByID",
     VELRA_LUA_BINDING("DictSearch_UNIDICT_lemma_reading_by_id",
                       textById<&UNIDICT::lemma_reading_by_id, kLemmaReadingById>)},
    {"pos1ByID", VELRA_LUA_BINDING("DictSearch_UNIDICT_pos1_by_id",
                                   textById<&UNIDICT::pos1_by_id, kPos1ById>)},
    {"pos2ByID", VELRA_LUA_BINDING("DictSearch_UNIDICT_pos2_by_id",
                                   textById<&UNIDICT::pos2_by_id, kPos2ById>)},
    {"conjugationTypeByID",
     VELRA_LUA_BINDING("DictSearch_UNIDICT_conjugation_type_by_id",
                       textById<&UNIDICT::conjugation_type_by_id, kConjugationTypeById>)},
    {"conjugationFormByID",
     VELRA_LUA_BINDING("DictSearch_UNIDICT_conjugation_form_by_id",
                       textById<&UNIDICT::conjugation_form_by_id, kConjugationFormById>)},
    {"surfaceCost", VELRA_LUA_BINDING("DictSearch_UNIDICT_surface_cost", surfaceCost)},
    {nullptr, nullptr},
};

}  // namespace

void registerUnidicSearch(lua_State* L) {
  VELRA_TIMED_AS("registerUnidicSearch");
  VLOG_DEBUG("[LUA] Registering UnidicSearch module\n");
  LuaBinding::setGlobalTable(L, "UnidicSearch", kUnidicSearch);
}

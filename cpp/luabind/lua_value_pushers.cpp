#include "luabind/lua_value_pushers.h"

#include <climits>
#include <cstddef>

#include <lauxlib.h>

#include "metrics/metrics.h"

// Lua is built as C++ here, so a Lua error raised by a check below unwinds as
// an exception: the open timer and any partial result are destroyed properly.

namespace {

// The absolute index of the table argument; raises when it is no table.
int tableArgument(lua_State* L, int index) {
  if (!lua_istable(L, index)) luaL_error(L, "Expected a table as the argument");
  return lua_absindex(L, index);
}

// A size hint for lua_createtable, which takes an int.
int presize(std::size_t n) {
  return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

char32_t low32(lua_Integer v) { return static_cast<char32_t>(static_cast<std::uint64_t>(v)); }

// Runs read(L) with items 1..#t of the table pushed on top in turn, read with
// metamethods honoured; the raw length decides where it stops.
template <typename Read>
void forEachArrayItem(lua_State* L, int index, Read read) {
  lua_Unsigned n = lua_rawlen(L, index);
  for (lua_Unsigned i = 1; i <= n; ++i) {
    lua_geti(L, index, static_cast<lua_Integer>(i));
    read(L);
    lua_pop(L, 1);
  }
}

// A new table holding the values as integers at 1..n.
template <typename Values>
void pushIntegerArray(lua_State* L, const Values& values) {
  lua_createtable(L, presize(values.size()), 0);
  lua_Integer i = 0;
  for (auto v : values) {
    lua_pushinteger(L, static_cast<lua_Integer>(v));
    lua_rawseti(L, -2, ++i);
  }
}

// nil for no items, else a new table with each item pushed by pushItem at 1..n.
template <typename Item>
void pushArrayOrNil(lua_State* L, const std::vector<Item>& items,
                    int (*pushItem)(lua_State*, const Item&)) {
  if (items.empty()) {
    lua_pushnil(L);
    return;
  }
  lua_createtable(L, presize(items.size()), 0);
  lua_Integer i = 0;
  for (const Item& item : items) {
    pushItem(L, item);
    lua_rawseti(L, -2, ++i);
  }
}

}  // namespace

std::vector<char32_t> luaPopChar32Array(lua_State* L, int index) {
  VELRA_TIMED_AS("luaPopChar32Array");
  index = tableArgument(L, index);
  std::vector<char32_t> out;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    int isInteger = 0;
    lua_Integer v = lua_tointegerx(L, -1, &isInteger);
    out.push_back(isInteger ? low32(v) : 0);
    lua_pop(L, 1);
  }
  return out;
}

std::u32string luaPopU32String(lua_State* L, int index) {
  VELRA_TIMED_AS("luaPopU32String");
  index = tableArgument(L, index);
  std::u32string out;
  forEachArrayItem(L, index, [&out](lua_State* S) { out.push_back(low32(luaL_checkinteger(S, -1))); });
  return out;
}

std::string luaPopString(lua_State* L, int index) {
  VELRA_TIMED_AS("luaPopString");
  index = tableArgument(L, index);
  std::string out;
  forEachArrayItem(L, index, [&out](lua_State* S) { out.append(luaL_checklstring(S, -1, nullptr)); });
  return out;
}

int luaPushString(lua_State* L, const std::string& s) {
  VELRA_TIMED_AS("luaPushString");
  lua_pushlstring(L, s.data(), s.size());
  return 1;
}

int luaPushU32String(lua_State* L, const std::u32string& s) {
  VELRA_TIMED_AS("luaPushU32String");
  pushIntegerArray(L, s);
  return 1;
}

int luaPushVectorInt(lua_State* L, const std::vector<std::uint32_t>& v) {
  VELRA_TIMED_AS("luaPushVectorInt");
  pushIntegerArray(L, v);
  return 1;
}

int luaPushMapStringInt(lua_State* L, const std::map<std::string, int>& m) {
  VELRA_TIMED_AS("luaPushMapStringInt");
  if (m.empty()) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, presize(m.size()));
  for (const auto& [key, value] : m) {
    lua_pushstring(L, key.c_str());
    lua_pushinteger(L, value);
    lua_settable(L, -3);
  }
  return 1;
}

// The element pushers time themselves, so each element counts as one call
// of the element pusher's site.
int luaPushVectorString32(lua_State* L, const std::vector<std::u32string>& v) {
  VELRA_TIMED_AS("luaPushVectorString32");
  pushArrayOrNil(L, v, luaPushU32String);
  return 1;
}

int luaPushVectorString(lua_State* L, const std::vector<std::string>& v) {
  VELRA_TIMED_AS("luaPushVectorString");
  pushArrayOrNil(L, v, luaPushString);
  return 1;
}

// What the dictionary-search tables share: the front door, and results
// pushed in the shapes of the binding conventions.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include <lua.h>

#include "luabind/binding_kit.h"
#include "luabind/lua_value_pushers.h"
#include "search/dict_search.h"

namespace LuaBinding {

// One front end of the shared front door, asked afresh on every call and
// held for the whole of it: the result keeps the front door alive, so a
// release on another thread cannot free it under a running call. A host that
// released it gets a Lua error (through the binding's guard), not a crash.
template <auto Member>
auto frontEnd() {
  std::shared_ptr<Search::DictSearch> door = Search::DictSearch::acquire();
  if (!door) throw std::runtime_error("The search front door has been released");
  auto* end = ((*door).*Member).get();
  return std::shared_ptr<std::remove_pointer_t<decltype(end)>>(std::move(door), end);
}

// Id lists as arrays (empty table when none), string lists as arrays or nil,
// texts with their full length, numbers as non-negative integers.
inline int pushResult(lua_State* L, const std::vector<std::uint32_t>& ids) {
  return luaPushVectorInt(L, ids);
}
inline int pushResult(lua_State* L, const std::vector<std::string>& texts) {
  return luaPushVectorString(L, texts);
}
inline int pushResult(lua_State* L, const std::string& text) { return luaPushString(L, text); }
inline int pushResult(lua_State* L, std::uint32_t number) {
  lua_pushinteger(L, static_cast<lua_Integer>(number));
  return 1;
}

}  // namespace LuaBinding

// The Unicode table: UTF-8 text or UTF-16 code units to arrays of code points,
// and code points back to UTF-8.
#include <algorithm>
#include <cstddef>
#include <string>

#include "luabind/binding_kit.h"
#include "luabind/lua_value_pushers.h"
#include "luabind/registrations.h"
#include "razudud/unicode/unicode_convert.h"

namespace {

// UTF-16 code units from the array argument: the low 16 bits of each integer.
std::u16string utf16Units(lua_State* L, int index) {
  std::u32string items = luaPopU32String(L, index);
  std::u16string units(items.size(), u'\0');
  std::transform(items.begin(), items.end(), units.begin(),
                 [](char32_t item) { return static_cast<char16_t>(item); });
  return units;
}

int toUTF32(lua_State* L) {
  if (lua_type(L, 1) == LUA_TSTRING) {
    std::size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    return luaPushU32String(L, UnicodeConvert::toUTF32(std::string(s, len)));
  }
  if (lua_istable(L, 1)) {
    std::u16string units = utf16Units(L, 1);
    bool ok = true;
    std::u32string text = UnicodeConvert::detail::utf16ToUtf32(units, &ok);
    if (!ok) return luaL_error(L, "Unicode.toUTF32 received invalid UTF-16 data");
    return luaPushU32String(L, text);
  }
  return luaL_error(L, "Unicode.toUTF32 expects a UTF-8 string or an array of UTF-16 code units");
}

int fromUTF32(lua_State* L) {
  if (!lua_istable(L, 1)) return luaL_error(L, "Unicode.fromUTF32 expects an array of code points");
  return luaPushString(L, UnicodeConvert::fromUTF32(luaPopU32String(L, 1)));
}

constexpr luaL_Reg kUnicodeMembers[] = {
    {"toUTF32", VELRA_LUA_BINDING("Unicode_toUTF32", toUTF32)},
    {"fromUTF32", VELRA_LUA_BINDING("Unicode_fromUTF32", fromUTF32)},
    {nullptr, nullptr},
};

}  // namespace

void registerUnicode(lua_State* L) { LuaBinding::setGlobalTable(L, "Unicode", kUnicodeMembers); }

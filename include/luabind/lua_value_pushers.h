// Conversions between native strings and containers and Lua values, for the
// native functions the library registers in Lua. Each runs on the thread that
// holds the Lua context's mutex and takes no lock itself.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <lua.h>

#include "velra_export.h"

// Readers of the table at the absolute stack index `index`; the stack stays as
// it was. A value that is not a table raises the Lua error "Expected a table
// as the argument".

// Every value in traversal order, cut to 32 bits; a value with no integer value is 0.
VELRA_API std::vector<char32_t> luaPopChar32Array(lua_State* L, int index);
// Items 1..#t as code points; a non-integer item raises Lua's argument error.
VELRA_API std::u32string luaPopU32String(lua_State* L, int index);
// Items 1..#t (strings or numbers) joined into one string, each up to its first zero byte.
VELRA_API std::string luaPopString(lua_State* L, int index);

// Pushers: each leaves exactly one new value on the stack and returns 1.
// Empty vectors of integers and code-point strings become empty tables; an
// empty map or vector of strings becomes nil.
VELRA_API int luaPushU32String(lua_State* L, const std::u32string& s);
VELRA_API int luaPushString(lua_State* L, const std::string& s);
VELRA_API int luaPushVectorInt(lua_State* L, const std::vector<std::uint32_t>& v);
VELRA_API int luaPushMapStringInt(lua_State* L, const std::map<std::string, int>& m);
VELRA_API int luaPushVectorString32(lua_State* L, const std::vector<std::u32string>& v);
VELRA_API int luaPushVectorString(lua_State* L, const std::vector<std::string>& v);

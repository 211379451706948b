// The conventions every native function registered with Lua follows: its own
// timing site, argument readers, the rejected-call log line, and no C++
// exception left to cross the interpreter.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include <lauxlib.h>
#include <lua.h>

#include "metrics/metrics.h"

namespace LuaBinding {

// Text as a template argument: a timing site's name and its source file.
template <std::size_t N>
struct SiteName {
  char text[N];
  constexpr SiteName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// Raises the exception's text as a Lua error, with the caller's position in
// front as luaL_error gives it; never returns.
int raiseAsLuaError(lua_State* L, const std::exception& e);

// Runs work, turning a std::exception it throws into a Lua error. Lua is built
// as C++, so its own errors (not std::exception) unwind through untouched and
// destroy the binding's locals on the way.
template <int (*Work)(lua_State*)>
int guarded(lua_State* L) {
  try {
    return Work(L);
  } catch (const std::exception& e) {
    return raiseAsLuaError(L, e);
  }
}

// A binding: a timer on its own site opened first, then the guarded work.
// The site records where the binding is listed; VELRA_LUA_BINDING fills that in.
template <SiteName Name, int (*Work)(lua_State*), SiteName File, int Line>
int binding(lua_State* L) {
  static constinit Velra::Metrics::Site site{Name.text, File.text, Line};
  Velra::Metrics::ScopedTimer timer(site);
  return guarded<Work>(L);
}

// Where a member taking `arity` arguments reads the one `depth` places from
// the top (1 is the top): at -depth, so that function and method calls
// behave alike; when the call passed fewer values, at its position instead,
// so that Lua reports "got no value" rather than reading below the
// arguments (the slot of the called function itself).
int argumentIndex(lua_State* L, int arity, int depth);

// The one argument of a one-argument member.
inline int topArgument(lua_State* L) { return argumentIndex(L, 1, 1); }

// Argument `arg` (a position, or a negative index counted from the top) as
// text up to its first zero byte. A number is converted by Lua; other types
// raise Lua's standard argument error.
std::string checkText(lua_State* L, int arg);

// The same text as a view into the Lua string, valid while the argument
// stays on the stack: for bindings that hand it on without a copy.
std::string_view checkTextView(lua_State* L, int arg);

// An unsigned 32-bit argument. A non-integer raises Lua's standard argument
// error; a negative integer or one above 4294967295 raises "integer out of
// range" at the same position.
std::uint32_t checkU32(lua_State* L, int arg);

// The low 32 bits of an integer argument, for arguments taken without a range test.
std::uint32_t checkLow32(lua_State* L, int arg);

// Logs a call that a binding rejects itself, at the info level:
// "[Lua Error]: <reason> <file>::<site>()".
void logRejectedCall(std::string_view reason, const char* file, const char* site);

// Sets every function of the list (ended by {nullptr, nullptr}) as a global
// of its own name, in list order.
void setGlobalFunctions(lua_State* L, const luaL_Reg* functions);

// Builds a table as a Lua library does, pre-sized for exactly `count` members
// (the list ended by {nullptr, nullptr}), and sets it as the global `name`.
void setGlobalTable(lua_State* L, const char* name, const luaL_Reg* members, int count);

template <std::size_t N>
void setGlobalTable(lua_State* L, const char* name, const luaL_Reg (&members)[N]) {
  static_assert(N > 0, "a member list ends with {nullptr, nullptr}");
  setGlobalTable(L, name, members, static_cast<int>(N - 1));
}

}  // namespace LuaBinding

// The lua_CFunction of a binding timed on the site `name`:
// {"isJKanji", VELRA_LUA_BINDING("l_isJKanji", classify<KanaProc::isJKanji>)}.
#define VELRA_LUA_BINDING(name, ...) (::LuaBinding::binding<name, __VA_ARGS__, __FILE__, __LINE__>)

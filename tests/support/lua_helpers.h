// Lua helpers for tests: modules and snippets in the library's shared state.
#pragma once

#include <string>

#include <lua.h>

namespace velra_test {

// Puts a module written in Lua into the shared state's package.preload.
void definePreloadModule(const std::string& name, const std::string& source);

// Runs a snippet in the shared state under the context's mutex; returns the
// error text, or "" when it ran.
std::string runLua(const std::string& source);

// The shared state's global `name` as text ("" when not a string or number).
std::string globalText(const std::string& name);

}  // namespace velra_test

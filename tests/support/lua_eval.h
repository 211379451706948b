// Evaluates Lua snippets in the library's shared state and renders what they
// return as text, so that tests compare Lua results in tables of cases.
#pragma once

#include <initializer_list>
#include <span>
#include <string>

namespace velra_test {

struct LuaOutcome {
  std::string value;  // the results, rendered and joined by ", "; "" for none
  std::string error;  // the error text when the snippet raised, else ""
};

// Runs `chunk` (Lua source that may `return` values) under the context's mutex.
// Rendering: nil, booleans and numbers as tostring gives them, strings quoted
// with %q, tables as {array items, then key=value in key order}.
LuaOutcome evalLua(const std::string& chunk);

// evalLua("return " + expression).
LuaOutcome evalExpression(const std::string& expression);

// An expression and what it gives: its rendered results, or the error text
// it raises ("" for none).
struct LuaCase {
  const char* expression;
  const char* value;
  const char* error;
};

// Evaluates each case's expression and expects its value and its error.
void expectCases(std::span<const LuaCase> cases);
void expectCases(std::initializer_list<LuaCase> cases);

// Runs a LuaUnit script file through runScriptFromTextFile. The script ends
// with `luaunitFailures = lu.LuaUnit.run(...)`; returns that count, or -1 when
// the file did not load or did not get that far.
int runLuaUnitFile(const std::string& path);

}  // namespace velra_test

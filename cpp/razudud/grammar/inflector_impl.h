// What the inflectors share inside the library: the state behind
// Grammar::BaseInflector and the table of its form operations.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "grammar/inflector_base.h"
#include "luabind/lua_table_facade.h"

namespace Grammar {

namespace detail {

// The form operations, in the order of BaseInflector's declarations.
enum Form : int {
  PresentNegative, PastPlain, PastNegative, PresentNegativeContinous, PresumptiveVolitional,
  PastPresumptive, Passive, Potential, Causative, Conjunctive, Adverbial, CausativePassive,
  Imperative, PoliteForm, Desire, EasyToDo, DifficultyToDo, Excessiveness, Simultaneous,
  PoliteImparative, Negative, Past, FormCount
};

// Per form, the Lua method that answers it (an index of the methods the
// inflectors call, each with its timing site), or -1 for none.
using FormMethods = int[FormCount];

// The Lua modules' own method per form.
extern const FormMethods kStandardMethods;

// Per form, a fixed text that stands for the method's answer, or null.
using FormTexts = std::array<const char*, FormCount>;

}  // namespace detail

struct BaseInflector::Impl {
  explicit Impl(const std::string& moduleName);

  // Calls the target's method on its timing site: its text, or "" when the
  // call fails in any way (logged).
  std::string callMethod(int method);
  // The current form for one operation.
  std::string produce(int form);
  // Binds the Lua instance that module's new makes of luaWord, the plain form
  // being word; throws LuaScripting::LuaException on refusal.
  void bind(const std::string& word, const std::string& luaWord);

  std::unique_ptr<LuaScripting::LuaTableFacade> facade;
  std::string plain;
  std::string current;
  // The module itself, whose new binds every word: an instance's class is not
  // always the module (the adjective dispatcher makes i- or na-adjectives).
  std::unique_ptr<LuaScripting::LuaTableFacade> module;
  // The irregular verbs' inflector changes these: its own method table, the
  // text before the tail, the kanji that writes the tail's first kana and
  // the forms its module lacks or its verb class answers otherwise.
  const detail::FormMethods* methods = &detail::kStandardMethods;
  std::string head;
  std::string kanji;
  const detail::FormTexts* fixed = nullptr;
};

}  // namespace Grammar

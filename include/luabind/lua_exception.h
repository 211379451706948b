// LuaScripting::LuaException: what the Lua host throws when creating the
// shared state, opening a module or calling into Lua fails.
#pragma once

#include <stdexcept>
#include <string>

#include "velra_export.h"

namespace LuaScripting {

// what() is "LuaException: " followed by the text given.
class VELRA_API LuaException : public std::runtime_error {
 public:
  explicit LuaException(const std::string& text);
  ~LuaException() override;
};

}  // namespace LuaScripting

// LuaScriptExecutor: loads one Lua chunk (from a string, a file or memory)
// into the shared state and runs it; runScriptFromTextFile is the host's door.
#pragma once

#include <lua.h>

#include "velra_export.h"

// Made for one use on the context's shared state, which it borrows. Except
// where noted, the caller holds the context's mutex. Load errors and run
// errors are logged, never thrown.
class VELRA_API LuaScriptExecutor {
 public:
  LuaScriptExecutor();

  // Leave the compiled chunk on the stack for execute() when they return true.
  bool loadScriptFromString(const char* source);
  // Source text or a precompiled chunk; a first line starting with "#" is skipped.
  bool loadScriptFromTextFile(const char* path);
  // Loads nothing: precompiled files go through loadScriptFromTextFile.
  bool loadScriptFromBinaryFile(const char* path);
  // Loads and runs the bytes [begin, end); takes the mutex itself.
  void loadScriptFromResource(const char* begin, const char* end);

  // Whether the global `name` is a function.
  bool isFuncExists(const char* name);

  // Runs the chunk on top of the stack in protected mode and consumes it.
  void execute();

 private:
  bool reportLoad(int status);

  lua_State* luaState;
};

// Loads the file into the shared state (created on first use) and runs it,
// holding the context's mutex throughout. True when the file loaded; an error
// while it runs is only logged. Creating the state may throw LuaException.
VELRA_API bool runScriptFromTextFile(const char* path);

// The library's 26 embedded Lua modules and the loader that puts one of them
// into a state's package.preload, to run on its first require.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <lua.h>

#include "velra_export.h"

struct BytecodeResource {
  const char* data;    // first byte of the chunk
  std::uint64_t size;  // its length in bytes
};

// The module names in preload order; a module's name is also its key in
// bytecodeResources and the name other modules require it by.
VELRA_API extern const std::vector<std::string> preloadModuleNames;
VELRA_API extern const std::map<std::string, BytecodeResource> bytecodeResources;

// A copy of the module's bytes, zero bytes included; empty for an unknown name.
VELRA_API std::string loadBytecodeFromResource(const std::string& name);

// True when package.preload[name] now holds the module's loaded chunk. The
// chunk does not run here. Leaves the stack as it found it.
VELRA_API bool preloadModule(lua_State* L, const std::string& name);

/*
 * Hands the names to preloadModule one by one; a failure does not undo the earlier preloads, and
 * an empty list gives true.
 */
#include "luabind/preload_chain.h"

#include "luabind/lua_module_loader.h"
#include "tinylog/tinylog.h"

bool preloadModuleChain(lua_State* L, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!preloadModule(L, name)) {
      VLOG_DEBUG("Could not preload module {}\n", name);
      VLOG_WARN("Could not preload module {}; the modules after it are not preloaded\n", name);
      return false;
    }
  }
  return true;
}

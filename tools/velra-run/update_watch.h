// The update as velra-run shows it: the script's updateDatabases runs the
// library's detailed update with a progress callback, and the terminal gets
// one line per dictionary (name, percentage, then rows and seconds).
#pragma once

#include <lua.h>

namespace VelraRun {

// Replaces the global updateDatabases of the state with the watched form;
// same arguments (none) and result (a boolean) as the library's.
void installWatchedUpdate(lua_State* L);

}  // namespace VelraRun

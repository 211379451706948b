// The update as velra-run shows it: the script's updateDatabases runs the
// library's detailed update with its progress and step callbacks, and the
// terminal gets one line per dictionary (name, percentage, then rows and
// seconds) and, when it fails, the reason the library reports.
#pragma once

#include <lua.h>

namespace VelraRun {

// Replaces the global updateDatabases of the state with the watched form;
// same arguments (none) and result (a boolean) as the library's.
void installWatchedUpdate(lua_State* L);

// True when the last update the script ran did not succeed.
bool lastUpdateFailed();

}  // namespace VelraRun

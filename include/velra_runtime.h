// Start-up and shut-down of the library: the host calls velraCoreInit first
// and velraCoreShutdown last; the profiler report can be written any time.
#pragma once

#include <string>

#include "velra_export.h"

// Paths the host supplies at start-up; an empty field is not given.
struct VelraCoreConfig {
  std::string configPath;    // the settings file
  std::string mainDbPath;    // the main corpus database file
  std::string userDbDir;     // the folder of the user database
  std::string appDir;        // the application folder
  std::string resourcesDir;  // the resources folder
  std::string modelsDir;     // the models folder
  std::string stateDir;      // where the log and profiler reports go
};

// Applies the paths on every call, then starts the library as below.
VELRA_API void velraCoreInit(VelraCoreConfig const& config);

// Once per process: starts logging as the settings say, sweeps scratch
// leftovers of dead processes and registers the exit-time shut-down.
VELRA_API void velraCoreInit();

// Once per process: removes this process's scratch folder, writes the
// profiler report and stops logging. The exit handler calls it if the host
// did not.
VELRA_API void velraCoreShutdown();

// Writes the profiler report; true when at least one report file was written.
VELRA_API bool velraWriteProfile();

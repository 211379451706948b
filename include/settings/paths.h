// Path rules: where the library finds its configuration file, its folders
// and its two databases, from the host's overrides or the built-in rules.
#pragma once

#include <string>

#include "velra_export.h"

namespace Settings {

// Host overrides of the file and folder paths; an empty field is not set.
struct PathOverrides {
  std::string configPath;
  std::string appDir;
  std::string resourcesDir;
  std::string modelsDir;
  std::string stateDir;
};

VELRA_API void setPathOverrides(PathOverrides const& overrides);
VELRA_API PathOverrides getPathOverrides();

// Replaces both database overrides: the main corpus file and the folder of
// the user database. Empty texts clear them.
VELRA_API void setDatabasePathOverrides(std::string const& mainDbPath,
                                        std::string const& userDbDir);

VELRA_API std::string getResourcesDir();
VELRA_API std::string getModelsDir();

// `name` under the state folder, or `name` alone when none is set.
VELRA_API std::string getStatePath(std::string const& name);

// A file the host ships: under the application or models folder when it is
// there, else under the resources folder.
VELRA_API std::string resolveShippedFile(std::string const& name);

// The main corpus file; the computed form is cached by its inputs and its
// folder is created.
VELRA_API std::string getMainDatabasePath();

// The user database file; without the folder override its folder is created.
VELRA_API std::string getUserDatabasePath();

}  // namespace Settings

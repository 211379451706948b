// velra-run [--config FILE] [--db FILE] [--state DIR] SCRIPT.lua
//
// Starts the library with the given paths, runs the script in its shared Lua
// state, and shuts down. Exits 0 when the script loaded (an error while it
// runs is logged, as for any host), 1 when it could not be loaded, 2 on a
// usage error.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "luabind/lua_script_executor.h"
#include "velra_runtime.h"

namespace {

struct Options {
  std::string configPath;
  std::string mainDbPath;
  std::string stateDir;
  std::string script;
};

struct PathOption {
  const char* flag;
  std::string Options::*field;
};

constexpr PathOption kPathOptions[] = {
    {"--config", &Options::configPath},
    {"--db", &Options::mainDbPath},
    {"--state", &Options::stateDir},
};

const char kUsage[] = "usage: velra-run [--config FILE] [--db FILE] [--state DIR] SCRIPT.lua\n";

const PathOption* findOption(const char* arg) {
  for (const PathOption& option : kPathOptions) {
    if (std::strcmp(arg, option.flag) == 0) return &option;
  }
  return nullptr;
}

// False with a message on stderr when the command line is not usable.
bool parseArguments(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const PathOption* option = findOption(argv[i]);
    if (!option) {
      std::fprintf(stderr, "velra-run: unknown option %s\n", argv[i]);
      return false;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "velra-run: %s needs a value\n", argv[i]);
      return false;
    }
    options.*(option->field) = argv[++i];
  }
  if (i + 1 != argc) return false;
  options.script = argv[i];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseArguments(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  VelraCoreConfig config;
  config.configPath = options.configPath;
  config.mainDbPath = options.mainDbPath;
  config.stateDir = options.stateDir;
  velraCoreInit(config);
  bool loaded = false;
  try {
    loaded = runScriptFromTextFile(options.script.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velra-run: %s\n", e.what());
  }
  if (!loaded) std::fprintf(stderr, "velra-run: could not load %s\n", options.script.c_str());
  velraCoreShutdown();
  return loaded ? 0 : 1;
}

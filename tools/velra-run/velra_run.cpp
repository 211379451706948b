// velra-run [--config FILE] [--db FILE] [--state DIR] SCRIPT.lua
//
// Starts the library with the learner's folders, checks the corpus, runs the
// script in the library's shared Lua state and shuts down. A script that
// cannot be loaded or that fails while running is reported on stderr with
// its Lua position (and traceback); the exit status tells which (see kUsage).
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include <lauxlib.h>

#include "corpus/user_notes.h"
#include "corpus_check.h"
#include "learner_files.h"
#include "luabind/lua_context.h"
#include "settings/paths.h"
#include "stop_signals.h"
#include "tinylog/tinylog.h"
#include "update_watch.h"
#include "velra_runtime.h"

namespace {

namespace fs = std::filesystem;

enum ExitCode : int {
  kRan = 0,
  kNotLoaded = 1,
  kBadCommandLine = 2,
  kFailedWhileRunning = 3,
  kUnusableFiles = 4,
  kUpdateFailed = 5,
  kCorpusInUse = 6,
};

// How long the corpus check waits for another process's write, as the
// library's own corpus connections wait.
constexpr int kCorpusBusyTimeoutMs = 10000;

struct Options {
  std::string configPath;
  std::string mainDbPath;
  std::string stateDir;
  std::string script;
  bool help = false;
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

const char kUsage[] =
    "usage: velra-run [--config FILE] [--db FILE] [--state DIR] SCRIPT.lua\n"
    "       velra-run --help\n"
    "\n"
    "Runs SCRIPT.lua in the library's Lua interpreter.\n"
    "\n"
    "  --state DIR    the learner's folder: study lists and lookup log (userdict.db3),\n"
    "                 the log (log.txt), profiler reports, and the corpus and the\n"
    "                 settings unless given below. Default: $XDG_DATA_HOME/velra\n"
    "                 (~/.local/share/velra)\n"
    "  --db FILE      the corpus. Default: corpus.db3 in the learner's folder\n"
    "  --config FILE  the settings. Default: DIR/config.yml with --state, else\n"
    "                 $XDG_CONFIG_HOME/velra/config.yml (~/.config/velra/config.yml)\n"
    "\n"
    "Exit status: 0 the script ran, 1 it could not be loaded, 2 a bad command line,\n"
    "3 it failed while running, 4 the corpus or the learner's files are not usable,\n"
    "5 the script ran but the dictionary update it started failed, 6 the corpus\n"
    "is in use by another process (still locked after 10 s of waiting).\n";

const PathOption* findOption(const char* arg) {
  for (const PathOption& option : kPathOptions) {
    if (std::strcmp(arg, option.flag) == 0) return &option;
  }
  return nullptr;
}

// False with a message on stderr when the command line is not usable.
bool parseArguments(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      options.help = true;
      return true;
    }
    const PathOption* option = findOption(argv[i]);
    if (!option) {
      std::fprintf(stderr, "velra-run: unknown option %s\n", argv[i]);
      return false;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "velra-run: %s needs a value\n", argv[i]);
      return false;
    }
    // An empty value would quietly mean the default file.
    if (argv[i + 1][0] == '\0') {
      std::fprintf(stderr, "velra-run: %s needs a path, not an empty text\n", argv[i]);
      return false;
    }
    options.*(option->field) = argv[++i];
  }
  if (i == argc) {
    std::fputs("velra-run: no script given\n", stderr);
    return false;
  }
  if (i + 1 != argc) {
    std::fprintf(stderr, "velra-run: one script at a time: %s and %s given\n", argv[i], argv[i + 1]);
    return false;
  }
  if (argv[i][0] == '\0') {
    std::fputs("velra-run: the script's name is empty\n", stderr);
    return false;
  }
  options.script = argv[i];
  return true;
}

// An XDG base folder: the variable when it holds an absolute path, else
// `fallback` under the home folder; empty when there is no home either.
std::string baseFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] != '\0') {
    home = h;
  } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
    home = entry->pw_dir;
  }
  return home.empty() ? std::string() : (fs::path(home) / fallback).string();
}

struct Paths {
  std::string userDir;
  std::string configPath;
  std::string mainDbPath;
  bool dbGiven = false;
};

std::optional<Paths> resolvePaths(Options const& options) {
  Paths paths;
  paths.userDir = options.stateDir;
  if (paths.userDir.empty()) {
    const std::string data = baseFolder("XDG_DATA_HOME", ".local/share");
    if (data.empty()) return std::nullopt;
    paths.userDir = (fs::path(data) / "velra").string();
  }
  paths.configPath = options.configPath;
  if (paths.configPath.empty()) {
    if (!options.stateDir.empty()) {
      paths.configPath = (fs::path(options.stateDir) / "config.yml").string();
    } else {
      const std::string config = baseFolder("XDG_CONFIG_HOME", ".config");
      if (config.empty()) return std::nullopt;
      paths.configPath = (fs::path(config) / "velra" / "config.yml").string();
    }
  }
  paths.dbGiven = !options.mainDbPath.empty();
  paths.mainDbPath = paths.dbGiven ? options.mainDbPath : (fs::path(paths.userDir) / "corpus.db3").string();
  return paths;
}

bool makeFolder(fs::path const& folder) {
  if (folder.empty()) return true;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (fs::is_directory(folder)) return true;
  std::fprintf(stderr, "velra-run: cannot make the folder %s: %s\n", folder.c_str(),
               (ec ? ec : std::make_error_code(std::errc::not_a_directory)).message().c_str());
  return false;
}

// A folder where the settings file should be would leave the library on
// its defaults and lose every change a script saves.
bool checkSettingsFile(std::string const& path) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return true;
  std::fprintf(stderr, "velra-run: the settings file %s is a folder\n", path.c_str());
  return false;
}

// The exit status the corpus check leaves, with its one line on stderr;
// kRan when the script may run.
int checkTheCorpus(Paths const& paths) {
  const VelraRun::CorpusCheck check = VelraRun::checkCorpus(paths.mainDbPath, kCorpusBusyTimeoutMs);
  const char* path = paths.mainDbPath.c_str();
  using Verdict = VelraRun::CorpusCheck::Verdict;
  switch (check.verdict) {
    case Verdict::Usable:
      return kRan;
    case Verdict::Missing:
      if (paths.dbGiven)
        std::fprintf(stderr, "velra-run: no corpus at %s: a new empty one is made\n", path);
      else
        std::fprintf(stderr,
                     "velra-run: no corpus at %s yet: a new empty one is made, which finds no word until a "
                     "dictionary update fills it (examples/update.lua, or scripts/local-corpus with the "
                     "sources on this machine; see the README)\n",
                     path);
      return kRan;
    case Verdict::InUse:
      std::fprintf(stderr, "velra-run: %s %s: run it again when that process is done\n", path,
                   check.reason.c_str());
      return kCorpusInUse;
    case Verdict::NotACorpus:
      std::fprintf(stderr, "velra-run: %s %s\n", path, check.reason.c_str());
      return kUnusableFiles;
    case Verdict::Damaged:
      break;
  }
  std::fprintf(stderr, "velra-run: %s %s; move it aside and build the corpus again (see the README)\n", path,
               check.reason.c_str());
  return kUnusableFiles;
}

// Message handler of the script's run: the error with a traceback.
int traceback(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (!message) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
    message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  luaL_traceback(L, L, message, 1);
  return 1;
}

std::string errorText(lua_State* L) {
  const char* text = lua_tostring(L, -1);
  return text ? text : "(error object is not a string)";
}

void pointAtTheLog() {
  const std::string log = Settings::getStatePath("log.txt");
  std::error_code ec;
  if (fs::exists(log, ec)) std::fprintf(stderr, "velra-run: the log is at %s\n", log.c_str());
}

// Loads and runs the script in the shared state, under its mutex, as the
// library's runner does, but keeps the errors for the terminal.
int runScript(std::string const& script) {
  LuaScripting::LuaContextManager& context = LuaScripting::LuaContextManager::getInstance();
  std::lock_guard lock(context.mutex);
  lua_State* L = context.getLuaState();
  const int base = lua_gettop(L);
  VelraRun::installWatchedUpdate(L);
  lua_pushcfunction(L, traceback);
  if (luaL_loadfilex(L, script.c_str(), nullptr) != LUA_OK) {
    const std::string error = errorText(L);
    lua_settop(L, base);
    VLOG_INFO("Lua Load Error: {}\n", error);
    std::fprintf(stderr, "velra-run: could not load %s: %s\n", script.c_str(), error.c_str());
    return kNotLoaded;
  }
  const int status = lua_pcall(L, 0, 0, base + 1);
  if (status != LUA_OK) {
    const std::string error = errorText(L);
    lua_settop(L, base);
    VLOG_INFO("Lua Error: {}\n", error);
    std::fflush(stdout);
    std::fprintf(stderr, "velra-run: %s failed while running:\n%s\n", script.c_str(), error.c_str());
    pointAtTheLog();
    return kFailedWhileRunning;
  }
  lua_settop(L, base);
  return kRan;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseArguments(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return kBadCommandLine;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kRan;
  }
  const std::optional<Paths> paths = resolvePaths(options);
  if (!paths) {
    std::fputs("velra-run: no home folder to keep the learner's files in: set HOME or give --state DIR\n", stderr);
    return kBadCommandLine;
  }
  const fs::path configFolder = fs::path(paths->configPath).parent_path();
  if (!makeFolder(paths->userDir) || !makeFolder(configFolder) ||
      !makeFolder(fs::path(paths->mainDbPath).parent_path()) || !checkSettingsFile(paths->configPath)) {
    return kUnusableFiles;
  }
  const std::string settingsName = fs::path(paths->configPath).filename().string();
  VelraRun::sweepInterruptedSaves(configFolder.empty() ? "." : configFolder.string(), settingsName);
  VelraRun::sweepInterruptedSaves(paths->userDir, settingsName);
  if (!VelraRun::writeDefaultSettings(paths->configPath)) return kUnusableFiles;
  if (const int checked = checkTheCorpus(*paths); checked != kRan) return checked;
  VelraRun::boundLog((fs::path(paths->userDir) / "log.txt").string());

  // Before the library starts any thread of its own.
  VelraRun::installStopSignals();
  VelraCoreConfig config;
  config.configPath = paths->configPath;
  config.mainDbPath = paths->mainDbPath;
  config.userDbDir = paths->userDir;
  config.stateDir = paths->userDir;
  velraCoreInit(config);
  // The study lists then fail call by call; the learner learns why here.
  const std::string damage = Notes::userDatabaseDamage();
  if (!damage.empty()) std::fprintf(stderr, "velra-run: %s\n", damage.c_str());
  int code = kRan;
  try {
    code = runScript(options.script);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velra-run: could not start the interpreter: %s\n", e.what());
    code = kNotLoaded;
  }
  if (code == kRan && VelraRun::lastUpdateFailed()) code = kUpdateFailed;
  velraCoreShutdown();
  VelraRun::releaseScratch();
  return code;
}

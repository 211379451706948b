/*
 * Brings the library's process-wide services up once and takes them down once. Start-up applies
 * the host's paths, then starts logging, sweeps scratch files and registers an exit handler; the
 * paths go first because logging reads the settings and the state path. Shutdown, called by the
 * host or by that handler, releases scratch files, writes the metrics profile and closes the log
 * last, since the profile step may still log. Atomic flags let one caller through each half, and
 * neither half can be repeated.
 */
#include "velra_runtime.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "metrics/metrics.h"
#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "tinylog/tinylog.h"
#include "update/scratch.h"

// The C++ runtime's exit registration, keyed by the unload handle of this
// library, so the handler runs at process exit or when the library goes.
extern "C" int __cxa_atexit(void (*func)(void*), void* arg, void* dso);
extern "C" void* __dso_handle;

namespace {

// Set once, never reset: a library that was shut down stays shut down.
std::atomic<bool> gInitDone{false};
std::atomic<bool> gShutdownDone{false};
std::atomic<bool> gInExit{false};

// tinylog's queue hint for the start-up call.
constexpr int kLogQueueHint = 200;

// Settings::LoggingLevel (Info, Warning, Debug) to the level enabled.
constexpr tinylog::Level kLevelFor[] = {tinylog::info, tinylog::warning, tinylog::debug};

void createFolder(std::string const& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // later opens report failures
}

void applyPaths(VelraCoreConfig const& config) {
  Settings::setPathOverrides(Settings::PathOverrides{config.configPath, config.appDir,
                                                     config.resourcesDir, config.modelsDir,
                                                     config.stateDir});
  createFolder(config.appDir);
  createFolder(config.stateDir);
  // Runs after the overrides and folders above, so the reload already sees them.
  if (!config.configPath.empty())
    Settings::SettingsManager::get().reloadFromFile(config.configPath, true);
  createFolder(config.userDbDir);
  if (!config.mainDbPath.empty() || !config.userDbDir.empty())
    Settings::setDatabasePathOverrides(config.mainDbPath, config.userDbDir);
}

tinylog::Config outputConfig(Settings::LoggingType type) {
  tinylog::Config config;
  if (type != Settings::LoggingType::File) return config;
  config.output = tinylog::Output::File;
  config.filePath = Settings::getStatePath("log.txt");
  // Without a state path the log goes to the process's working directory.
  if (config.filePath.empty()) config.filePath = "log.txt";
  return config;
}

// Starting the output never changes which levels are on.
void startOutput(Settings::LoggingType type) {
  unsigned mask = tinylog::level_mask();
  tinylog::detail::init_checked(outputConfig(type), kLogQueueHint);
  tinylog::set_level_mask(mask);
}

tinylog::Level levelFor(Settings::LoggingLevel level) {
  // The cast to an unsigned type lets one comparison catch both ends: 2 gives debug, while 3 or a
  // negative value, which wraps to a huge index, gives info.
  auto index = static_cast<std::size_t>(level);
  return index < std::size(kLevelFor) ? kLevelFor[index] : tinylog::info;
}

void startLogging() {
  try {
    Settings::SettingsManager& settings = Settings::SettingsManager::get();
    startOutput(settings.getLoggingTypeSettings());
    tinylog::enable(levelFor(settings.getLoggingLevelSettings()));
  } catch (std::exception const&) {
    tinylog::enable(tinylog::info);
  }
}

void sweepScratch() {
  try {
    Scratch::sweep();
  } catch (std::exception const& e) {
    VLOG_INFO("Scratch: startup sweep failed: {}\n", e.what());
  }
}

void exitHandler(void*) {
  // Set before the shutdown so that velraWriteProfile, which it calls, leaves out its log line.
  gInExit.exchange(true);
  velraCoreShutdown();
}

void registerExitHandler() {
  if (__cxa_atexit(&exitHandler, nullptr, &__dso_handle) != 0)
    VLOG_INFO("Runtime: could not register the exit-time shutdown\n");
}

std::string profileBase() {
  const char* env = std::getenv("VELRA_PROFILE");
  // A variable set to nothing counts as unset. With /tmp/p the report names /tmp/p.txt and
  // /tmp/p.csv.
  if (env && *env) return env;
  return Settings::getStatePath("metrics");
}

}  // namespace

// A later call still applies its paths, though the rest of the start-up is skipped. If a step
// throws, the steps before it stay in force and start-up goes on.
void velraCoreInit(VelraCoreConfig const& config) {
  try {
    applyPaths(config);
  } catch (std::exception const& e) {
    VLOG_DEBUG("Runtime: could not apply the configured paths: {}\n", e.what());
  }
  velraCoreInit();
}

void velraCoreInit() {
  // A concurrent second caller returns at once, possibly before the first has finished.
  if (gInitDone.exchange(true)) return;
  startLogging();
  sweepScratch();
  // Exit handlers run in reverse order of registration, so registering last puts the shutdown
  // ahead of the destructors of statics first built by the two calls above.
  registerExitHandler();
}

void velraCoreShutdown() {
  if (gShutdownDone.exchange(true)) return;
  try {
    // If this throws, the profile is not written.
    Scratch::releaseMine();
    velraWriteProfile();
  } catch (std::exception const&) {
    // Shut-down must finish: the log is closed below whatever happened.
  }
  tinylog::shutdown();
}

bool velraWriteProfile() {
  if (!Velra::Metrics::enabled()) return false;
  try {
    std::string base = profileBase();
    bool written = Velra::Metrics::dump(base);
    if (written && !gInExit.load())
      VLOG_INFO("Profiler: {} site(s) written to {}.txt and {}.csv\n",
                Velra::Metrics::siteCount(), base, base);
    return written;
  } catch (std::exception const&) {
    return false;
  }
}

// tinylog: the library's small logging layer. Levels are bits of one atomic
// mask that is tested before any formatting, so a disabled message costs a
// load and a branch.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "velra_export.h"

namespace tinylog {

enum Level : std::uint8_t { trace = 0, debug = 1, info = 2, warning = 3, error = 4 };

constexpr unsigned kAllLevels = 0x1Fu;

// Where messages go once init_checked has run.
enum class Output : std::uint8_t { Console = 0, File = 1 };

struct Config {
  Output output = Output::Console;
  std::string filePath;           // the one file sink, when output is File
  bool appendToFile = true;       // keep earlier sessions' lines
  bool flushEveryMessage = true;  // a crash must not lose the last lines
};

struct SourceLoc {
  const char* file;
  const char* function;
  int line;
};

// Receives every message that passes the mask, before the sink; for tests.
using CaptureHook = std::function<void(Level, std::string_view)>;

namespace detail {
VELRA_API extern std::atomic<unsigned> g_level_mask;

// Starts the configured output. queueHint is accepted for interface
// compatibility; messages are written synchronously. Throws
// std::runtime_error when the log file cannot be opened.
VELRA_API void init_checked(Config const& config, int queueHint);

VELRA_API void vlog(Level level, SourceLoc const& loc, fmt::string_view format,
                    fmt::format_args args);
}  // namespace detail

inline bool is_enabled(Level level) {
  return (detail::g_level_mask.load(std::memory_order_relaxed) >> level) & 1u;
}

VELRA_API unsigned level_mask();
VELRA_API void set_level_mask(unsigned mask);

// Turns on `level` and every level above it, and nothing below.
VELRA_API void enable(Level level);

// Flushes and closes the output; later messages reach only a capture hook.
// Safe to call more than once.
VELRA_API void shutdown();

// Installs (or with an empty hook removes) the capture hook.
VELRA_API void set_capture_hook(CaptureHook hook);

template <typename... Args>
inline void log(Level level, SourceLoc const& loc, fmt::format_string<Args...> format,
                Args&&... args) {
  if (!is_enabled(level)) return;
  detail::vlog(level, loc, format, fmt::make_format_args(args...));
}

// Collects messages while alive and enables every level; restores the
// previous mask and hook on destruction. Single scope at a time.
class VELRA_API Capture {
 public:
  struct Line {
    Level level;
    std::string text;
  };

  explicit Capture(unsigned mask = kAllLevels);
  ~Capture();
  Capture(Capture const&) = delete;
  Capture& operator=(Capture const&) = delete;

  std::vector<Line> lines() const;
  // Texts only, in order, optionally of one level.
  std::vector<std::string> texts() const;
  std::vector<std::string> texts(Level level) const;
  bool contains(std::string_view needle) const;
  void clear();

 private:
  struct State;
  State* state_;
  unsigned savedMask_;
};

}  // namespace tinylog

#define VELRA_LOG(level, ...) \
  ::tinylog::log((level), ::tinylog::SourceLoc{__FILE__, __func__, __LINE__}, __VA_ARGS__)
#define VLOG_TRACE(...) VELRA_LOG(::tinylog::trace, __VA_ARGS__)
#define VLOG_DEBUG(...) VELRA_LOG(::tinylog::debug, __VA_ARGS__)
#define VLOG_INFO(...) VELRA_LOG(::tinylog::info, __VA_ARGS__)
#define VLOG_WARN(...) VELRA_LOG(::tinylog::warning, __VA_ARGS__)
#define VLOG_ERROR(...) VELRA_LOG(::tinylog::error, __VA_ARGS__)

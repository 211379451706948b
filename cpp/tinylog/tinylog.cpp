/*
 * Formats log messages and writes them to stderr, to a file or nowhere, passing each one to an
 * optional hook first. A single process-wide sink, guarded by its mutex, holds the destination and
 * the hook; the level mask is a separate atomic that can be read without that lock. vlog does not
 * consult the mask itself. Capture borrows both hook and mask for its lifetime to collect messages
 * in memory.
 */
#include "tinylog/tinylog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include <fmt/format.h>

namespace tinylog {

namespace detail {
// Info and above until start-up says otherwise.
std::atomic<unsigned> g_level_mask{0x1Cu};
}  // namespace detail

namespace {

// Closed drops output after shutdown, though the hook still runs; init_checked can open the sink
// again.
enum class SinkState { Console, File, Closed };

struct Sink {
  std::mutex mutex;
  SinkState state = SinkState::Console;
  std::FILE* file = nullptr;
  bool flushEveryMessage = true;
  CaptureHook hook;
};

// Never destroyed: logging from other static destructors stays safe.
Sink& sink() {
  static Sink* s = new Sink;
  return *s;
}

const char* levelName(Level level) {
  static const char* const names[] = {"trace", "debug", "info", "warning", "error"};
  return level <= error ? names[level] : "?";
}

std::string timestamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  // Milliseconds come from the same `now` as the seconds, so the two parts agree: 1700000000123 ms
  // since the epoch gives 123.
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return fmt::format("{}.{:03d}", buf, static_cast<int>(ms));
}

const char* baseName(const char* path) {
  const char* base = path;
  for (const char* p = path; p && *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base ? base : "";
}

void closeFileLocked(Sink& s) {
  if (s.file) {
    std::fflush(s.file);
    std::fclose(s.file);
    s.file = nullptr;
  }
}

}  // namespace

namespace detail {

void init_checked(Config const& config, int /*queueHint*/) {
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  if (config.output == Output::File) {
    // The new file is opened before the old one is closed, so a failed open throws with the
    // current destination still working.
    std::FILE* f = std::fopen(config.filePath.c_str(), config.appendToFile ? "a" : "w");
    if (!f) throw std::runtime_error("tinylog: cannot open log file " + config.filePath);
    closeFileLocked(s);
    s.file = f;
    s.state = SinkState::File;
  } else {
    closeFileLocked(s);
    s.state = SinkState::Console;
  }
  s.flushEveryMessage = config.flushEveryMessage;
}

void vlog(Level level, SourceLoc const& loc, fmt::string_view format, fmt::format_args args) {
  std::string text;
  // Formatting happens before the lock is taken, keeping the hold short. A mismatch between format
  // and arguments becomes the logged text, so a bad log call does not throw that error at its
  // caller.
  try {
    text = fmt::vformat(format, args);
  } catch (std::exception const& e) {
    text = fmt::format("(bad log format \"{}\": {})\n", std::string_view(format.data(), format.size()),
                       e.what());
  }
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  // Runs under the sink's mutex, which is not recursive: a hook that logs or sets another hook
  // would deadlock.
  if (s.hook) s.hook(level, text);
  std::FILE* out = nullptr;
  if (s.state == SinkState::File) out = s.file;
  else if (s.state == SinkState::Console) out = stderr;
  if (!out) return;
  bool newline = !text.empty() && text.back() == '\n';
  std::fprintf(out, "[%s] [%s] [%s:%d %s] %s%s", timestamp().c_str(), levelName(level),
               baseName(loc.file), loc.line, loc.function ? loc.function : "", text.c_str(),
               newline ? "" : "\n");
  if (s.flushEveryMessage) std::fflush(out);
}

}  // namespace detail

unsigned level_mask() { return detail::g_level_mask.load(std::memory_order_relaxed); }

void set_level_mask(unsigned mask) {
  detail::g_level_mask.store(mask & kAllLevels, std::memory_order_relaxed);
}

void enable(Level level) {
  // Sets the bits from `level` upward. For warning, index 3, (1 << 3) - 1 is 7, so bits 0 to 2 are
  // cleared and warning and error remain. A level above error turns everything off.
  unsigned mask = level > error ? 0u : (kAllLevels & ~((1u << level) - 1u));
  set_level_mask(mask);
}

void shutdown() {
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  closeFileLocked(s);
  if (s.state == SinkState::Console) std::fflush(stderr);
  s.state = SinkState::Closed;
}

void set_capture_hook(CaptureHook hook) {
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  s.hook = std::move(hook);
}

// --- Capture ---------------------------------------------------------------

struct Capture::State {
  // Separate from the sink's mutex, so captured lines can be read while other threads log.
  mutable std::mutex mutex;
  std::vector<Line> lines;
};

Capture::Capture(unsigned mask) : state_(new State), savedMask_(level_mask()) {
  State* st = state_;
  // The hook goes in before the mask changes, so messages the new mask lets through are already
  // collected. It holds the state pointer and not `this`.
  set_capture_hook([st](Level level, std::string_view text) {
    std::lock_guard lock(st->mutex);
    st->lines.push_back({level, std::string(text)});
  });
  set_level_mask(mask);
}

Capture::~Capture() {
  // Clearing the hook waits for the sink's mutex, so no hook call is still using the state when it
  // is deleted.
  set_capture_hook({});
  set_level_mask(savedMask_);
  delete state_;
}

std::vector<Capture::Line> Capture::lines() const {
  // Returns a copy, so the search and text helpers walk it without holding the lock.
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

std::vector<std::string> Capture::texts() const {
  std::vector<std::string> out;
  for (auto const& l : lines()) out.push_back(l.text);
  return out;
}

std::vector<std::string> Capture::texts(Level level) const {
  std::vector<std::string> out;
  for (auto const& l : lines())
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool Capture::contains(std::string_view needle) const {
  for (auto const& l : lines())
    if (l.text.find(needle) != std::string::npos) return true;
  return false;
}

void Capture::clear() {
  std::lock_guard lock(state_->mutex);
  state_->lines.clear();
}

}  // namespace tinylog

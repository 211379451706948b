/*
 * Turns the callbacks of a dictionary update into progress lines on stderr. The Lua function
 * watchedUpdate hands the library two callbacks that feed one Watch: a token closes the open line
 * and may open the next, and a step report moves the percentage and records how the step ended.
 * Once the library returns, finish closes the last line and prints the reason for a failure. The
 * result goes back to Lua and also into a flag that outlives the call, for lastUpdateFailed.
 */
#include "update_watch.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "dicts/dict_mgmt.h"
#include "settings/paths.h"
#include "stop_signals.h"
#include "tinylog/tinylog.h"

namespace VelraRun {
namespace {

using Clock = std::chrono::steady_clock;

struct Step {
  const char* token;
  const char* shown;
};

constexpr Step kSteps[] = {
    {"dict.jlpt", "JLPT"},
    {"dict.jmdict", "JMdict"},
    {"dict.tatoeba", "Tatoeba"},
    {"dict.tatoeba_audio", "Tatoeba audio"},
    {"dict.kanjidic", "KANJIDIC2"},
    {"dict.kanjivg", "KanjiVG"},
    {"dict.wordnet", "WordNet synonyms"},
    {"dict.unidic", "UniDic"},
};

// Re-indexing follows the "settings" token; it gets a line of its own.
constexpr Step kIndexing = {"settings", "indexes"};

// The result points into the static tables, so later code can recognise the indexing step by
// comparing addresses; null means the token gets no line.
const Step* findStep(const char* token) {
  for (const Step& step : kSteps)
    if (std::strcmp(step.token, token) == 0) return &step;
  if (std::strcmp(kIndexing.token, token) == 0) return &kIndexing;
  return nullptr;
}

std::string grouped(long long n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: 1234567 gets one before 2 and
    // one before 5, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Each update that returns to Lua overwrites this, so a later success clears an earlier failure.
bool failed = false;

// The state of one run of the update, fed by the progress tokens and the
// steps' reports. Its lines go to stderr; on a terminal the open line is
// redrawn in place, elsewhere only finished lines are written.
class Watch {
 public:
  Watch() : live_(isatty(STDERR_FILENO) == 1) {}

  void token(const char* token) {
    if (!token) return;
    // This token names no step, so the open line stays open and finish can still tell where the
    // update stopped.
    if (std::strcmp(token, "cancelling") == 0) {
      cancelled_ = true;
      return;
    }
    // Done applies only to a line still running; an outcome that step recorded is kept. An unknown
    // token closes the line as well, without opening another.
    close(Outcome::Done);
    const Step* step = findStep(token);
    if (!step) return;
    open_ = true;
    line_ = Line{};
    line_.step = step;
    line_.start = Clock::now();
    draw();
  }

  void step(DictManagement::StepProgress const& progress) {
    if (!open_) return;
    if (progress.percent != line_.percent) {
      line_.percent = progress.percent;
      draw();
    }
    // The end of a step is only recorded here. The line is written at the next token or in finish,
    // and its seconds run until then.
    if (!progress.ended) return;
    line_.rows = progress.rows;
    switch (progress.status) {
      case 0: line_.outcome = Outcome::Done; break;
      case 1: line_.outcome = Outcome::UpToDate; break;
      case 2: line_.outcome = Outcome::Disabled; break;
      default: line_.outcome = Outcome::Failed;
    }
  }

  void finish(DictManagement::UpdateReport const& report) {
    // Taken before close, which clears open_ and with it the sign that a step was under way.
    const Step* stopped = open_ ? line_.step : nullptr;
    // Without this, a step cut off midway would be closed as done and shown at 100%.
    if (open_ && !report.success && line_.outcome == Outcome::Running) line_.outcome = Outcome::Failed;
    close(Outcome::Done);
    if (report.success) return;
    std::string what = stopped ? stopped->shown : "the update";
    if (!report.failed.empty() && report.failed.front() == "reindex") what = "re-indexing";
    std::string reason = report.error.empty() ? "it did not finish" : report.error;
    // A cancel takes precedence over the error text the library reports.
    if (report.cancelled || cancelled_) reason = stopRequested() ? "stopped by a signal" : "cancelled";
    std::fprintf(stderr, "velra-run: the update stopped at %s: %s; the log is at %s\n", what.c_str(),
                 reason.c_str(), Settings::getStatePath("log.txt").c_str());
  }

 private:
  enum class Outcome { Running, Done, UpToDate, Disabled, Failed };

  struct Line {
    const Step* step = nullptr;
    Clock::time_point start;
    int percent = 0;
    // -1 stands for no count, so a count of 0 is still printed as "0 rows".
    long long rows = -1;
    Outcome outcome = Outcome::Running;
  };

  double seconds() const {
    return std::chrono::duration<double>(Clock::now() - line_.start).count();
  }

  // Closes the open line; a running one ends as `running`.
  void close(Outcome running) {
    if (!open_) return;
    open_ = false;
    if (line_.outcome == Outcome::Running) line_.outcome = running;
    std::string text;
    char buffer[160];
    switch (line_.outcome) {
      case Outcome::Disabled:
        // A disabled step leaves no line: on a terminal the drawn one is erased, elsewhere nothing
        // was written for it.
        if (live_) std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        return;
      case Outcome::UpToDate:
        std::snprintf(buffer, sizeof buffer, "  %-17s up to date", line_.step->shown);
        text = buffer;
        break;
      case Outcome::Failed:
        std::snprintf(buffer, sizeof buffer, "  %-17s failed at %d%%  %.1f s", line_.step->shown, line_.percent,
                      seconds());
        text = buffer;
        break;
      default:
        if (line_.step == &kIndexing) {
          std::snprintf(buffer, sizeof buffer, "  %-17s %.1f s", line_.step->shown, seconds());
          text = buffer;
          break;
        }
        // A finished step shows 100% whatever percentage was last reported.
        std::snprintf(buffer, sizeof buffer, "  %-17s 100%%", line_.step->shown);
        text = buffer;
        if (line_.rows >= 0) text += "  " + grouped(line_.rows) + " rows";
        std::snprintf(buffer, sizeof buffer, "  %.1f s", seconds());
        text += buffer;
    }
    // On a terminal the carriage return and erase sequence replace the redrawn line; in a pipe or
    // file they would be stray characters.
    std::fprintf(stderr, "%s%s\n", live_ ? "\r\033[K" : "", text.c_str());
    std::fflush(stderr);
  }

  void draw() const {
    if (!live_ || !open_) return;
    if (line_.step == &kIndexing)
      std::fprintf(stderr, "\r\033[K  %-17s ...", line_.step->shown);
    else
      std::fprintf(stderr, "\r\033[K  %-17s %3d%%", line_.step->shown, line_.percent);
    std::fflush(stderr);
  }

  const bool live_;
  bool open_ = false;
  bool cancelled_ = false;
  Line line_;
};

// While alive the log takes the library's debug lines too, so that it tells
// the whole update.
class DebugLogScope {
 public:
  // The debug bit is added to the mask in force and the destructor puts the saved mask back, so
  // levels already enabled stay on during the update.
  DebugLogScope() : savedMask_(tinylog::level_mask()) { tinylog::set_level_mask(savedMask_ | (1u << tinylog::debug)); }
  ~DebugLogScope() { tinylog::set_level_mask(savedMask_); }
  DebugLogScope(DebugLogScope const&) = delete;
  DebugLogScope& operator=(DebugLogScope const&) = delete;

 private:
  unsigned savedMask_;
};

int watchedUpdate(lua_State* L) {
  Watch watch;
  DictManagement::UpdateReport report;
  {
    // This scope has to enclose finish: its destructor may end the process on a pending signal,
    // and the closing line and reason must be on stderr by then. The debug scope inside it ends
    // earlier, right after the update.
    const UpdateStopScope stop;
    {
      const DebugLogScope debug;
      report = DictManagement::updateDatabasesDetailed(
          [&watch](int, const char* token) { watch.token(token); },
          [&watch](DictManagement::StepProgress const& step) { watch.step(step); });
    }
    watch.finish(report);
  }
  // Not reached when a stop signal came during the update, since the scope above then ends the
  // process.
  failed = !report.success;
  lua_pushboolean(L, report.success ? 1 : 0);
  return 1;
}

}  // namespace

void installWatchedUpdate(lua_State* L) {
  // Assigning the global replaces whatever updateDatabases held, so this has to run before the
  // script calls it.
  lua_pushcfunction(L, watchedUpdate);
  lua_setglobal(L, "updateDatabases");
}

bool lastUpdateFailed() { return failed; }

}  // namespace VelraRun

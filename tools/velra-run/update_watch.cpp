#include "update_watch.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dicts/dict_mgmt.h"
#include "settings/paths.h"
#include "tinylog/tinylog.h"

namespace VelraRun {
namespace {

using Clock = std::chrono::steady_clock;

struct Step {
  const char* token;
  const char* registryName;
  const char* shown;
};

constexpr Step kSteps[] = {
    {"dict.jlpt", "JLPT", "JLPT"},
    {"dict.jmdict", "JMDICT", "JMdict"},
    {"dict.tatoeba", "TATOEBA", "Tatoeba"},
    {"dict.tatoeba_audio", "TATOEBA_AUDIO", "Tatoeba audio"},
    {"dict.kanjidic", "KANJIDICT", "KANJIDIC2"},
    {"dict.kanjivg", "KANJI_VG", "KanjiVG"},
    {"dict.wordnet", "WORDNET_SYN", "WordNet synonyms"},
    {"dict.unidic", "UNIDIC", "UniDic"},
};

// Re-indexing follows the "settings" token; it gets a line of its own.
constexpr Step kIndexing = {"settings", "", "indexes"};

const Step* findStep(const char* token) {
  for (const Step& step : kSteps)
    if (std::strcmp(step.token, token) == 0) return &step;
  if (std::strcmp(kIndexing.token, token) == 0) return &kIndexing;
  return nullptr;
}

std::string_view withoutNewline(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string grouped(long long n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string quotedIdentifier(std::string const& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Rows of the given tables in the main corpus, or -1 when they cannot be
// counted. A connection of its own, read-only, so the update's is untouched.
long long countRows(std::vector<std::string> const& tables) {
  if (tables.empty()) return -1;
  const std::string path = Settings::getMainDatabasePath();
  sqlite3* db = nullptr;
  long long rows = 0;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) rows = -1;
  for (std::size_t i = 0; rows >= 0 && i < tables.size(); ++i) {
    const std::string sql = "SELECT count(*) FROM " + quotedIdentifier(tables[i]);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      rows += sqlite3_column_int64(statement, 0);
    else
      rows = -1;
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

// The state of one run of the update, fed by the progress tokens and by
// the library's messages. Its lines go to stderr; on a terminal the open
// line is redrawn in place, elsewhere only finished lines are written.
class Watch {
 public:
  Watch() : live_(isatty(STDERR_FILENO) == 1) {}

  void token(const char* token) {
    if (!token) return;
    if (std::strcmp(token, "cancelling") == 0) {
      cancelled_ = true;
      return;
    }
    close(Outcome::Done);
    const Step* step = findStep(token);
    if (!step) return;
    open_ = true;
    line_ = Line{};
    line_.step = step;
    line_.start = Clock::now();
    draw();
  }

  void message(std::string_view raw) {
    const std::string_view text = withoutNewline(raw);
    const bool afterResponse = afterResponse_;
    afterResponse_ = startsWith(text, "HTTP Response Code:");
    if (!open_) return;
    if (startsWith(text, "Progress: ")) {
      const int percent = std::atoi(std::string(text.substr(10)).c_str());
      if (percent != line_.percent) {
        line_.percent = percent;
        draw();
      }
    } else if (startsWith(text, "Merging table ")) {
      std::string_view table = text.substr(14);
      if (table.size() >= 3 && table.substr(table.size() - 3) == "...") table.remove_suffix(3);
      if (table != "GlobalEvents") line_.tables.emplace_back(table);
    } else if (text.find(" is disabled, skipped") != std::string_view::npos) {
      line_.outcome = Outcome::Disabled;
    } else if (text.find(" is up to date, skipped") != std::string_view::npos) {
      line_.outcome = Outcome::UpToDate;
    } else if (text == std::string(line_.step->registryName) + " updated successfully") {
      line_.outcome = Outcome::Done;
    } else if (startsWith(text, "SQLite exception: ") && line_.error.empty()) {
      line_.error = std::string(text.substr(18));
    } else if (afterResponse && startsWith(text, "CURL error: ") && line_.error.empty()) {
      // A failed download attempt: "CURL error: <code> (<text>)".
      const std::size_t open = text.find('(');
      const std::size_t shut = text.rfind(')');
      if (open != std::string_view::npos && shut != std::string_view::npos && shut > open)
        line_.error = std::string(text.substr(open + 1, shut - open - 1));
      const int code = std::atoi(std::string(text.substr(12)).c_str());
      // A host name that does not resolve will not resolve in the next
      // minute either: the retries would only make the learner wait.
      if (code == 5 || code == 6) {
        notRetried_ = true;
        DictManagement::cancelUpdate();
      }
    }
  }

  void finish(DictManagement::UpdateReport const& report) {
    if (open_) {
      if (!report.success && line_.outcome == Outcome::Running) line_.outcome = Outcome::Failed;
      failedStep_ = line_.outcome == Outcome::Failed ? line_.step : nullptr;
      failedError_ = line_.error;
      close(Outcome::Done);
    }
    if (report.success) return;
    std::string what = failedStep_ ? failedStep_->shown : "the update";
    if (!report.failed.empty() && report.failed.front() == "reindex") what = "re-indexing";
    std::string reason = failedError_.empty() ? "see the log" : failedError_;
    if (notRetried_) reason += " (not retried)";
    if (cancelled_ && !notRetried_) reason = "cancelled";
    std::fprintf(stderr, "velra-run: the update stopped at %s: %s; the log is at %s\n", what.c_str(),
                 reason.c_str(), Settings::getStatePath("log.txt").c_str());
  }

 private:
  enum class Outcome { Running, Done, UpToDate, Disabled, Failed };

  struct Line {
    const Step* step = nullptr;
    Clock::time_point start;
    int percent = 0;
    std::vector<std::string> tables;
    std::string error;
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
        std::snprintf(buffer, sizeof buffer, "  %-17s 100%%", line_.step->shown);
        text = buffer;
        if (const long long rows = countRows(line_.tables); rows >= 0) text += "  " + grouped(rows) + " rows";
        std::snprintf(buffer, sizeof buffer, "  %.1f s", seconds());
        text += buffer;
    }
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
  bool notRetried_ = false;
  bool afterResponse_ = false;
  Line line_;
  const Step* failedStep_ = nullptr;
  std::string failedError_;
};

// While alive: the library's messages reach the watch, debug ones included
// (they carry the percentages, the tables and the download errors; they
// also land in the log, which then tells the whole update).
class MessageScope {
 public:
  explicit MessageScope(Watch& watch) : savedMask_(tinylog::level_mask()) {
    tinylog::set_capture_hook([&watch](tinylog::Level, std::string_view text) { watch.message(text); });
    tinylog::set_level_mask(savedMask_ | (1u << tinylog::debug));
  }
  ~MessageScope() {
    tinylog::set_level_mask(savedMask_);
    tinylog::set_capture_hook({});
  }
  MessageScope(MessageScope const&) = delete;
  MessageScope& operator=(MessageScope const&) = delete;

 private:
  unsigned savedMask_;
};

int watchedUpdate(lua_State* L) {
  Watch watch;
  DictManagement::UpdateReport report;
  {
    MessageScope scope(watch);
    report = DictManagement::updateDatabasesDetailed([&watch](int, const char* token) { watch.token(token); });
  }
  watch.finish(report);
  lua_pushboolean(L, report.success ? 1 : 0);
  return 1;
}

}  // namespace

void installWatchedUpdate(lua_State* L) {
  lua_pushcfunction(L, watchedUpdate);
  lua_setglobal(L, "updateDatabases");
}

}  // namespace VelraRun

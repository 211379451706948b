/*
 * Readies the learner's files on disk ahead of a run: writes a first settings file from text
 * linked into the program, deletes temporary files whose writer is gone, and moves an overlong log
 * aside. The functions share no state. Only the settings write reports failure to its caller.
 */
#include "learner_files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "files/replace_file.h"

extern "C" {
extern const char settings_BasicSettingsData[];
extern const char settings_BasicSettingsEnd[];
}

namespace VelraRun {
namespace {

namespace fs = std::filesystem;

// The number that ends `text` after `separator`; false when there is none.
bool trailingNumber(std::string_view& text, char separator, unsigned long& number) {
  // With "a.tmp.42.7" and '.', the first call yields 7 and leaves "a.tmp.42", so a second yields
  // 42; on failure the text stays whole.
  const std::size_t at = text.rfind(separator);
  if (at == std::string_view::npos || at + 1 == text.size()) return false;
  const char* first = text.data() + at + 1;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, number);
  if (ec != std::errc() || end != last) return false;
  text = text.substr(0, at);
  return true;
}

// The pid of a save's temporary name "<file>.tmp.<pid>.<n>", or 0.
pid_t saverOf(std::string_view name) {
  unsigned long counter = 0, pid = 0;
  if (!trailingNumber(name, '.', counter) || !trailingNumber(name, '.', pid)) return 0;
  // Zero is refused because kill takes it as the caller's process group; the upper bound keeps the
  // cast from turning negative.
  if (name.size() <= 4 || name.substr(name.size() - 4) != ".tmp" || pid == 0 || pid > 0x3fffffff) return 0;
  return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only probes; EPERM means the process exists but may not be
// signalled.
bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

bool writeDefaultSettings(std::string const& path) {
  std::error_code ec;
  // Links are not followed, so a dangling symlink counts as present and is left alone.
  if (fs::exists(fs::symlink_status(path, ec))) return true;
  // At debug a single large analysis writes hundreds of MB to the log.
  std::string text(settings_BasicSettingsData, settings_BasicSettingsEnd);
  const std::string debug = "\nlog_level: \"debug\"";
  if (std::size_t at = text.find(debug); at != std::string::npos)
    text.replace(at, debug.size(), "\nlog_level: \"info\"");
  // A unique temporary name: two first starts at once each write their own.
  const Files::ReplaceResult written = Files::replaceFile(path, text, 0600);
  if (written) return true;
  std::fprintf(stderr, "velra-run: cannot write the settings file %s: %s\n", path.c_str(), written.error.c_str());
  return false;
}

void sweepInterruptedSaves(std::string const& folder, std::string const& settingsName) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry;
    if (!it->is_regular_file(entry)) continue;
    const std::string name = it->path().filename().string();
    const pid_t saver = saverOf(name);
    // A name that carries a pid is judged by that process alone, so a save still under way keeps
    // its file.
    const bool stale = saver > 0 ? !running(saver) : name == settingsName + ".tmp";
    if (stale) fs::remove(it->path(), entry);
  }
}

void boundLog(std::string const& log) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(log, ec);
  // A missing log ends here through ec; one of exactly 4194304 bytes stays.
  if (ec || size <= kLogLimitBytes) return;
  fs::rename(log, log + ".1", ec);
}

}  // namespace VelraRun

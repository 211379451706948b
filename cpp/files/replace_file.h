// Replacing a file's whole content so that a reader never sees half a file
// and a failed write never destroys the old one: a unique temporary name in
// the same folder, written, synced and renamed over the target.
#pragma once

#include <string>
#include <string_view>

namespace Files {

struct ReplaceResult {
  enum class Stage { done, open, write, rename };
  Stage stage = Stage::done;  // where it failed; done on success
  std::string temporary;      // the temporary file's path (removed again on failure)
  std::string error;          // the system's text of the failure

  explicit operator bool() const { return stage == Stage::done; }
};

// Writes `content` as the new content of `path`. A symbolic link is kept: the
// file it leads to is replaced. An existing file keeps its permission bits
// (and its owner, where the process may give it); a new one gets `newMode`
// less the umask, the mode the temporary file has while it is written, so a
// private file (0600) is never readable by others on the way. The folder is
// not created. After the rename the folder is synced, so the replacement
// survives a power loss.
ReplaceResult replaceFile(const std::string& path, std::string_view content,
                          unsigned newMode = 0666);

}  // namespace Files

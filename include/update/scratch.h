// Scratch: per-process temporary folders under one root in the system's
// temporary folder, jobs that clean up after themselves, and the start-up
// sweep of what dead processes left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "velra_export.h"

namespace Scratch {

struct SweepResult {
  std::uint64_t removed = 0;     // entries removed
  std::uint64_t bytes = 0;       // size of the regular files in them
  std::uint64_t stillInUse = 0;  // entries that removal left in place
};

// The scratch root: "VelraDesk" in the temporary folder, or a per-user
// "VelraDesk-<uid>" when the shared name is a link or belongs to another
// user. Empty when the temporary folder cannot be determined.
VELRA_API std::filesystem::path root();

// This process's folder under the root, created (mode 0700) on every call.
// Empty when no private folder can be had.
VELRA_API std::filesystem::path mine();

// Removes this process's folder with all it holds, if this process made it.
VELRA_API void releaseMine();

// Removes every entry of `folder` whose owner is gone: a process folder
// whose lock file no process holds, or (without a lock file) an entry that
// is not named by a running process.
VELRA_API SweepResult sweep(std::filesystem::path const& folder);
VELRA_API SweepResult sweep();

// A scoped job: a folder of its own that receives the scratch files made on
// this thread while it is the innermost live job, removed when the job ends.
// A job ended out of order leaves its thread's chain, wherever it stands.
class VELRA_API Job {
 public:
  explicit Job(std::string_view name);
  ~Job();
  Job(Job const&) = delete;
  Job& operator=(Job const&) = delete;

  const std::filesystem::path path;  // empty when the folder could not be made
  Job* const previous;               // the job that was current before this one

 private:
  Job* outer_;  // the next live job out from this one on its thread
};

// Creates an empty file "<stem>-<n>.tmp" in the current job's folder, else in
// the process folder, and returns its path; empty on failure.
VELRA_API std::string newFile(std::string_view stem);

}  // namespace Scratch

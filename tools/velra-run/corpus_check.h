// The look velra-run takes at the corpus before the library opens it: enough
// to tell an SQLite database from a file that is none, without reading the
// whole file (the library's own steps find deeper damage as they read).
#pragma once

#include <string>

namespace VelraRun {

struct CorpusCheck {
  enum class Verdict {
    Usable,      // an SQLite database, or one the library may still read
    Missing,     // no file: the library makes a new empty corpus
    NotACorpus,  // a folder, an empty file, a device, or no SQLite database
    Damaged,     // an SQLite header whose file is cut short or unreadable
    InUse,       // still locked by another process after the busy wait
  };
  Verdict verdict = Verdict::Usable;
  std::string reason;  // what follows the file's name in the message, when not usable
};

// Reads the header and the schema read-only, waiting up to busyTimeoutMs for
// a writer of another process, as the library's own connections wait.
CorpusCheck checkCorpus(std::string const& path, int busyTimeoutMs);

}  // namespace VelraRun

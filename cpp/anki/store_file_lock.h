// StoreFileLock: an advisory lock on a file beside the store ("<path>-lock",
// the path resolved to the file itself) that every open store holds shared,
// so that an opening can tell whether another store, in this process or
// another, still works on the same file. SQLite's private databases (":memory:"
// and "") are always alone and take no lock file.
#pragma once

#include <string>

namespace Anki {

class StoreFileLock {
 public:
  // Takes the lock alone when no other store holds it, else shared.
  explicit StoreFileLock(std::string const& storePath);
  ~StoreFileLock();
  StoreFileLock(StoreFileLock const&) = delete;
  StoreFileLock& operator=(StoreFileLock const&) = delete;

  // True while this store holds the file alone (until share()); false too
  // when the lock file cannot be opened, since then nobody can tell.
  bool alone() const { return alone_; }
  void share();

 private:
  int fd_ = -1;
  bool alone_ = false;
};

}  // namespace Anki

// The settings document's reader-writer lock: not recursive, and a waiting
// writer goes before new readers, so a steady stream of reads cannot starve
// a setter. Usable with std::shared_lock and std::unique_lock.
#pragma once

#include <pthread.h>

namespace Settings::detail {

class RwLock {
 public:
  RwLock();
  ~RwLock();
  RwLock(RwLock const&) = delete;
  RwLock& operator=(RwLock const&) = delete;

  // Raise std::system_error when the lock cannot be taken.
  void lock();
  void unlock();
  void lock_shared();
  void unlock_shared();

 private:
  pthread_rwlock_t lock_;
};

}  // namespace Settings::detail

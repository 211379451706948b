#include "settings/rw_lock.h"

#include <system_error>

namespace Settings::detail {
namespace {

void check(int rc, char const* what) {
  if (rc != 0) throw std::system_error(rc, std::generic_category(), what);
}

}  // namespace

RwLock::RwLock() {
  pthread_rwlockattr_t attr;
  check(pthread_rwlockattr_init(&attr), "pthread_rwlockattr_init");
  // Writer preference is only safe because no holder ever takes the lock
  // again while holding it.
  pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  int const rc = pthread_rwlock_init(&lock_, &attr);
  pthread_rwlockattr_destroy(&attr);
  check(rc, "pthread_rwlock_init");
}

RwLock::~RwLock() { pthread_rwlock_destroy(&lock_); }

void RwLock::lock() { check(pthread_rwlock_wrlock(&lock_), "settings lock"); }
void RwLock::unlock() { pthread_rwlock_unlock(&lock_); }
void RwLock::lock_shared() { check(pthread_rwlock_rdlock(&lock_), "settings lock"); }
void RwLock::unlock_shared() { pthread_rwlock_unlock(&lock_); }

}  // namespace Settings::detail

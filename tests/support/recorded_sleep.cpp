/*
 * Swaps the transport's retry sleep for a function that stores the requested milliseconds.
 */
#include "support/recorded_sleep.h"

#include "anki/ac_transport.h"

namespace velra_test {

RecordedSleep::RecordedSleep() {
  Anki::setRetrySleep([this](int ms) {
    std::lock_guard lock(mutex_);
    pauses_.push_back(ms);
  });
}

// The installed function holds `this`, so it must be replaced before the object goes.
RecordedSleep::~RecordedSleep() { Anki::setRetrySleep({}); }

// Returns a copy taken under the lock.
std::vector<int> RecordedSleep::pauses() const {
  std::lock_guard lock(mutex_);
  return pauses_;
}

}  // namespace velra_test

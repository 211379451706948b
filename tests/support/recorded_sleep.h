// Installs a retry pause that records what the Anki transport asks for
// instead of sleeping, so retry tests never wait.
#pragma once

#include <mutex>
#include <vector>

namespace velra_test {

class RecordedSleep {
 public:
  RecordedSleep();
  ~RecordedSleep();
  RecordedSleep(RecordedSleep const&) = delete;
  RecordedSleep& operator=(RecordedSleep const&) = delete;

  std::vector<int> pauses() const;

 private:
  mutable std::mutex mutex_;
  std::vector<int> pauses_;
};

}  // namespace velra_test

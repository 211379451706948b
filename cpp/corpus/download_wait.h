// The pause between download attempts. Tests install a step of their own so
// that no test waits the seconds the library waits.
#pragma once

#include <functional>

namespace DictDownload {

// Sleeps one step of the given milliseconds.
using WaitStep = std::function<void(int milliseconds)>;

// Replaces the step; an empty function restores sleepMs.
void setWaitStep(WaitStep step);

// Waits total milliseconds in 100 ms steps, testing for a cancelled update
// before each; false when the wait ended because of one.
bool waitUnlessCancelled(int totalMilliseconds);

}  // namespace DictDownload

// How velra-run ends on SIGTERM, SIGHUP or SIGINT: as those signals end a
// process, but without leaving its scratch folder in TMPDIR. A running update
// is first asked to stop, so its own files go as it unwinds; a second signal
// does not wait for that.
#pragma once

namespace VelraRun {

// Before any other thread starts: the signals go to a thread of their own.
void installStopSignals();

// While alive, a stop signal cancels the update instead of ending the
// process; at its end a signal that came meanwhile takes its course.
class UpdateStopScope {
 public:
  UpdateStopScope();
  ~UpdateStopScope();
  UpdateStopScope(UpdateStopScope const&) = delete;
  UpdateStopScope& operator=(UpdateStopScope const&) = delete;
};

// Removes this process's scratch folder, and the scratch root when nothing
// else is left in it.
void releaseScratch();

// True once a stop signal came.
bool stopRequested();

}  // namespace VelraRun

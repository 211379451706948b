// AcContext: one connection of the host to AnkiConnect, behind an ac_context
// handle. It owns the local store and the worker, keeps the address, the
// defaults for new notes and the field mapping, makes the synchronous calls
// and hands the long commands to the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "anki/ac_bridge.h"
#include "anki/ac_command_context.h"
#include "anki/ac_messages.h"
#include "anki/ac_store.h"
#include "anki/ac_worker.h"

namespace Anki {

// The message of a command the executor refuses because of its host.
inline constexpr char kNotLoopbackMessage[] = "AnkiConnect host is not a loopback address";

class AcContext {
 public:
  // Raises the store's error when it cannot be opened.
  explicit AcContext(std::string const& storePath);
  // The worker first (the running and the pending command still run, with
  // all their messages), then the settings, then the store.
  ~AcContext();
  AcContext(AcContext const&) = delete;
  AcContext& operator=(AcContext const&) = delete;

  void loadSettings();
  void configure(std::string const& host, int port, int timeoutMs);
  void setDefaults(std::string const& deck, std::string const& model, std::string const& tagPrefix);
  void setFieldMapping(std::string const& key, std::string const& name);
  void setProgressCallback(ac_progress_fn callback, void* userData);
  void setLogCallback(ac_log_fn callback, void* userData);

  int checkConnection();  // 1 connected, 2 not reachable, 3 older than protocol 6
  int lastVersion() const { return lastVersion_; }
  // None when the request failed or AnkiConnect answered with an error.
  std::optional<std::vector<std::string>> getDeckNames();
  std::optional<std::vector<std::string>> getModelNames();
  std::optional<std::vector<std::string>> getModelFields(std::string const& model);
  bool createDeck(std::string const& deck);

  std::int64_t secondsSinceLastImport();
  bool shouldResync(std::int64_t maxAgeSeconds);
  std::vector<std::string> cachedDeckNames() { return store_.cachedDeckNames(); }
  int itemCount(std::string const& deck) { return store_.countStudyItems(deck); }
  bool hasNoteFor(std::string const& surface) { return store_.hasNoteFor(surface); }
  std::optional<StudyItem> getStudyItem(std::int64_t id) { return store_.getStudyItem(id); }
  ac_item* sessionItems(ac_session_query const& query, int* count);

  // Host texts that would be sent or stored must be UTF-8: an ill-formed
  // one is refused (5, failure, or the member left as it was).
  int submitImportDue(std::string const& query, int limit);  // 0, 5 or 6
  int submitAddNote(ac_note const& note);                    // 0, 5 or 6
  int submitAddBatch(ac_note const* notes, int count);       // 0, 5 or 6

  // Runs the running and the pending command to their end and stops the
  // worker, which refuses commands from then on; the context itself stays
  // whole meanwhile, so the commands' callbacks may still call into it.
  void stopWorker() { worker_->shutdown(); }

  bool isBusy() const { return worker_->isBusy(); }
  void cancel() { worker_->cancel(); }
  AcResult lastResult() const { return worker_->lastResult(); }
  std::string lastError() const { return worker_->lastError(); }
  AcWorker::ResultCopy lastResultCopy() const { return worker_->lastResultCopy(); }
  std::string ankiUrl() const;

  AcWorker& worker() { return *worker_; }
  // A copy of the settings members, as a command takes it.
  AcCommandContext commandContext();
  std::string host() const;

 private:
  AcResult executeCommand(AcCommand& command, std::atomic<bool>& cancel);
  // The address and time-out of a synchronous call; none for a host that is
  // not a loopback address.
  std::optional<std::pair<std::string, int>> syncTarget() const;
  std::optional<std::vector<std::string>> names(std::string const& request);
  std::string urlLocked() const;

  AcStore store_;
  std::unique_ptr<AcWorker> worker_;
  std::string host_ = "127.0.0.1";
  int port_ = 8765;
  int timeoutMs_ = 5000;
  std::string deck_ = "Default";
  std::string model_ = "Basic";
  std::string tagPrefix_ = "velradesk";
  FieldMapping mapping_;
  std::atomic<int> lastVersion_{0};
  mutable std::mutex settingsMutex_;
};

}  // namespace Anki

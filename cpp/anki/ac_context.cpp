/*
 * Does the work behind the C functions: short requests and store look-ups run on the calling
 * thread, while imports and new notes go to the worker as commands. One mutex guards the settings
 * and is held only to read or write them, never during a request. Synchronous calls get their
 * address from syncTarget and commands from executeCommand, and both refuse a host that is not
 * loopback. The worker reaches executeCommand through a lambda that holds this, so it must have
 * stopped before the settings and the store go.
 */
#include "anki/ac_context.h"

#include <chrono>

#include <fmt/core.h>

#include "anki/ac_import.h"
#include "anki/ac_note_commands.h"
#include "anki/ac_session.h"
#include "anki/ac_transport.h"
#include "anki/leading_number.h"
#include "anki/well_formed_utf8.h"
#include "settings/settings_manager.h"

namespace Anki {

namespace {

// Covers the HTTP exchange only: a body that arrives with status 200 may still carry an error of
// AnkiConnect, which the callers look for after parsing.
bool exchanged(HttpResponse const& r) { return r.status >= 200 && r.status <= 299 && r.error.empty(); }

}  // namespace

AcContext::AcContext(std::string const& storePath) : store_(storePath), worker_(std::make_unique<AcWorker>()) {
  worker_->executor = [this](AcCommand& command, std::atomic<bool>& cancel) { return executeCommand(command, cancel); };
}

AcContext::~AcContext() {
  // Joined while worker_ still points at the worker: a pending command
  // copies it (and the settings below) when it starts, and a callback may
  // ask it whether it is busy. reset() alone would null it first.
  worker_->shutdown();
  worker_.reset();
}

void AcContext::loadSettings() {
  Settings::AnkiSettings const s = Settings::SettingsManager::get().getAnkiSettings();
  configure(s.host, s.port, s.timeout_ms);
  {
    // The lock has a block of its own because configure and setFieldMapping take the same mutex,
    // and locking a std::mutex twice on one thread is undefined.
    std::lock_guard lock(settingsMutex_);
    if (!s.deck.empty()) deck_ = s.deck;
    if (!s.model.empty()) model_ = s.model;
    if (!s.tag_prefix.empty()) tagPrefix_ = s.tag_prefix;
  }
  setFieldMapping("surface", s.surface);
  setFieldMapping("reading", s.reading);
  setFieldMapping("meaning", s.meaning);
  setFieldMapping("example_ja", s.example_ja);
  setFieldMapping("example_en", s.example_en);
}

void AcContext::configure(std::string const& host, int port, int timeoutMs) {
  std::lock_guard lock(settingsMutex_);
  host_ = host.empty() ? "127.0.0.1" : host;
  port_ = port > 0 ? port : 8765;
  timeoutMs_ = timeoutMs > 0 ? timeoutMs : 5000;
}

void AcContext::setDefaults(std::string const& deck, std::string const& model, std::string const& tagPrefix) {
  // An ill-formed text is refused like an empty one: it would be sent.
  auto const usable = [](std::string const& t) { return !t.empty() && isWellFormedUtf8(t); };
  std::lock_guard lock(settingsMutex_);
  if (usable(deck)) deck_ = deck;
  if (usable(model)) model_ = model;
  if (usable(tagPrefix)) tagPrefix_ = tagPrefix;
}

// An unknown key is ignored without notice. The table holds pointers into mapping_, so it is used
// only under the lock.
void AcContext::setFieldMapping(std::string const& key, std::string const& name) {
  if (!isWellFormedUtf8(name)) return;
  std::lock_guard lock(settingsMutex_);
  std::pair<char const*, std::string*> const entries[] = {{"surface", &mapping_.surface},
                                                          {"reading", &mapping_.reading},
                                                          {"meaning", &mapping_.meaning},
                                                          {"example_ja", &mapping_.example_ja},
                                                          {"example_en", &mapping_.example_en}};
  for (auto const& [k, field] : entries)
    if (key == k) *field = name;
}

void AcContext::setProgressCallback(ac_progress_fn callback, void* userData) {
  worker_->setProgressCallback(callback, userData);
}

void AcContext::setLogCallback(ac_log_fn callback, void* userData) { worker_->setLogCallback(callback, userData); }

// The caller must already hold settingsMutex_, so that host and port come from the same configure.
// Host ::1 with port 8765 is written as [::1]:8765 after the scheme.
std::string AcContext::urlLocked() const {
  // An IPv6 literal needs brackets, or libcurl reads its colons as the port.
  if (host_.find(':') != std::string::npos) return fmt::format("http://[{}]:{}", host_, port_);
  return fmt::format("http://{}:{}", host_, port_);
}

std::string AcContext::ankiUrl() const {
  std::lock_guard lock(settingsMutex_);
  return urlLocked();
}

std::string AcContext::host() const {
  std::lock_guard lock(settingsMutex_);
  return host_;
}

// The braces fill AcCommandContext in the order of its members, so a change to that order must be
// followed here and in executeCommand.
AcCommandContext AcContext::commandContext() {
  std::lock_guard lock(settingsMutex_);
  return {&store_, worker_.get(), urlLocked(), timeoutMs_, deck_, model_, tagPrefix_, mapping_};
}

// Hands out copies, so a caller can wait for its request without holding the mutex and blocking
// configure or a starting command.
std::optional<std::pair<std::string, int>> AcContext::syncTarget() const {
  std::lock_guard lock(settingsMutex_);
  // The learner's notes and collection never go to another machine.
  if (!isLoopbackHost(host_)) return std::nullopt;
  return std::make_pair(urlLocked(), timeoutMs_);
}

int AcContext::checkConnection() {
  auto const target = syncTarget();
  if (!target) return 2;
  HttpResponse const r = postJson(target->first, makeVersionRequest(), target->second);
  if (!exchanged(r)) {
    lastVersion_.exchange(0);
    return 2;
  }
  int const version = parseVersion(r.body);
  if (version < 0) return 2;
  lastVersion_.exchange(version);
  // The version is kept even when it is too old, so the host can still read which one answered: 5
  // gives 3, 6 gives 1.
  return version < 6 ? 3 : 1;
}

// Entries that are not strings are dropped, so an array of "A", 1 and "B" gives A and B. An empty
// array gives an empty list, which the host can tell from the none of a failure.
std::optional<std::vector<std::string>> AcContext::names(std::string const& request) {
  auto const target = syncTarget();
  if (!target) return std::nullopt;
  HttpResponse const r = postJson(target->first, request, target->second);
  if (!exchanged(r)) return std::nullopt;
  // "collection is not available" is a failure, not a list without names.
  std::optional<AnkiResponse> envelope = parseAnkiResponse(r.body);
  if (!envelope || !envelope->error.empty() || envelope->result.kind != JsonType::Array) return std::nullopt;
  std::vector<std::string> out;
  for (JsonValue& e : envelope->result.arrayValue)
    if (e.kind == JsonType::String) out.push_back(std::move(e.stringValue));
  return out;
}

std::optional<std::vector<std::string>> AcContext::getDeckNames() { return names(makeDeckNamesRequest()); }
std::optional<std::vector<std::string>> AcContext::getModelNames() { return names(makeModelNamesRequest()); }
std::optional<std::vector<std::string>> AcContext::getModelFields(std::string const& model) {
  if (!isWellFormedUtf8(model)) return std::nullopt;
  return names(makeModelFieldNamesRequest(model));
}

bool AcContext::createDeck(std::string const& deck) {
  if (!isWellFormedUtf8(deck)) return false;
  auto const target = syncTarget();
  if (!target) return false;
  HttpResponse const r = postJson(target->first, makeCreateDeckRequest(deck), target->second);
  if (!exchanged(r)) return false;
  std::optional<AnkiResponse> envelope = parseAnkiResponse(r.body);
  return envelope && envelope->error.empty();
}

// Answers -1 when no stamp is stored, when it does not start with a number, or when it lies in the
// future, as after the clock was set back. At second 1060 a stamp of 1000 gives 60 and one of 1100
// gives -1.
std::int64_t AcContext::secondsSinceLastImport() {
  std::string const value = store_.getMeta("last_import_timestamp");
  if (value.empty()) return -1;
  std::optional<std::int64_t> const stamp = leadingInteger(value);
  if (!stamp) return -1;
  std::int64_t const now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return now < *stamp ? -1 : now - *stamp;
}

bool AcContext::shouldResync(std::int64_t maxAgeSeconds) { return isResyncDue(secondsSinceLastImport(), maxAgeSeconds); }

ac_item* AcContext::sessionItems(ac_session_query const& query, int* count) {
  return selectSessionItems(store_, query, count);
}

int AcContext::submitImportDue(std::string const& query, int limit) {
  if (!isWellFormedUtf8(query)) return 5;  // it is sent and stored as the last query
  return worker_->submit(std::make_unique<ImportDueCommand>(query, limit)) ? 0 : 6;
}

int AcContext::submitAddNote(ac_note const& note) {
  if (!note.surface || note.surface[0] == '\0' || !isWellFormedNote(note)) return 5;
  return worker_->submit(std::make_unique<AddNoteCommand>(note)) ? 0 : 6;
}

int AcContext::submitAddBatch(ac_note const* notes, int count) {
  if (!notes || count < 1) return 5;
  return worker_->submit(std::make_unique<AddBatchCommand>(notes, count)) ? 0 : 6;
}

// The settings are copied when the command starts, not when it is submitted: a configure made
// while it is pending still counts, one made while it runs does not.
AcResult AcContext::executeCommand(AcCommand& command, std::atomic<bool>& cancel) {
  AcCommandContext context;
  bool loopback = false;
  {
    std::lock_guard lock(settingsMutex_);
    context = {&store_, worker_.get(), urlLocked(), timeoutMs_, deck_, model_, tagPrefix_, mapping_};
    // Read under the same lock as the address; otherwise a configure in between could pair a new
    // address with the verdict on the old host.
    loopback = isLoopbackHost(host_);
  }
  // Checked before anything is sent or recorded.
  if (!loopback) return AcResult{1, 0, 0, kNotLoopbackMessage};
  // The casts below are unchecked, so kind must match the command's real class. A kind without a
  // case ends with status 99 and no message.
  switch (command.kind) {
    case 0: {
      auto& import = static_cast<ImportDueCommand&>(command);
      ImportState state{context, "", {}};
      return executeImportDue(state, import.query, import.limit, cancel);
    }
    case 1:
      return executeAddNote(context, static_cast<AddNoteCommand&>(command).note, cancel);
    case 2: {
      auto& batch = static_cast<AddBatchCommand&>(command);
      return executeAddBatch(context, batch.notes.data(), static_cast<int>(batch.notes.size()), cancel);
    }
    default:
      return AcResult{99, 0, 0, nullptr};
  }
}

}  // namespace Anki

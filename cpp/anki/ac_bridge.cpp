// The flat ac_ functions: each checks its handle and pointers, calls the
// context and turns every exception into the answer it gives for a NULL
// handle. What they hand out is malloc'd and released by the ac_free_*.
#include "anki/ac_bridge.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "anki/ac_context.h"
#include "anki/ac_session.h"

// The host's opaque handle. It alone owns the context, so deleting the handle runs the context's
// destructor and with it the end of the worker.
struct ac_context {
  std::unique_ptr<Anki::AcContext> context;
};

namespace {

// The calling thread's copy of a last error or result message.
// Kept with room to spare so that a short text is copied in place and an
// earlier pointer of the same thread shows the newest copy.
std::string& threadText() {
  // Result messages and error texts share this one string, and a text that outgrows it moves the
  // buffer. A pointer from here therefore holds only until the same thread asks for either again.
  thread_local std::string text = [] {
    std::string t;
    t.reserve(256);
    return t;
  }();
  return text;
}

char const kEmpty[] = "";

// Turns any exception into onFailure, since none may cross the extern "C" boundary into the host.
// R is deduced from onFailure, which is why a nullptr answer needs its type spelled out; bodies
// with nothing to report return a dummy 0.
template <typename R, typename F>
R guarded(R onFailure, F&& body) {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

// Building a std::string from NULL is undefined, so NULL becomes the empty text, for which
// setDefaults keeps its old value.
std::string text(char const* s) { return s ? s : ""; }

// Answers the number of names, or -1 for a failed request or a failed allocation of the array. No
// names give 0 and a NULL array, which ac_free_strings accepts. For "A" and "BC" it allocates two
// pointers, then 2 and 3 bytes with the terminators, and answers 2.
int toStringArray(std::optional<std::vector<std::string>> const& names, char*** out) {
  if (!names) return -1;
  if (names->empty()) {
    *out = nullptr;
    return 0;
  }
  auto** array = static_cast<char**>(std::malloc(names->size() * sizeof(char*)));
  if (!array) {
    *out = nullptr;
    return -1;
  }
  for (std::size_t i = 0; i < names->size(); ++i) {
    std::string const& name = (*names)[i];
    array[i] = static_cast<char*>(std::malloc(name.size() + 1));
    if (array[i]) std::memcpy(array[i], name.c_str(), name.size() + 1);
  }
  *out = array;
  return static_cast<int>(names->size());
}

}  // namespace

extern "C" {

ac_context* ac_create(const char* store_path) {
  if (!store_path) return nullptr;
  return guarded<ac_context*>(nullptr, [&]() -> ac_context* {
    // If loading the settings throws, the unique_ptr frees the context again and the host gets
    // NULL.
    auto context = std::make_unique<Anki::AcContext>(store_path);
    context->loadSettings();
    return new ac_context{std::move(context)};
  });
}

// From a host thread the handle is gone when this returns; from a callback the delete is left to
// the worker, but the host must not use the handle after that command either.
void ac_destroy(ac_context* ctx) {
  if (!ctx) return;
  if (ctx->context->worker().onWorkerThread()) {
    // Called from one of this context's callbacks: the worker cannot join
    // itself, so it ends the context once the command has returned.
    ctx->context->worker().stopFromWorkerThread([ctx] { delete ctx; });
    return;
  }
  // The commands end while the handle is still whole: their callbacks may
  // call ac_is_busy or ac_get_last_error with it.
  guarded(0, [&] {
    // An exception while stopping is swallowed here, so the delete below is still reached.
    ctx->context->stopWorker();
    return 0;
  });
  delete ctx;
}

void ac_configure(ac_context* ctx, const char* host, int port, int timeout_ms) {
  if (!ctx) return;
  guarded(0, [&] {
    ctx->context->configure(host ? host : "127.0.0.1", port, timeout_ms);
    return 0;
  });
}

void ac_set_defaults(ac_context* ctx, const char* deck, const char* model, const char* tag_prefix) {
  if (!ctx) return;
  guarded(0, [&] {
    ctx->context->setDefaults(text(deck), text(model), text(tag_prefix));
    return 0;
  });
}

void ac_set_field_mapping(ac_context* ctx, const char* key, const char* field_name) {
  if (!ctx || !key || !field_name) return;
  guarded(0, [&] {
    ctx->context->setFieldMapping(key, field_name);
    return 0;
  });
}

void ac_set_progress_callback(ac_context* ctx, ac_progress_fn callback, void* user_data) {
  if (ctx) ctx->context->setProgressCallback(callback, user_data);
}

void ac_set_log_callback(ac_context* ctx, ac_log_fn callback, void* user_data) {
  if (ctx) ctx->context->setLogCallback(callback, user_data);
}

int ac_check_connection(ac_context* ctx) {
  if (!ctx) return 2;
  return guarded(2, [&] { return ctx->context->checkConnection(); });
}

// Sends nothing: it reads the version kept by ac_check_connection, which is 0 before the first
// check and after a failed exchange.
int ac_get_version(ac_context* ctx) { return ctx ? ctx->context->lastVersion() : 0; }

int ac_get_deck_names(ac_context* ctx, char*** out) {
  if (!ctx || !out) return -1;
  return guarded(-1, [&] { return toStringArray(ctx->context->getDeckNames(), out); });
}

// Asks the store and not AnkiConnect, so -1 here never means that Anki could not be reached.
int ac_get_cached_deck_names(ac_context* ctx, char*** out) {
  if (!ctx || !out) return -1;
  return guarded(-1, [&] { return toStringArray(ctx->context->cachedDeckNames(), out); });
}

int64_t ac_seconds_since_last_import(ac_context* ctx) {
  if (!ctx) return -1;
  return guarded<int64_t>(-1, [&] { return ctx->context->secondsSinceLastImport(); });
}

// A NULL handle and an exception both answer 1, so a host whose last import cannot be determined
// is told to import.
int ac_should_resync(ac_context* ctx, int64_t max_age_seconds) {
  if (!ctx) return 1;
  return guarded(1, [&] { return ctx->context->shouldResync(max_age_seconds) ? 1 : 0; });
}

int ac_get_model_names(ac_context* ctx, char*** out) {
  if (!ctx || !out) return -1;
  return guarded(-1, [&] { return toStringArray(ctx->context->getModelNames(), out); });
}

int ac_create_deck(ac_context* ctx, const char* deck_name) {
  if (!ctx || !deck_name) return 0;
  return guarded(0, [&] { return ctx->context->createDeck(deck_name) ? 1 : 0; });
}

int ac_get_model_fields(ac_context* ctx, const char* model_name, char*** out) {
  if (!ctx || !model_name || !out) return -1;
  return guarded(-1, [&] { return toStringArray(ctx->context->getModelFields(model_name), out); });
}

// The count must be the one returned with the array: each string is a block of its own, and the
// array goes last because it holds the pointers to them.
void ac_free_strings(char** array, int count) {
  if (!array) return;
  for (int i = 0; i < count; ++i) std::free(array[i]);
  std::free(array);
}

// 0 says only that the worker took the command; how it ended is read later through
// ac_get_last_result. 6 means the worker refused it, 5 a bad argument or an exception.
int ac_import_due(ac_context* ctx, const char* query, int limit) {
  if (!ctx) return 5;
  return guarded(5, [&] { return ctx->context->submitImportDue(text(query), limit); });
}

int ac_add_note(ac_context* ctx, const ac_note* note) {
  if (!ctx || !note) return 5;
  return guarded(5, [&] { return ctx->context->submitAddNote(*note); });
}

int ac_add_notes_batch(ac_context* ctx, const ac_note* notes, int count) {
  if (!ctx || !notes) return 5;
  return guarded(5, [&] { return ctx->context->submitAddBatch(notes, count); });
}

void ac_cancel(ac_context* ctx) {
  if (ctx) ctx->context->cancel();
}

int ac_is_busy(ac_context* ctx) { return ctx && ctx->context->isBusy() ? 1 : 0; }

ac_result ac_get_last_result(ac_context* ctx) {
  ac_result const invalid{5, 0, 0, nullptr};
  if (!ctx) return invalid;
  return guarded(invalid, [&] {
    // The message points at this thread's copy, not at the worker's text,
    // which a later command replaces while the host reads it.
    Anki::AcWorker::ResultCopy copy = ctx->context->lastResultCopy();
    ac_result r{copy.result.status, copy.result.count, copy.result.noteId, nullptr};
    if (copy.message) {
      threadText().assign(*copy.message);
      r.message = threadText().c_str();
    }
    return r;
  });
}

const char* ac_get_last_error(ac_context* ctx) {
  if (!ctx) return kEmpty;
  return guarded<const char*>(kEmpty, [&] {
    threadText().assign(ctx->context->lastError());
    return threadText().c_str();
  });
}

ac_item* ac_get_session_items(ac_context* ctx, const ac_session_query* query, int* count) {
  if (!ctx || !query || !count) return nullptr;
  return guarded<ac_item*>(nullptr, [&] {
    // Counted into a local, so the host's count is written only once the selection has returned;
    // after an exception it keeps its old value beside the NULL answer.
    int n = 0;
    ac_item* items = ctx->context->sessionItems(*query, &n);
    *count = n;
    return items;
  });
}

int ac_get_item_count(ac_context* ctx, const char* deck) {
  if (!ctx) return 0;
  return guarded(0, [&] { return ctx->context->itemCount(text(deck)); });
}

int ac_has_note_for(ac_context* ctx, const char* surface) {
  if (!ctx || !surface || surface[0] == '\0') return 0;
  return guarded(0, [&] { return ctx->context->hasNoteFor(surface) ? 1 : 0; });
}

ac_item* ac_get_item(ac_context* ctx, int64_t id) {
  if (!ctx) return nullptr;
  return guarded<ac_item*>(nullptr, [&]() -> ac_item* {
    std::optional<Anki::StudyItem> item = ctx->context->getStudyItem(id);
    if (!item) return nullptr;
    // Zeroed memory, so a member that fillItem leaves alone reads as zero or NULL and not as
    // garbage.
    auto* out = static_cast<ac_item*>(std::calloc(1, sizeof(ac_item)));
    if (out) Anki::fillItem(*out, *item);
    return out;
  });
}

void ac_free_items(ac_item* items, int count) { Anki::freeItems(items, count); }

void ac_free_item(ac_item* item) { Anki::freeItems(item, item ? 1 : 0); }

}  // extern "C"

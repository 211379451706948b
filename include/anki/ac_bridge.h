/* The Anki bridge's flat interface: plain records, callbacks and functions
   prefixed ac_, callable from C and from any language that calls plain
   exported functions. No function lets an exception reach the host. */
#ifndef VELRA_ANKI_AC_BRIDGE_H
#define VELRA_ANKI_AC_BRIDGE_H

#include <stdint.h>

#include "velra_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One note to add; every text may be NULL (empty) but the surface. */
typedef struct ac_note {
  const char* deck;  /* NULL or empty: the context's default deck */
  const char* model; /* NULL or empty: the context's default note type */
  const char* surface;
  const char* reading;
  const char* meaning;
  const char* example_ja;
  const char* example_en;
  const char* tags; /* separated by whitespace */
} ac_note;

/* The outcome of the last command; message is not the host's to free. */
typedef struct ac_result {
  int status; /* 0 success, 1 failed, 2 timed out, 4 duplicate, 5 invalid,
                 6 busy, 7 cancelled, 9 AnkiConnect error, 99 internal */
  int count;
  int64_t note_id;
  const char* message;
} ac_result;

/* One cached study item; every text is NULL when empty. Released with
   ac_free_item, or inside an array with ac_free_items. */
typedef struct ac_item {
  char* surface;
  char* reading;
  char* meaning;
  char* example_ja;
  char* example_en;
  char* parts_of_speech;
  char* tags;
  char* jlpt_level;
  char* deck_name;
  char* model_name;
  int64_t anki_note_id;
  int64_t id; /* the local row id that ac_get_item takes */
} ac_item;

/* What a game asks for: read during the call only. */
typedef struct ac_session_query {
  uint32_t seed; /* 0: from the clock */
  int limit;     /* 0 or below: every item */
  const char* deck; /* NULL or empty: every deck */
  const char* tag;  /* NULL or empty: every tag */
} ac_session_query;

/* Called on the context's worker thread, one call at a time; the texts live
   for the call only. Every command ends with one closing call (100, "done",
   "Operation complete"), made after ac_is_busy has turned 0: read the
   command's outcome with ac_get_last_result, not from what a callback wrote.
   A callback may call the functions of its own context, ac_destroy and the
   two callback setters included. */
typedef void (*ac_progress_fn)(int percent, const char* stage, const char* message, void* user_data);
typedef void (*ac_log_fn)(int level, const char* message, void* user_data); /* 0 error .. 3 debug */

/* One context: a local store, a worker thread and the AnkiConnect settings. */
typedef struct ac_context ac_context;

/* NULL when the store cannot be opened or the context cannot be set up.
   Several contexts may share one store file, in one process or several. */
VELRA_API ac_context* ac_create(const char* store_path);
/* Waits until the running and the pending command have run; their messages
   all arrive, and their callbacks may still use the handle meanwhile (but
   no other thread may). Called from a callback of the same context it
   returns at once: the context ends on its worker thread after the command
   (and a pending one) has run, so a host that exits right away first waits
   for that command's closing call. */
VELRA_API void ac_destroy(ac_context* ctx);
VELRA_API void ac_configure(ac_context* ctx, const char* host, int port, int timeout_ms);
VELRA_API void ac_set_defaults(ac_context* ctx, const char* deck, const char* model, const char* tag_prefix);
/* key: "surface", "reading", "meaning", "example_ja" or "example_en". */
VELRA_API void ac_set_field_mapping(ac_context* ctx, const char* key, const char* field_name);
VELRA_API void ac_set_progress_callback(ac_context* ctx, ac_progress_fn callback, void* user_data);
VELRA_API void ac_set_log_callback(ac_context* ctx, ac_log_fn callback, void* user_data);

/* 1 connected, 2 not reachable, 3 AnkiConnect older than protocol 6. */
VELRA_API int ac_check_connection(ac_context* ctx);
VELRA_API int ac_get_version(ac_context* ctx);
/* Name lists: the count (the array NULL for 0), or -1; freed with ac_free_strings. */
VELRA_API int ac_get_deck_names(ac_context* ctx, char*** out);
VELRA_API int ac_get_cached_deck_names(ac_context* ctx, char*** out);
VELRA_API int64_t ac_seconds_since_last_import(ac_context* ctx);
VELRA_API int ac_should_resync(ac_context* ctx, int64_t max_age_seconds);
VELRA_API int ac_get_model_names(ac_context* ctx, char*** out);
VELRA_API int ac_create_deck(ac_context* ctx, const char* deck_name);
VELRA_API int ac_get_model_fields(ac_context* ctx, const char* model_name, char*** out);
VELRA_API void ac_free_strings(char** array, int count);

/* Submissions: 0 accepted, 5 invalid, 6 busy; the outcome comes later.
   Texts must be UTF-8: ac_add_note or ac_import_due refuse an ill-formed
   one (5), a batch skips such a note, ac_create_deck and ac_get_model_fields
   fail, and the setters leave that value as it was. AnkiConnect is always reached directly,
   never through a proxy the environment names. */
VELRA_API int ac_import_due(ac_context* ctx, const char* query, int limit);
VELRA_API int ac_add_note(ac_context* ctx, const ac_note* note);
VELRA_API int ac_add_notes_batch(ac_context* ctx, const ac_note* notes, int count);
/* The running command stops at its next step and no request is tried again;
   a request already sent is not interrupted. */
VELRA_API void ac_cancel(ac_context* ctx);
/* 1 from an accepted submission until the command's result is recorded,
   which is before its closing progress call. */
VELRA_API int ac_is_busy(ac_context* ctx);
/* message and the last error are the calling thread's copies: valid until
   its next ac_get_last_result or ac_get_last_error. */
VELRA_API ac_result ac_get_last_result(ac_context* ctx);
VELRA_API const char* ac_get_last_error(ac_context* ctx);

/* Cache queries. */
VELRA_API ac_item* ac_get_session_items(ac_context* ctx, const ac_session_query* query, int* count);
VELRA_API int ac_get_item_count(ac_context* ctx, const char* deck);
VELRA_API int ac_has_note_for(ac_context* ctx, const char* surface);
VELRA_API ac_item* ac_get_item(ac_context* ctx, int64_t id);
VELRA_API void ac_free_items(ac_item* items, int count);
VELRA_API void ac_free_item(ac_item* item);

#ifdef __cplusplus
}
#endif

#endif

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

/* Called on the context's worker thread; the texts live for the call only. */
typedef void (*ac_progress_fn)(int percent, const char* stage, const char* message, void* user_data);
typedef void (*ac_log_fn)(int level, const char* message, void* user_data); /* 0 error .. 3 debug */

#ifdef __cplusplus
}
#endif

#endif

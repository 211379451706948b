/* A host written in C: it includes only the flat header, links the shared
   library and drives the Anki bridge end to end against a fake AnkiConnect
   whose port it is given. Its lines on stdout are what the test checks. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "anki/ac_bridge.h"

/* The mutex guards done, which the progress callback raises on the library's worker thread while
   main reads it in wait_for. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t finished = PTHREAD_COND_INITIALIZER;
static int done = 0;

static void on_progress(int percent, const char* stage, const char* message, void* user_data) {
  (void)message;
  (void)user_data;
  /* The stage must match as well as the percentage, so a 100 percent report of some other stage
     does not count as a finished command. */
  if (percent == 100 && strcmp(stage, "done") == 0) {
    pthread_mutex_lock(&lock);
    ++done;
    pthread_cond_signal(&finished);
    pthread_mutex_unlock(&lock);
  }
}

/* n is the total of commands finished since the program started, not a number of further ones: the
   second command is awaited with 2. A command that ended before the call makes it return at once,
   and the loop absorbs spurious wake-ups. */
static void wait_for(int n) {
  pthread_mutex_lock(&lock);
  while (done < n) pthread_cond_wait(&finished, &lock);
  pthread_mutex_unlock(&lock);
}

static void print_result(const char* what, ac_context* ctx) {
  ac_result r = ac_get_last_result(ctx);
  /* The id itself is cut to yes or no because the test compares the output literally, and a null
     message is replaced because %s must not get a null pointer. */
  printf("%s status=%d count=%d note=%s message=%s\n", what, r.status, r.count, r.note_id > 0 ? "yes" : "no",
         r.message ? r.message : "(null)");
}

int main(int argc, char** argv) {
  /* The arguments are the store's path and the port; exit code 2 means wrong usage, 1 a context
     that could not be made. */
  if (argc != 3) return 2;
  ac_context* ctx = ac_create(argv[1]);
  if (!ctx) {
    printf("create failed\n");
    return 1;
  }
  ac_configure(ctx, "127.0.0.1", atoi(argv[2]), 2000);
  ac_set_progress_callback(ctx, on_progress, NULL);
  int const check = ac_check_connection(ctx);
  printf("check=%d version=%d\n", check, ac_get_version(ctx));

  char** decks = NULL;
  int n = ac_get_deck_names(ctx, &decks);
  printf("decks=%d", n);
  for (int i = 0; i < n; ++i) printf(" %s", decks[i]);
  printf("\n");
  ac_free_strings(decks, n);

  ac_note note = {NULL, NULL, "猫", "ねこ", "cat", NULL, NULL, "N5"};
  printf("add=%d\n", ac_add_note(ctx, &note));
  wait_for(1);
  print_result("added", ctx);
  printf("known=%d\n", ac_has_note_for(ctx, "猫"));

  printf("import=%d\n", ac_import_due(ctx, NULL, 0));
  wait_for(2);
  print_result("imported", ctx);
  int const items_cached = ac_get_item_count(ctx, NULL);
  printf("items=%d resync=%d\n", items_cached, ac_should_resync(ctx, 3600));

  ac_session_query query = {1, 0, NULL, NULL};
  int count = 0;
  ac_item* items = ac_get_session_items(ctx, &query, &count);
  printf("session=%d", count);
  for (int i = 0; i < count; ++i) printf(" %s/%s", items[i].surface, items[i].deck_name);
  printf("\n");
  ac_free_items(items, count);

  ac_destroy(ctx);
  printf("end\n");
  return 0;
}

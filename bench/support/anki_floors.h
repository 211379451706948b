// What the Anki benchmarks measure against: a raw libcurl POST with the
// transport's options on a fresh handle, a cache of study items, and a raw
// SQLite read of one deck's rows that touches every column.
#pragma once

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "anki/ac_store.h"
#include "anki/ac_store_sql.h"

namespace velra_bench {

// The CI smoke pass takes a tenth of each workload.
inline int ankiScale(int full) { return std::getenv("CI") ? full / 10 : full; }

inline std::size_t appendTo(char* data, std::size_t size, std::size_t count, std::string* body) {
  body->append(data, size * count);
  return size * count;
}

inline void rawAnkiPost(std::string const& url, std::string const& body) {
  std::string answer;
  CURL* h = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
  headers = curl_slist_append(headers, "Accept: application/json");
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendTo);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
  curl_easy_perform(h);
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
}

inline Anki::StudyItem benchStudyItem(int i, std::string deck) {
  Anki::StudyItem it;
  it.anki_note_id = 1000000 + i;
  it.model_name = "Japanese";
  it.deck_name = std::move(deck);
  it.surface = "単語" + std::to_string(i);
  it.reading = "たんご";
  it.meaning = "word number " + std::to_string(i);
  it.example_ja = "これは例文です。";
  it.example_en = "This is an example.";
  it.tags = "JLPT::N4 vocab";
  it.jlpt_level = "N4";
  it.anki_card_ids = "[" + std::to_string(i) + "]";
  it.anki_mod = i;
  return it;
}

// A store at `path` with `count` items, every fourth in the deck "Vocab";
// returns the path.
inline std::string studyItemStore(std::string const& path, int count) {
  Anki::AcStore store(path);
  for (int i = 0; i < count; ++i) store.upsertStudyItem(benchStudyItem(i, i % 4 == 0 ? "Vocab" : "Other"));
  return path;
}

// One pass over the deck's rows as the store's listing reads them.
inline std::size_t rawReadDeck(sqlite3_stmt* q, char const* deck) {
  sqlite3_bind_text(q, 1, deck, -1, SQLITE_STATIC);
  std::size_t bytes = 0;
  while (sqlite3_step(q) == SQLITE_ROW) {
    for (int c : {0, 1, 13}) bytes += static_cast<std::size_t>(sqlite3_column_int64(q, c));
    for (int c = 2; c < 13; ++c) {
      bytes += reinterpret_cast<std::size_t>(sqlite3_column_text(q, c)) & 1u;
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(q, c));
    }
  }
  sqlite3_reset(q);
  return bytes;
}

inline std::string deckListingSql() {
  return std::string(Anki::StoreSql::kSelectStudyItems) + " WHERE deck_name = ? ORDER BY anki_note_id ASC";
}

// The raw floor of a listing of the deck "Vocab": each iteration one pass over
// its rows on `db`, which is closed after.
inline void rawDeckReads(benchmark::State& state, sqlite3* db) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, deckListingSql().c_str(), -1, &q, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(rawReadDeck(q, "Vocab"));
  sqlite3_finalize(q);
  sqlite3_close(db);
}

}  // namespace velra_bench

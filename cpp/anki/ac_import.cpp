/*
 * Copies the notes matching an Anki search into the local store. findNotes turns the search into
 * note ids, notesInfo fetches their contents chunk by chunk, cardsInfo tells which decks they lie
 * in, and each note with a usable surface is upserted. ImportState carries what the steps share:
 * queryDeck is set before any note is built, and noteDecks is filled for a chunk before its notes
 * are turned into items. A chunk that fails is logged and passed over. The last_import_* records
 * are written only at the end, and only when at least one chunk came.
 */
#include "anki/ac_import.h"

#include <algorithm>
#include <chrono>

#include <fmt/core.h>

#include "anki/ac_search_term.h"
#include "anki/ac_transport.h"
#include "settings/settings_manager.h"

namespace Anki {

namespace {

constexpr int kLogError = 0, kLogWarning = 1, kLogInfo = 2, kLogDebug = 3;
// Note ids per notesInfo request. The cards of one chunk go into a single cardsInfo request, which
// can hold more ids than this, since a note may have several cards.
constexpr std::size_t kChunk = 100;

// Field names to try for each text, in order of preference, when the mapped field is missing or
// empty.
struct Candidates {
  std::vector<std::string> surface, reading, meaning, exampleJa, exampleEn;
};

// Built once, on the first call. The lists go beyond those in detectFieldMapping, with Japanese
// field names among the additions; asciiLower leaves such names as they are, so they match only
// byte for byte.
Candidates const& candidates() {
  static Candidates const lists{
      {"Expression", "Front", "Word", "Vocabulary", "Vocab-Expression", "VocabExpression", "Japanese", "Kanji", "Term",
       "Question", "Prompt", "漢字", "単語", "表現"},
      {"Reading", "Kana", "Pronunciation", "Vocab-Kana", "VocabKana", "Hiragana", "Furigana", "かな", "読み"},
      {"Meaning", "Back", "English", "Definition", "Gloss", "Vocab-Meaning", "VocabMeaning", "Translation", "Answer",
       "意味"},
      {"SentenceJa", "Sentence", "Example", "Context", "Vocab-Sentence-Ja", "VocabSentenceJa", "Sentence-Ja",
       "ExampleSentence"},
      {"SentenceEn", "SentenceTranslation", "ExampleTranslation", "Vocab-Sentence-En", "VocabSentenceEn",
       "Sentence-En", "Sentence-English"},
  };
  return lists;
}

// Adds the quotes without escaping what is inside, so it suits log lines only; search terms go
// through ankiSearchTerm.
std::string inQuotes(std::string const& s) { return "\"" + s + "\""; }

// A reply counts only when the transfer completed with 2xx and AnkiConnect
// answered without an error: it answers its failures with HTTP 200.
struct Reply {
  HttpResponse http;
  bool transportOk;
  std::string ankiError;  // set when the envelope is missing or carries an error
  bool ok() const { return transportOk && ankiError.empty(); }
  // A failed transfer never fills ankiError, so its text has to come from http.error.
  std::string const& errorText() const { return transportOk ? ankiError : http.error; }
};

Reply post(AcCommandContext const& context, std::string const& request, std::atomic<bool> const& cancel) {
  Reply r{postJsonWithRetry(context.endpoint, request, context.timeoutMs, kRetries, kRetryDelaysMs, &cancel), false,
          ""};
  // The body is parsed only after this test; the page of a failed transfer would otherwise be
  // reported as a parse failure and hide the transport error.
  r.transportOk = r.http.status >= 200 && r.http.status <= 299 && r.http.error.empty();
  if (r.transportOk) {
    std::optional<AnkiResponse> envelope = parseAnkiResponse(r.http.body);
    if (!envelope)
      r.ankiError = "Failed to parse response";
    else
      r.ankiError = envelope->error;
  }
  return r;
}

// The first tag holding n1 to n5, in either case, decides, and within one tag the lower digit is
// tried first. The tag "game::jlpt-n3" gives "N3"; no match gives an empty string.
std::string jlptLevel(std::vector<std::string> const& tags) {
  for (std::string const& tag : tags) {
    std::string const lower = asciiLower(tag);
    for (char level = '1'; level <= '5'; ++level)
      if (lower.find(std::string("n") + level) != std::string::npos) return std::string("N") + level;
  }
  return {};
}

// Writes the ids as a JSON array: 11 and 12 become "[11,12]", and no cards become "[]".
std::string cardIdText(std::vector<std::int64_t> const& cards) {
  std::string out = "[";
  for (std::size_t i = 0; i < cards.size(); ++i) out += (i ? "," : "") + std::to_string(cards[i]);
  return out + "]";
}

std::string joined(std::vector<std::string> const& texts, char const* separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? separator : "") + texts[i];
  return out;
}

void fetchCardDecks(ImportState& state, std::vector<NoteInfo> const& notes, std::size_t chunk,
                    std::atomic<bool> const& cancel) {
  std::vector<std::int64_t> cards;
  for (NoteInfo const& n : notes) cards.insert(cards.end(), n.cards.begin(), n.cards.end());
  state.context.log(kLogInfo, fmt::format("Chunk {}: {} notes, {} card IDs for cardsInfo", chunk, notes.size(),
                                          cards.size()));
  // Notes without cards need no request; their items take a fallback deck in buildStudyItem.
  if (cards.empty()) return;
  Reply const reply = post(state.context, makeCardsInfoRequest(cards), cancel);
  // A failure here does not fail the chunk. noteDecks just lacks these notes, and they are still
  // stored under a fallback deck.
  if (!reply.ok()) {
    state.context.log(kLogWarning, fmt::format("cardsInfo HTTP failed for chunk {}: {}", chunk, reply.errorText()));
    return;
  }
  auto const decks = parseCardDecks(reply.http.body);
  state.context.log(kLogInfo, fmt::format("cardsInfo returned {} note\u2192deck mappings", decks.size()));
  int shown = 0;
  for (auto const& [noteId, deck] : decks) {
    // Three mappings are enough as a sample in the log; the loop below still keeps all of them.
    if (shown++ == 3) break;
    state.context.log(kLogInfo, fmt::format("  noteId={} \u2192 deck={}", noteId, inQuotes(deck)));
  }
  // emplace leaves an entry that is already there, which keeps the rule that a note's first
  // mapping wins.
  for (auto const& [noteId, deck] : decks) state.noteDecks.emplace(noteId, deck);
}

// Notes were found but not one chunk of them came: the cache is as it was,
// so the import failed and the last import's stamp stays.
AcResult noChunkFetched(AcCommandContext const& context, Reply const& failure, std::size_t chunks,
                        std::atomic<bool> const& cancel) {
  AcResult result;
  // Cancel is tested first because an interrupted transfer also arrives as a failed chunk and
  // would otherwise be reported as a network error.
  if (cancel) {
    result.status = 7;
    return result;
  }
  context.log(kLogError, fmt::format("Import failed: none of {} chunks could be fetched: {}", chunks,
                                     failure.errorText()));
  // Status 2 is a timeout, recognised by the error text, and 1 any other transfer failure. Status
  // 9 means the transfer worked but AnkiConnect reported an error or the answer could not be
  // parsed.
  if (!failure.transportOk)
    result.status = failure.http.error.find("timed out") != std::string::npos ? 2 : 1;
  else
    result.status = 9;
  return result;
}

std::int64_t unixSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string queryDeckOf(std::string const& query) {
  std::size_t const at = query.find("deck:");
  if (at == std::string::npos) return {};
  // Skips the five characters of "deck:". For deck:"My Deck" is:due the quoted branch gives My
  // Deck; for deck:Core is:due the blank ends the name and gives Core.
  std::size_t const start = at + 5;
  if (start < query.size() && query[start] == '"') {
    std::size_t const close = query.find('"', start + 1);
    // An unclosed quote has no reliable end, so no deck is reported.
    if (close == std::string::npos) return {};
    return query.substr(start + 1, close - start - 1);
  }
  std::size_t const end = query.find(' ', start);
  return query.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string wildcardQuery(std::string const& query) {
  std::string copy = query;
  std::size_t const at = copy.find("deck:");
  if (at == std::string::npos) return copy;
  std::size_t const open = at + 5;
  if (open < copy.size() && copy[open] == '"') {
    // The search starts after the opening quote, so the star lands at the end of the name:
    // deck:"Core" is:due becomes deck:"Core*" is:due.
    std::size_t const close = copy.find('"', open + 1);
    if (close != std::string::npos) copy.insert(close, "*");
  }
  return copy;
}

std::string defaultImportQuery(std::string const& sourceDeck, std::string const& sourceTag) {
  // Escaped, so a deck or tag name is searched as the name it is.
  std::string q = "is:due";
  // Anki requires all terms separated by blanks to hold, so each setting that is filled narrows
  // the search further and an empty one adds nothing.
  if (!sourceDeck.empty()) q = ankiSearchTerm("deck:" + sourceDeck) + " " + q;
  if (!sourceTag.empty()) q += " " + ankiSearchTerm("tag:" + sourceTag);
  return q;
}

std::string lookupNoteField(std::map<std::string, std::string> const& fields, std::string const& mappingName,
                            std::vector<std::string> const& names) {
  // Returns a pointer into fields, or null when the field is missing or empty. Treating both alike
  // lets an empty mapped field fall through to the candidates.
  auto const exact = [&](std::string const& name) -> std::string const* {
    auto it = fields.find(name);
    return it != fields.end() && !it->second.empty() ? &it->second : nullptr;
  };
  if (auto const* v = exact(mappingName)) return *v;
  // The order of names outranks the order of fields. With "Expression" empty and "word" holding 猫,
  // the earlier candidates yield nothing, then "Word" matches "word" without regard to case and 猫
  // is returned.
  for (std::string const& candidate : names) {
    if (auto const* v = exact(candidate)) return *v;
    std::string const lower = asciiLower(candidate);
    // The exact spelling was tried first, so this scan serves only the other spellings. The map is
    // sorted, which makes the pick among several repeatable.
    for (auto const& [name, value] : fields)
      if (!value.empty() && asciiLower(name) == lower) return value;
  }
  return {};
}

std::optional<StudyItem> buildStudyItem(ImportState const& state, NoteInfo const& note) {
  FieldMapping const& m = state.context.mapping;
  Candidates const& c = candidates();
  StudyItem item;
  item.surface = lookupNoteField(note.fields, m.surface, c.surface);
  // Last resort for note types whose field names match nothing: the first field by Anki's own
  // order, not by the sorted map.
  if (item.surface.empty() && !note.fieldOrder.empty()) {
    auto it = note.fields.find(note.fieldOrder.front());
    if (it != note.fields.end() && !it->second.empty()) {
      item.surface = it->second;
      state.context.log(kLogInfo, "Using first field " + inQuotes(it->first) + " as surface for model " +
                                      inQuotes(note.modelName));
    }
  }
  if (item.surface.empty()) {
    std::vector<std::string> names;
    if (!note.fieldOrder.empty()) {
      for (auto const& n : note.fieldOrder) names.push_back(inQuotes(n));
    } else {
      for (auto const& [n, v] : note.fields) names.push_back(inQuotes(n));
    }
    state.context.log(kLogWarning, fmt::format("Skipping note {}: empty surface. Model=", note.noteId) +
                                       inQuotes(note.modelName) + ", fields=[" + joined(names, ", ") + "]");
    return std::nullopt;
  }
  // Only the surface is required. Any of these four may stay empty without the note being skipped.
  item.reading = lookupNoteField(note.fields, m.reading, c.reading);
  item.meaning = lookupNoteField(note.fields, m.meaning, c.meaning);
  item.example_ja = lookupNoteField(note.fields, m.example_ja, c.exampleJa);
  item.example_en = lookupNoteField(note.fields, m.example_en, c.exampleEn);
  item.anki_note_id = note.noteId;
  item.model_name = note.modelName;
  item.tags = joined(note.tags, " ");
  item.jlpt_level = jlptLevel(note.tags);
  item.anki_card_ids = cardIdText(note.cards);
  item.anki_mod = note.mod;
  auto deck = state.noteDecks.find(note.noteId);
  // The deck of the note's card comes first, then the deck named in the caller's search, then the
  // default. The later two serve notes for which cardsInfo gave no deck.
  item.deck_name = deck != state.noteDecks.end() ? deck->second
                   : !state.queryDeck.empty()    ? state.queryDeck
                                                 : state.context.defaultDeck;
  return item;
}

AcResult executeImportDue(ImportState& state, std::string const& query, int limit, std::atomic<bool> const& cancel) {
  AcCommandContext const& context = state.context;
  AcResult result;
  std::string q = query.empty() ? "is:due" : query;
  // Taken before the default query is built. For an empty query q is still "is:due" here, so
  // queryDeck is empty and notes without a card deck fall back to defaultDeck.
  state.queryDeck = queryDeckOf(q);
  if (query.empty()) {
    Settings::AnkiSettings const settings = Settings::SettingsManager::get().getAnkiSettings();
    q = defaultImportQuery(settings.source_deck, settings.source_tag);
  }
  context.log(kLogInfo, "Starting import: query=" + inQuotes(q) + " limit=" + std::to_string(limit));
  context.progress(5, "fetch", "Finding notes...");

  std::string const request = makeFindNotesRequest(q);
  context.log(kLogDebug, "findNotes request body: " + request);
  Reply const found = post(context, request, cancel);
  // Transfer failures and Anki's own errors are told apart here, because an empty id list further
  // down means that the search matched nothing.
  if (!found.transportOk) {
    context.log(kLogError, "findNotes HTTP failed: " + found.http.error);
    result.status = found.http.error.find("timed out") != std::string::npos ? 2 : 1;
    return result;
  }
  if (!found.ankiError.empty()) {
    // "collection is not available" is not "nothing due".
    context.log(kLogError, "findNotes error: " + found.ankiError);
    result.status = 9;
    return result;
  }
  context.log(kLogDebug, "findNotes response body: " + found.http.body);
  std::vector<std::int64_t> ids = parseNoteIds(found.http.body);
  context.log(kLogInfo, fmt::format("Found {} note IDs{}", ids.size(), ids.empty() ? " (query returned nothing)" : ""));

  // Only a search that names a deck is retried. If the retry fails, ids stays empty and the import
  // ends as one that found nothing.
  if (ids.empty() && q.find("deck:") != std::string::npos) {
    std::string const retry = wildcardQuery(q);
    context.log(kLogInfo, "Retrying with wildcard query: " + inQuotes(retry));
    std::string const retryRequest = makeFindNotesRequest(retry);
    context.log(kLogDebug, "findNotes retry request body: " + retryRequest);
    Reply const again = post(context, retryRequest, cancel);
    if (again.ok()) {
      context.log(kLogDebug, "findNotes retry response body: " + again.http.body);
      ids = parseNoteIds(again.http.body);
      context.log(kLogInfo, fmt::format("Wildcard retry found {} note IDs", ids.size()));
    }
  }
  context.progress(10, "fetch", fmt::format("Found {} note IDs", ids.size()));
  // Ends before any store call, so the records of the previous import stay as they are.
  if (ids.empty()) return result;
  // The sign is tested before the cast; a negative limit would otherwise turn into a huge unsigned
  // number. A limit above the number found changes nothing.
  if (limit > 0 && static_cast<std::size_t>(limit) < ids.size()) ids.resize(static_cast<std::size_t>(limit));
  if (cancel) {
    result.status = 7;
    return result;
  }

  // Rounds up: 250 ids give 349 / 100 = 3 chunks, 200 ids give 299 / 100 = 2.
  std::size_t const total = (ids.size() + kChunk - 1) / kChunk;
  int stored = 0;
  std::size_t fetched = 0;
  // Keeps the latest failed reply for the final report, so that noChunkFetched can name the cause.
  std::optional<Reply> failure;
  for (std::size_t k = 1; k <= total; ++k) {
    // Items upserted so far stay in the store and are counted, but the last_import_* records are
    // not written.
    if (cancel) {
      result.status = 7;
      result.count = stored;
      return result;
    }
    // Fetching covers progress 10 to 90: with three chunks the first shows 10 + 26 = 36 and the
    // last 90.
    context.progress(10 + static_cast<int>(k * 80.0 / static_cast<double>(total)), "fetch",
                     fmt::format("Fetching details chunk {}/{}", k, total));
    auto const first = ids.begin() + static_cast<std::ptrdiff_t>((k - 1) * kChunk);
    // k counts from 1, so chunk 3 of 250 ids covers positions 200 up to but not including 250; min
    // keeps the end within the list.
    std::vector<std::int64_t> const chunk(first, ids.begin() + static_cast<std::ptrdiff_t>(std::min(k * kChunk, ids.size())));
    Reply info = post(context, makeNotesInfoRequest(chunk), cancel);
    if (!info.ok()) {
      context.log(kLogWarning, fmt::format("Failed to fetch chunk {}", k));
      failure = std::move(info);
      continue;
    }
    // Counts answered chunks, not stored items. An import whose notes were all skipped still
    // counts as done, with 0 items.
    ++fetched;
    std::vector<NoteInfo> const notes = parseNotesInfo(info.http.body);
    // Must run before the loop below, since buildStudyItem looks up each note's deck in what this
    // call adds.
    fetchCardDecks(state, notes, k, cancel);
    for (NoteInfo const& note : notes) {
      if (std::optional<StudyItem> item = buildStudyItem(state, note)) {
        context.store->upsertStudyItem(*item);
        ++stored;
      }
    }
  }
  // failure is set whenever fetched is 0: there is at least one chunk, and each pass either
  // returns, records a failure or counts a fetch.
  if (fetched == 0) return noChunkFetched(context, *failure, total, cancel);
  context.progress(95, "store", fmt::format("Stored {} items", stored));
  context.store->setMeta("last_import_timestamp", std::to_string(unixSeconds()));
  context.store->setMeta("last_import_count", std::to_string(stored));
  // Records the search as first sent, even when the wildcard retry found the notes.
  context.store->setMeta("last_import_query", q);
  result.status = 0;
  result.count = stored;
  context.log(kLogInfo, fmt::format("Import complete: {} items", stored));
  return result;
}

}  // namespace Anki

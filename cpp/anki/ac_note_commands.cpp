/*
 * Adds notes to Anki, one at a time or as a batch, and records attempts in the local store. A
 * single note is validated, looked up in the store, looked up in Anki, written as a pending row
 * and then sent; sendNote settles that row by the answer. The batch first collects the surfaces
 * already in the default deck, so that known words cost no request of their own, and passes the
 * others through the single-note path. The command classes hold their own copies of the caller's
 * texts. Status 4 means duplicate, 5 unusable input and 7 cancelled.
 */
#include "anki/ac_note_commands.h"

#include <algorithm>
#include <exception>
#include <set>

#include <fmt/core.h>

#include "anki/ac_search_term.h"
#include "anki/ac_store.h"
#include "anki/ac_transport.h"
#include "anki/well_formed_utf8.h"

namespace Anki {

namespace {

constexpr char kLogError = 0, kLogWarning = 1, kLogInfo = 2, kLogDebug = 3;

// A fixed ASCII set in place of std::isspace, whose behaviour is undefined for negative char
// values, which the bytes of Japanese text can be.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Constructing a std::string from a null pointer is undefined, so null becomes an empty text here.
std::string text(char const* s) { return s ? s : ""; }

// Judges the transfer only. AnkiConnect can report an error with status 200, so the body still has
// to go through a parser.
bool answered(HttpResponse const& r) { return r.status >= 200 && r.status <= 299 && r.error.empty(); }

std::string inQuotes(std::string const& s) { return "\"" + s + "\""; }

// The result borrows its pointers: the strings must outlive it and stay unchanged. The values are
// matched to the members of ac_note by position, so their order here must follow that struct.
ac_note pointInto(std::string const& deck, std::string const& model, std::string const& surface,
                  std::string const& reading, std::string const& meaning, std::string const& exampleJa,
                  std::string const& exampleEn, std::string const& tags) {
  return {deck.c_str(),    model.c_str(),     surface.c_str(),   reading.c_str(),
          meaning.c_str(), exampleJa.c_str(), exampleEn.c_str(), tags.c_str()};
}

// Accepts "N3" and "n3" but not "N6". A token of four or more bytes, such as "N3-core", stays an
// ordinary tag.
bool isJlptToken(std::string const& token) {
  return (token.size() == 2 || token.size() == 3) && (token[0] == 'N' || token[0] == 'n') && token[1] >= '1' &&
         token[1] <= '5';
}

// Anki's search for the same surface in the same deck, both escaped so that
// the learner's text cannot widen it.
std::string duplicateSearch(AcCommandContext const& context, std::string const& deck, std::string const& surface) {
  // The field name and the text are escaped as one term, so a blank in either does not split the
  // search.
  return ankiSearchTerm("deck:" + deck) + " " + ankiSearchTerm(context.mapping.surface + ":" + surface);
}

// The surfaces already in the default deck, 100 notes per notesInfo.
std::set<std::string> knownSurfaces(AcCommandContext const& context, std::atomic<bool> const& cancel) {
  // What is collected here only saves requests. After a failure the set is smaller or empty, and
  // executeAddNote still checks each note by itself.
  std::set<std::string> known;
  HttpResponse found = postJson(context.endpoint, makeFindNotesRequest(ankiSearchTerm("deck:" + context.defaultDeck)),
                                context.timeoutMs);
  if (!answered(found)) return known;
  std::vector<std::int64_t> const ids = parseNoteIds(found.body);
  for (std::size_t k = 0; k < ids.size(); k += 100) {
    // Returns what was gathered so far; the batch loop tests the same flag before its first note.
    if (cancel) break;
    std::vector<std::int64_t> chunk(ids.begin() + static_cast<std::ptrdiff_t>(k),
                                    ids.begin() + static_cast<std::ptrdiff_t>(std::min(k + 100, ids.size())));
    HttpResponse info = postJson(context.endpoint, makeNotesInfoRequest(chunk), context.timeoutMs);
    if (!answered(info)) continue;
    for (NoteInfo const& note : parseNotesInfo(info.body)) {
      // Looks only at the mapped field under its exact name, the same field that buildNoteFields
      // writes the surface to.
      auto field = note.fields.find(context.mapping.surface);
      if (field != note.fields.end() && !field->second.empty()) known.insert(field->second);
    }
  }
  return known;
}

// Sends the recorded note and settles its row.
AcResult sendNote(AcCommandContext const& context, ac_note const& note, std::string const& surface,
                  std::string const& deck, std::string const& model, std::vector<std::string> const& tagList,
                  std::int64_t row, std::atomic<bool> const& cancel) {
  AcResult result;
  // Duplicates are refused within the deck, so AnkiConnect has the last word even if the earlier
  // checks missed one.
  std::string const request =
      makeAddNoteRequest(deck, model, buildNoteFields(context, note), tagList, false, "deck");
  context.log(kLogDebug, "addNote request: " + request);
  HttpResponse const answer = postJsonWithRetry(context.endpoint, request, context.timeoutMs, kRetries, kRetryDelaysMs, &cancel);
  if (!answered(answer)) {
    // Each way out of this function settles the row first; only an exception leaves it pending,
    // and executeAddNote handles that.
    context.store->updateExportedNote(row, "failed", 0, answer.error);
    result.status = answer.error.find("timed out") != std::string::npos ? 2 : 1;
    return result;
  }
  std::string error;
  std::int64_t const id = parseAddNoteResult(answer.body, error);
  // The sign carries the outcome: a positive id is a stored note, 0 a duplicate and -1 a failure
  // whose reason is in error.
  if (id > 0) {
    context.store->updateExportedNote(row, "confirmed", id, "");
    result.status = 0;
    result.count = 1;
    result.noteId = id;
    context.log(kLogInfo, fmt::format("Added note ID: {}", id));
  } else if (id == 0) {
    context.store->updateExportedNote(row, "duplicate", 0, error);
    result.status = 4;
    context.log(kLogInfo, "Duplicate (AnkiConnect): " + surface);
  } else {
    context.store->updateExportedNote(row, "failed", 0, error);
    result.status = 9;
    context.log(kLogError, "addNote error: " + error);
  }
  return result;
}

}  // namespace

// Copies each text, so the command does not depend on how long the caller's strings live.
AddNoteCommand::AddNoteCommand(ac_note const& from)
    : AcCommand(1),
      deck(text(from.deck)),
      model(text(from.model)),
      surface(text(from.surface)),
      reading(text(from.reading)),
      meaning(text(from.meaning)),
      example_ja(text(from.example_ja)),
      example_en(text(from.example_en)),
      tags(text(from.tags)) {
  // Runs after the strings are built, because it takes pointers into them. They must not be
  // changed afterwards, and a plain copy of note still points into this object.
  note = pointInto(deck, model, surface, reading, meaning, example_ja, example_en, tags);
}

AddBatchCommand::AddBatchCommand(ac_note const* from, int count) : AcCommand(2) {
  // A negative count becomes 0; cast directly it would turn into a huge size. With 0 the array
  // from is never read.
  std::size_t const n = count > 0 ? static_cast<std::size_t>(count) : 0;
  for (auto* v : {&decks, &models, &surfaces, &readings, &meanings, &examples_ja, &examples_en, &tags}) v->reserve(n);
  // One vector per text, with index i for the same note in each. A null text is stored as an empty
  // one, so the vectors stay equally long.
  for (std::size_t i = 0; i < n; ++i) {
    decks.push_back(text(from[i].deck));
    models.push_back(text(from[i].model));
    surfaces.push_back(text(from[i].surface));
    readings.push_back(text(from[i].reading));
    meanings.push_back(text(from[i].meaning));
    examples_ja.push_back(text(from[i].example_ja));
    examples_en.push_back(text(from[i].example_en));
    tags.push_back(text(from[i].tags));
  }
  // Only once every text is in place, so no pointer sees a reallocation.
  notes.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    notes.push_back(pointInto(decks[i], models[i], surfaces[i], readings[i], meanings[i], examples_ja[i],
                              examples_en[i], tags[i]));
}

bool isWellFormedNote(ac_note const& note) {
  for (char const* t : {note.deck, note.model, note.surface, note.reading, note.meaning, note.example_ja,
                        note.example_en, note.tags})
    if (t && !isWellFormedUtf8(t)) return false;
  return true;
}

std::string valueOrDefault(char const* value, std::string const& fallback) {
  return value && value[0] != '\0' ? std::string(value) : fallback;
}

// Two texts may be mapped to the same Anki field. The later one wins unless it is empty: "cat"
// followed by "" stays "cat". The first call adds the field even when the value is empty, so the
// name still appears in the request.
void setNoteField(std::map<std::string, std::string>& fields, std::string const& name, char const* value) {
  std::string const v = text(value);
  auto it = fields.find(name);
  if (it == fields.end())
    fields.emplace(name, v);
  else if (!v.empty())
    it->second = v;
}

std::map<std::string, std::string> buildNoteFields(AcCommandContext const& context, ac_note const& note) {
  std::map<std::string, std::string> fields;
  // The order of these calls settles shared fields: a later text that is not empty replaces an
  // earlier one, so the surface yields to all the others.
  setNoteField(fields, context.mapping.surface, note.surface);
  setNoteField(fields, context.mapping.reading, note.reading);
  setNoteField(fields, context.mapping.meaning, note.meaning);
  setNoteField(fields, context.mapping.example_ja, note.example_ja);
  setNoteField(fields, context.mapping.example_en, note.example_en);
  return fields;
}

// With the prefix "game" and the tags "N3 verb" the list is game, game::jlpt-n3, verb. Without a
// prefix the level token is dropped and only verb remains.
std::vector<std::string> buildNoteTags(AcCommandContext const& context, ac_note const& note) {
  std::vector<std::string> list;
  if (!context.tagPrefix.empty()) list.push_back(context.tagPrefix);
  std::string const all = text(note.tags);
  std::size_t i = 0;
  while (i < all.size()) {
    while (i < all.size() && isSpace(all[i])) ++i;
    std::size_t const start = i;
    while (i < all.size() && !isSpace(all[i])) ++i;
    // Reached when only blanks were left; without it a trailing blank would add an empty tag.
    if (i == start) break;
    std::string token = all.substr(start, i - start);
    if (isJlptToken(token)) {
      if (!context.tagPrefix.empty()) list.push_back(context.tagPrefix + "::jlpt-" + asciiLower(token));
    } else {
      list.push_back(std::move(token));
    }
  }
  return list;
}

AcResult executeAddNote(AcCommandContext const& context, ac_note const& note, std::atomic<bool> const& cancel) {
  AcResult result;
  // Must come before the std::string below is built, which may not be given a null pointer.
  if (!note.surface || note.surface[0] == '\0') {
    result.status = 5;
    return result;
  }
  std::string const surface = note.surface;
  // Nothing ill-formed goes into a request, the store or a log line.
  if (std::all_of(surface.begin(), surface.end(), isSpace) || !isWellFormedNote(note)) {
    result.status = 5;
    return result;
  }
  // Resolved once and used for the local check, the search, the row and the request, so that all
  // of them speak of the same deck.
  std::string const deck = valueOrDefault(note.deck, context.defaultDeck);
  std::string const model = valueOrDefault(note.model, context.defaultModel);
  context.log(kLogInfo, "Adding note: surface=" + inQuotes(surface) + " deck=" + inQuotes(deck));

  // The local check comes first because it needs no request and works even when Anki cannot be
  // reached.
  if (context.store->hasExportedNote(surface, deck)) {
    context.log(kLogInfo, "Duplicate (local DB): " + surface);
    result.status = 4;
    return result;
  }
  if (cancel) {
    result.status = 7;
    return result;
  }
  HttpResponse const search =
      postJson(context.endpoint, makeFindNotesRequest(duplicateSearch(context, deck, surface)), context.timeoutMs);
  // A failed search does not stop the note: sending goes on, and addNote brings AnkiConnect's own
  // duplicate check.
  if (answered(search) && !parseNoteIds(search.body).empty()) {
    context.log(kLogInfo, "Duplicate (remote): " + surface);
    // Keeps a record of the duplicate found in Anki. The tags stay empty because the tag list is
    // built only for a note that is sent.
    ExportedNote row{0, 0, deck, model, surface, text(note.reading), text(note.meaning), "", "duplicate", ""};
    context.store->insertExportedNote(row);
    result.status = 4;
    return result;
  }
  // The last test before the pending row is written, so a cancel seen here leaves nothing behind
  // to settle. From then on the flag is handed to the transfer.
  if (cancel) {
    result.status = 7;
    return result;
  }
  std::vector<std::string> const tagList = buildNoteTags(context, note);
  std::string tagText;
  for (std::size_t i = 0; i < tagList.size(); ++i) tagText += (i ? " " : "") + tagList[i];
  ExportedNote pending{0, 0, deck, model, surface, text(note.reading), text(note.meaning), tagText, "pending", ""};
  // Written before the request goes out, so the attempt is on record while the answer is still
  // open; the returned id lets sendNote settle exactly this row.
  std::int64_t const row = context.store->insertExportedNote(pending);
  try {
    return sendNote(context, note, surface, deck, model, tagList, row, cancel);
  } catch (std::exception const& e) {
    // A row left pending would block this surface and deck until the store
    // is opened again.
    try {
      // The store may be what failed in the first place. A second exception is swallowed so that
      // it cannot take the place of the first.
      context.store->updateExportedNote(row, "failed", 0, e.what());
    } catch (std::exception const&) {
    }
    // The inner handler has ended by now, so this rethrows the original exception, not the one
    // from the store.
    throw;
  }
}

AcResult executeAddBatch(AcCommandContext const& context, ac_note const* notes, int count,
                         std::atomic<bool> const& cancel) {
  AcResult result;
  if (!notes || count <= 0) {
    result.status = 5;
    return result;
  }
  context.log(kLogInfo, fmt::format("Starting batch add: {} items", count));
  // Fetched once for the whole batch and extended below as notes are added.
  std::set<std::string> known = knownSurfaces(context, cancel);
  context.log(kLogInfo, fmt::format("Pre-fetch found {} existing expressions", known.size()));

  int added = 0, skipped = 0, failed = 0;
  for (int i = 0; i < count; ++i) {
    if (cancel) {
      result.status = 7;
      result.count = added;
      context.log(kLogInfo, fmt::format("Batch cancelled at {}/{}", i, count));
      return result;
    }
    // Reports the note about to be handled: the first of eight shows 12 percent, the last 100.
    context.progress(static_cast<int>((i + 1) * 100.0 / count), "add", fmt::format("Adding {}/{}", i + 1, count));
    ac_note const& note = notes[i];
    if (!note.surface || note.surface[0] == '\0') {
      ++skipped;
      continue;
    }
    // Checked before the surface is used, since the log lines below print it; this message gives
    // only the position.
    if (!isWellFormedNote(note)) {
      context.log(kLogWarning, fmt::format("Skipped note {}/{}: its text is not valid UTF-8", i + 1, count));
      ++skipped;
      continue;
    }
    std::string const surface = note.surface;
    if (known.count(surface)) {
      context.log(kLogDebug, "Skipped (pre-fetch): " + surface);
      ++skipped;
      continue;
    }
    // The same test as in executeAddNote, made here so that a known note is counted as skipped
    // without starting an add.
    if (context.store->hasExportedNote(surface, valueOrDefault(note.deck, context.defaultDeck))) {
      context.log(kLogDebug, "Skipped (local DB): " + surface);
      ++skipped;
      continue;
    }
    AcResult const one = executeAddNote(context, note, cancel);
    if (one.status == 0) {
      ++added;
      // A surface that occurs again later in the batch is then skipped without a request.
      known.insert(surface);
    } else if (one.status == 4) {
      ++skipped;
    } else if (one.status == 7) {
      // Notes added before the cancel stay in Anki and are reported in count.
      result.status = 7;
      result.count = added;
      return result;
    } else {
      // One failed note does not stop the batch. A surface made up of blanks also ends here,
      // because executeAddNote answers it with status 5.
      context.log(kLogWarning, "Failed to add: " + surface);
      ++failed;
    }
  }
  // The batch fails only when nothing was added and something failed: 3 added with 2 failed gives
  // 0, none added with 2 failed gives 9, and a batch that was skipped entirely gives 0.
  result.status = failed > 0 && added == 0 ? 9 : 0;
  result.count = added;
  context.log(kLogInfo, fmt::format("Batch complete: {} added, {} skipped, {} failed", added, skipped, failed));
  return result;
}

}  // namespace Anki

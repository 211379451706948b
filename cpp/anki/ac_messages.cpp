/*
 * Translates between C++ values and AnkiConnect's JSON. Each request builder goes through one of
 * the two request overloads, which write the action and the version. Most readers go through
 * resultOf, which lets a result pass only when the envelope is free of errors and the result has
 * the expected type; for the rest they return an empty container or -1. parseAddNoteResult reads
 * the envelope itself because its caller needs the reason for a failure. The field detection at
 * the end pairs a model's field names with lists of usual names.
 */
#include "anki/ac_messages.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/core.h>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace Anki {

namespace {

// "action", "version" 6, then the caller's "params" when it writes any.
template <typename Params>
std::string request(char const* action, Params&& params) {
  // The callback runs inside the open "params" object. It may write only members and must close
  // whatever it opens, since the two endObject calls below close "params" and the root.
  JsonWriter w;
  w.beginObject().member("action", action).member("version", 6);
  w.key("params").beginObject();
  params(w);
  w.endObject().endObject();
  // A member of a local object is not moved on return by itself; without std::move the text would
  // be copied.
  return std::move(w.out);
}

// For actions without arguments; the "params" key is left out altogether.
std::string request(char const* action) {
  JsonWriter w;
  w.beginObject().member("action", action).member("version", 6).endObject();
  return std::move(w.out);
}

// Writes a bare array, so the caller must have written its key just before, as in
// writeIds(w.key("notes"), ids).
void writeIds(JsonWriter& w, std::vector<std::int64_t> const& ids) {
  w.beginArray();
  for (std::int64_t id : ids) w.value(id);
  w.endArray();
}

// The answer's result when the envelope exists, carries no error and its
// result is of `kind`.
std::optional<JsonValue> resultOf(std::string const& body, JsonType kind) {
  std::optional<AnkiResponse> r = parseAnkiResponse(body);
  // The type test spares the readers their own check: a list reader never sees a null or an object
  // in place of an array.
  if (!r || !r->error.empty() || r->result.kind != kind) return std::nullopt;
  return std::move(r->result);
}

NoteInfo readNote(JsonValue const& element) {
  NoteInfo note;
  note.noteId = element.get("noteId").asInt(0);
  note.modelName = element.get("modelName").asString();
  note.mod = element.get("mod").asInt(0);
  JsonValue const& tags = element.get("tags");
  // Entries of another type are dropped one by one; the rest of the tags are kept.
  if (tags.kind == JsonType::Array)
    for (JsonValue const& t : tags.arrayValue)
      if (t.kind == JsonType::String) note.tags.push_back(t.stringValue);
  JsonValue const& fields = element.get("fields");
  if (fields.kind == JsonType::Object) {
    // Pairs of position and name, position first, so that plain pair comparison sorts by position
    // and settles ties by name.
    std::vector<std::pair<std::int64_t, std::string>> order;
    for (auto const& [name, field] : fields.objectValue) {
      // A field without a "value" is left out of both fields and fieldOrder, so each name in
      // fieldOrder can be found in fields.
      if (field.kind != JsonType::Object || !field.contains("value")) continue;
      note.fields[name] = field.get("value").asString();
      // Without an "order" a field takes the number of fields kept so far: the third one kept gets
      // 2.
      std::int64_t const position = field.contains("order") ? static_cast<int>(field.get("order").asInt(0))
                                                            : static_cast<std::int64_t>(order.size());
      order.emplace_back(position, name);
    }
    // buildStudyItem falls back to the front of this list for the surface, so the sort decides
    // which text that is.
    std::sort(order.begin(), order.end());
    for (auto& entry : order) note.fieldOrder.push_back(std::move(entry.second));
  }
  JsonValue const& cards = element.get("cards");
  if (cards.kind == JsonType::Array)
    for (JsonValue const& c : cards.arrayValue)
      if (c.kind == JsonType::Number) note.cards.push_back(c.asInt(0));
  return note;
}

}  // namespace

std::string makeVersionRequest() { return request("version"); }
std::string makeDeckNamesRequest() { return request("deckNames"); }
std::string makeModelNamesRequest() { return request("modelNames"); }

std::string makeCreateDeckRequest(std::string const& deck) {
  return request("createDeck", [&](JsonWriter& w) { w.member("deck", deck); });
}

std::string makeModelFieldNamesRequest(std::string const& model) {
  return request("modelFieldNames", [&](JsonWriter& w) { w.member("modelName", model); });
}

// The query goes in as given. This level knows nothing of Anki's search syntax, so names within
// the query must already have been escaped by the caller.
std::string makeFindNotesRequest(std::string const& query) {
  return request("findNotes", [&](JsonWriter& w) { w.member("query", query); });
}

std::string makeNotesInfoRequest(std::vector<std::int64_t> const& noteIds) {
  return request("notesInfo", [&](JsonWriter& w) { writeIds(w.key("notes"), noteIds); });
}

std::string makeCardsInfoRequest(std::vector<std::int64_t> const& cardIds) {
  return request("cardsInfo", [&](JsonWriter& w) { writeIds(w.key("cards"), cardIds); });
}

std::string makeAddNoteRequest(std::string const& deck, std::string const& model,
                               std::map<std::string, std::string> const& fields,
                               std::vector<std::string> const& tags, bool allowDuplicate,
                               std::string const& duplicateScope) {
  return request("addNote", [&](JsonWriter& w) {
    w.key("note").beginObject().member("deckName", deck).member("modelName", model);
    w.key("fields").beginObject();
    // Each map entry becomes one member; the map's unique keys keep a field from appearing twice.
    for (auto const& [name, value] : fields) w.member(name, value);
    w.endObject();
    // With the scope "deck", which sendNote passes, AnkiConnect looks for duplicates in the target
    // deck, and checkChildren extends this to its subdecks.
    w.key("options")
        .beginObject()
        .member("allowDuplicate", allowDuplicate)
        .member("duplicateScope", duplicateScope)
        .key("duplicateScopeOptions")
        .beginObject()
        .member("deckName", deck)
        .member("checkChildren", true)
        .endObject()
        .endObject();
    w.key("tags").beginArray();
    for (std::string const& tag : tags) w.value(tag);
    // Closes the tags array and then the note object; "params" and the root are closed by request.
    w.endArray().endObject();
  });
}

std::optional<AnkiResponse> parseAnkiResponse(std::string const& body) {
  std::optional<JsonValue> root = parseJson(body);
  // Valid JSON that is not an object, such as a bare array, is no envelope and is treated like
  // unreadable text.
  if (!root || root->kind != JsonType::Object) return std::nullopt;
  AnkiResponse response;
  auto error = root->objectValue.find("error");
  // AnkiConnect sends "error": null on success, so null and a missing key both leave the error
  // empty, which callers take as success.
  if (error != root->objectValue.end() && error->second.kind != JsonType::Null)
    response.error = error->second.asString();
  auto result = root->objectValue.find("result");
  // root is local and not used again, so the result tree can be moved out rather than copied.
  if (result != root->objectValue.end()) response.result = std::move(result->second);
  return response;
}

int parseVersion(std::string const& body) {
  std::optional<JsonValue> result = resultOf(body, JsonType::Number);
  return result ? static_cast<int>(result->asInt(-1)) : -1;
}

// A failed answer and an empty list look the same to the caller; entries that are not strings are
// dropped.
std::vector<std::string> parseStringList(std::string const& body) {
  std::vector<std::string> names;
  if (std::optional<JsonValue> result = resultOf(body, JsonType::Array))
    for (JsonValue& e : result->arrayValue)
      if (e.kind == JsonType::String) names.push_back(std::move(e.stringValue));
  return names;
}

std::int64_t parseAddNoteResult(std::string const& body, std::string& errorOut) {
  std::optional<AnkiResponse> r = parseAnkiResponse(body);
  if (!r) {
    errorOut = "Failed to parse response";
    return -1;
  }
  if (!r->error.empty()) {
    errorOut = r->error;
    // Anki reports a duplicate only in its error text, so the word is searched for there. errorOut
    // is filled in this case too, and sendNote stores it in the row.
    return r->error.find("duplicate") != std::string::npos ? 0 : -1;
  }
  // AnkiConnect documents a null result as a failure; taking it for a
  // duplicate would keep the word from ever being sent again.
  if (r->result.kind == JsonType::Null) {
    errorOut = "Null result";
    return -1;
  }
  if (r->result.kind != JsonType::Number) {
    errorOut = "Unexpected result type";
    return -1;
  }
  // Only a positive whole number is a note id; 0 is no duplicate, and 1.5
  // or -3 no id at all.
  double const n = r->result.numberValue;
  // The upper bound is 2^63, the first double that no longer fits std::int64_t; converting it or
  // anything larger would be undefined. NaN fails the first comparison, and 1.5 fails the last
  // because its floor is 1.
  if (n >= 1 && n < 9223372036854775808.0 && std::floor(n) == n) return static_cast<std::int64_t>(n);
  errorOut = "Unexpected result: " + fmt::format("{}", n);
  return -1;
}

// An error envelope also gives an empty list. A caller that must tell it from an empty search has
// to check the envelope first, as executeImportDue does.
std::vector<std::int64_t> parseNoteIds(std::string const& body) {
  std::vector<std::int64_t> ids;
  if (std::optional<JsonValue> result = resultOf(body, JsonType::Array))
    for (JsonValue const& e : result->arrayValue)
      if (e.kind == JsonType::Number) ids.push_back(e.asInt(0));
  return ids;
}

std::unordered_map<std::int64_t, std::string> parseCardDecks(std::string const& body) {
  std::unordered_map<std::int64_t, std::string> decks;
  std::optional<JsonValue> result = resultOf(body, JsonType::Array);
  if (!result) return decks;
  for (JsonValue const& card : result->arrayValue) {
    if (card.kind != JsonType::Object) continue;
    JsonValue const& note = card.get("note");
    // 0 stands for a card without a usable note id, and the test below drops it together with
    // cards that have no deck name.
    std::int64_t const noteId = note.kind == JsonType::Number ? note.asInt(0) : 0;
    std::string const& deck = card.get("deckName").asString();
    // A note whose cards lie in decks A and B, in that order, is mapped to A.
    if (noteId != 0 && !deck.empty()) decks.emplace(noteId, deck);  // the first card wins
  }
  return decks;
}

std::vector<NoteInfo> parseNotesInfo(std::string const& body) {
  std::vector<NoteInfo> notes;
  if (std::optional<JsonValue> result = resultOf(body, JsonType::Array))
    for (JsonValue const& element : result->arrayValue)
      if (element.kind == JsonType::Object) notes.push_back(readNote(element));
  return notes;
}

// Works on bytes and ignores the locale. Each byte of a multi-byte UTF-8 character lies outside A
// to Z, so Japanese names come through unchanged.
std::string asciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void findFieldCandidate(std::vector<std::string> const& modelFields,
                        std::vector<std::string> const& candidates, std::string& out) {
  // The candidates form the outer loop, so their order wins over the model's: for a model with
  // "Word" before "Front", the surface is "Front", which stands earlier in the list.
  for (std::string const& candidate : candidates) {
    std::string const wanted = asciiLower(candidate);
    for (std::string const& field : modelFields) {
      if (asciiLower(field) == wanted) {
        out = field;
        return;
      }
    }
  }
}

FieldMapping detectFieldMapping(std::vector<std::string> const& modelFields) {
  static std::vector<std::string> const surface = {
      "Expression", "Front", "Word", "Vocabulary", "Vocab-Expression", "VocabExpression",
      "Japanese",   "Kanji", "Term", "Question",   "Prompt"};
  static std::vector<std::string> const reading = {"Reading",  "Kana",      "Pronunciation", "Vocab-Kana",
                                                   "VocabKana", "Hiragana", "Furigana"};
  static std::vector<std::string> const meaning = {"Meaning", "Back",          "English",      "Definition", "Gloss",
                                                   "Vocab-Meaning", "VocabMeaning", "Translation", "Answer"};
  static std::vector<std::string> const exampleJa = {"SentenceJa", "Sentence",         "Example",
                                                     "Context",    "Vocab-Sentence-Ja", "VocabSentenceJa"};
  static std::vector<std::string> const exampleEn = {"SentenceEn", "SentenceTranslation", "ExampleTranslation",
                                                     "Vocab-Sentence-En", "VocabSentenceEn"};
  // Starts from the default names, and a text without a match keeps its default even if the model
  // has no such field.
  FieldMapping m;
  findFieldCandidate(modelFields, surface, m.surface);
  findFieldCandidate(modelFields, reading, m.reading);
  findFieldCandidate(modelFields, meaning, m.meaning);
  findFieldCandidate(modelFields, exampleJa, m.example_ja);
  findFieldCandidate(modelFields, exampleEn, m.example_en);
  // "Expression" may be a real match or just the default left over; the search in modelFields
  // tells them apart. Fields "Wort" and "Bild" match no candidate, so the surface becomes "Wort".
  // An empty field list keeps the default.
  if (m.surface == "Expression" && !modelFields.empty() &&
      std::find(modelFields.begin(), modelFields.end(), "Expression") == modelFields.end())
    m.surface = modelFields.front();
  return m;
}

// With a maximum age of 3600, an age of 3599 is not due, while 3600 and -1 are.
bool isResyncDue(std::int64_t secondsSinceLastImport, std::int64_t maxAgeSeconds) {
  return secondsSinceLastImport < 0 || secondsSinceLastImport >= maxAgeSeconds;
}

}  // namespace Anki

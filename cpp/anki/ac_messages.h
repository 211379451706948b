// AnkiConnect version 6 messages: the request texts of the nine actions the
// client sends, the readers of their answers, and the shared vocabulary of
// note-type fields. Pure functions; no reader throws on a bad answer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "json/json_value.h"

namespace Anki {

std::string makeVersionRequest();
std::string makeDeckNamesRequest();
std::string makeModelNamesRequest();
std::string makeCreateDeckRequest(std::string const& deck);
std::string makeModelFieldNamesRequest(std::string const& model);
std::string makeFindNotesRequest(std::string const& query);
std::string makeNotesInfoRequest(std::vector<std::int64_t> const& noteIds);
std::string makeCardsInfoRequest(std::vector<std::int64_t> const& cardIds);
std::string makeAddNoteRequest(std::string const& deck, std::string const& model,
                               std::map<std::string, std::string> const& fields,
                               std::vector<std::string> const& tags, bool allowDuplicate,
                               std::string const& duplicateScope);

// The envelope of an answer: its result and its error text.
struct AnkiResponse {
  JsonValue result;
  std::string error;  // empty when absent or null
};

// None when the text is not JSON or not an object.
std::optional<AnkiResponse> parseAnkiResponse(std::string const& body);
int parseVersion(std::string const& body);  // -1 for an unusable answer
std::vector<std::string> parseStringList(std::string const& body);
// A positive note id; -1 on failure or for a result that is no note id
// (errorOut says why); 0 for a duplicate.
std::int64_t parseAddNoteResult(std::string const& body, std::string& errorOut);
std::vector<std::int64_t> parseNoteIds(std::string const& body);
std::unordered_map<std::int64_t, std::string> parseCardDecks(std::string const& body);

struct NoteInfo {
  std::int64_t noteId = 0;
  std::string modelName;
  std::vector<std::string> tags;
  std::map<std::string, std::string> fields;
  std::vector<std::string> fieldOrder;  // by the fields' "order", ties by name
  std::vector<std::int64_t> cards;
  std::int64_t mod = 0;
};
std::vector<NoteInfo> parseNotesInfo(std::string const& body);

// The Anki fields that hold the library's five note texts.
struct FieldMapping {
  std::string surface = "Expression";
  std::string reading = "Reading";
  std::string meaning = "Meaning";
  std::string example_ja = "SentenceJa";
  std::string example_en = "SentenceEn";
};

// The first candidate that equals a model field without regard to ASCII
// case sets `out` to the model's spelling; no match leaves it.
void findFieldCandidate(std::vector<std::string> const& modelFields,
                        std::vector<std::string> const& candidates, std::string& out);
FieldMapping detectFieldMapping(std::vector<std::string> const& modelFields);

// A negative age (no import recorded) or one of at least maxAge is due.
bool isResyncDue(std::int64_t secondsSinceLastImport, std::int64_t maxAgeSeconds);

// Lower-cases the ASCII letters of a copy.
std::string asciiLower(std::string text);

}  // namespace Anki

/*
 * Checks the text that goes to and comes from AnkiConnect without any connection: request builders
 * are compared with complete JSON literals, and the parsers are fed literal answer bodies, both
 * good and broken. The parsers report trouble through their results, such as a false value, an
 * empty list, -1 or 0, so the expected values pin these next to the normal ones. Field name
 * detection and the resync age rule are checked in the same way, on plain values. The tests share
 * no state and can run in any order.
 */
#include "anki/ac_messages.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace Anki;

// The comparison is on the whole string, not on parsed JSON, so a change in key order, spacing or
// escaping fails here even when the JSON means the same. A request without parameters has no
// "params" key at all.
TEST(AnkiRequests, TextsByteForByte) {
  struct Case {
    char const* name;
    std::string request;
    std::string text;
  };
  // The expected texts are raw strings, so a backslash there is a real character of the JSON. In
  // "findNotes escapes" the argument holds a real newline, and the expected text holds a backslash
  // followed by n. The fields in "addNote" are passed as Reading, Expression and come out sorted
  // by name.
  Case const cases[] = {
      {"version", makeVersionRequest(), R"({"action":"version","version":6})"},
      {"deckNames", makeDeckNamesRequest(), R"({"action":"deckNames","version":6})"},
      {"modelNames", makeModelNamesRequest(), R"({"action":"modelNames","version":6})"},
      {"createDeck", makeCreateDeckRequest("Default"),
       R"({"action":"createDeck","version":6,"params":{"deck":"Default"}})"},
      {"modelFieldNames", makeModelFieldNamesRequest("Basic"),
       R"({"action":"modelFieldNames","version":6,"params":{"modelName":"Basic"}})"},
      {"findNotes", makeFindNotesRequest(R"("deck:日本語" is:due)"),
       R"({"action":"findNotes","version":6,"params":{"query":"\"deck:日本語\" is:due"}})"},
      {"findNotes escapes", makeFindNotesRequest("a\\b\"c\n"),
       R"({"action":"findNotes","version":6,"params":{"query":"a\\b\"c\n"}})"},
      {"notesInfo keeps order and duplicates", makeNotesInfoRequest({3, 1, 3, -2}),
       R"({"action":"notesInfo","version":6,"params":{"notes":[3,1,3,-2]}})"},
      {"notesInfo empty", makeNotesInfoRequest({}), R"({"action":"notesInfo","version":6,"params":{"notes":[]}})"},
      {"cardsInfo", makeCardsInfoRequest({1500000000001, 7}),
       R"({"action":"cardsInfo","version":6,"params":{"cards":[1500000000001,7]}})"},
      {"addNote", makeAddNoteRequest("Deck", "Basic", {{"Reading", "ねこ"}, {"Expression", "猫"}}, {}, false, "deck"),
       R"({"action":"addNote","version":6,"params":{"note":{"deckName":"Deck","modelName":"Basic",)"
       R"("fields":{"Expression":"猫","Reading":"ねこ"},"options":{"allowDuplicate":false,"duplicateScope":"deck",)"
       R"("duplicateScopeOptions":{"deckName":"Deck","checkChildren":true}},"tags":[]}}})"},
      {"addNote tags and quotes", makeAddNoteRequest("My \"JP\"", "M", {}, {"b", "a\\"}, true, "collection"),
       R"({"action":"addNote","version":6,"params":{"note":{"deckName":"My \"JP\"","modelName":"M",)"
       R"("fields":{},"options":{"allowDuplicate":true,"duplicateScope":"collection",)"
       R"("duplicateScopeOptions":{"deckName":"My \"JP\"","checkChildren":true}},"tags":["b","a\\"]}}})"},
  };
  for (auto const& c : cases) EXPECT_EQ(c.request, c.text) << c.name;
}

// Text that is empty, cut off or not an object at the top gives no envelope at all. Once there is
// an object, missing parts are tolerated: without "result" the result has kind Null, and a null
// error reads as empty text.
TEST(AnkiAnswers, Envelope) {
  EXPECT_FALSE(parseAnkiResponse(""));
  EXPECT_FALSE(parseAnkiResponse("[1]"));
  EXPECT_FALSE(parseAnkiResponse("{\"result\":"));
  auto r = parseAnkiResponse(R"({"result":[1,{"a":2}],"error":null})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->error, "");
  EXPECT_EQ(r->result.size(), 2u);
  EXPECT_EQ(r->result.at(1).get("a").asInt(), 2);
  auto e = parseAnkiResponse(R"({"error":5})");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->error, "");  // a non-string error reads as empty
  EXPECT_EQ(e->result.kind, JsonType::Null);
}

// Every body goes through all three readers, so each row also shows what a reader does with a type
// it doesn't want. A non-empty error discards the result even if it would be usable, as with 6 and
// "boom".
TEST(AnkiAnswers, Readers) {
  struct Case {
    char const* body;
    int version;
    std::vector<std::string> strings;
    std::vector<std::int64_t> ids;
  };
  // The mixed list shows that unfit elements are skipped without failing the whole list: from "a",
  // 1, "b", null, 2.9 the string reader takes "a" and "b", while the id reader takes 1 and cuts
  // 2.9 down to 2.
  Case const cases[] = {
      {R"({"result":6,"error":null})", 6, {}, {}},
      {R"({"result":"6","error":null})", -1, {}, {}},
      {R"({"result":6,"error":"boom"})", -1, {}, {}},
      {R"({"result":["a",1,"b",null,2.9],"error":null})", -1, {"a", "b"}, {1, 2}},
      {R"({"result":["a"],"error":"collection is not available"})", -1, {}, {}},
      {"not json", -1, {}, {}},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(parseVersion(c.body), c.version) << c.body;
    EXPECT_EQ(parseStringList(c.body), c.strings) << c.body;
    EXPECT_EQ(parseNoteIds(c.body), c.ids) << c.body;
  }
}

// Three outcomes share one return value: a positive id for an added note, 0 for the exact
// duplicate text, and -1 for everything else with the reason in the error argument. This is why a
// result of 0 from the server must become -1; passed on as it is, it would read as a duplicate.
TEST(AnkiAnswers, AddNoteResult) {
  struct Case {
    char const* body;
    std::int64_t id;
    std::string error;
  };
  Case const cases[] = {
      {R"({"result":1500000000001,"error":null})", 1500000000001, "untouched"},
      {R"({"result":null,"error":"cannot create note because it is a duplicate"})", 0,
       "cannot create note because it is a duplicate"},
      {R"({"result":null,"error":"Duplicate note"})", -1, "Duplicate note"},  // case-sensitive
      {R"({"result":null,"error":"model was not found: Basic"})", -1, "model was not found: Basic"},
      {R"({"result":null,"error":null})", -1, "Null result"},
      {R"({"result":"1","error":null})", -1, "Unexpected result type"},
      // A number that is no note id is no answer either.
      {R"({"result":0,"error":null})", -1, "Unexpected result: 0"},
      {R"({"result":-3,"error":null})", -1, "Unexpected result: -3"},
      {R"({"result":1.5,"error":null})", -1, "Unexpected result: 1.5"},
      {R"({"result":1e300,"error":null})", -1, "Unexpected result: 1e+300"},
      {R"({"result":1,"error":null})", 1, "untouched"},
      {"", -1, "Failed to parse response"},
  };
  for (auto const& c : cases) {
    // The marker shows that a successful parse leaves the caller's error text alone instead of
    // clearing it.
    std::string error = "untouched";
    EXPECT_EQ(parseAddNoteResult(c.body, error), c.id) << c.body;
    EXPECT_EQ(error, c.error) << c.body;
  }
}

// Two cards belong to note 10, and the deck of the first one, "A", is kept. Card 3 has no deck
// name, card 4 has note id 0, and {} and 5 carry nothing usable, so just notes 10 and 12 remain.
TEST(AnkiAnswers, CardDecks) {
  auto decks = parseCardDecks(
      R"({"result":[{"cardId":1,"note":10,"deckName":"A"},{"cardId":2,"note":10,"deckName":"B"},)"
      R"({"cardId":3,"note":11},{"cardId":4,"note":0,"deckName":"C"},{},5,)"
      R"({"cardId":6,"note":12,"deckName":"D::E"}],"error":null})");
  // The size is checked before the lookups because operator[] on a standard map would add a
  // missing key and change it.
  EXPECT_EQ(decks.size(), 2u);
  EXPECT_EQ(decks[10], "A");
  EXPECT_EQ(decks[12], "D::E");
  EXPECT_TRUE(parseCardDecks(R"({"result":[{"note":1,"deckName":"A"}],"error":"x"})").empty());
}

// Elements that aren't objects are dropped, but an empty object is kept as a note with id 0, so 7
// and {} together add one entry and the size is 4. Callers therefore have to expect notes with id
// 0.
TEST(AnkiAnswers, NotesInfo) {
  auto notes = parseNotesInfo(
      R"({"result":[)"
      R"({"noteId":1,"modelName":"Basic","tags":["a",3,"b"],"mod":99,"cards":[5,"x",6],)"
      R"("fields":{"Back":{"value":"dog","order":1},"Front":{"value":"犬","order":0}}},)"
      R"({"noteId":2,"fields":{"Back":{"value":"b"},"Front":{"value":"f"}}},)"
      R"({"noteId":3,"fields":{"Z":{"value":"z","order":0},"A":{"value":"a"},"Skip":"text","NoValue":{"order":5}}},)"
      R"(7,{}],"error":null})");
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0].noteId, 1);
  EXPECT_EQ(notes[0].modelName, "Basic");
  EXPECT_EQ(notes[0].tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(notes[0].cards, (std::vector<std::int64_t>{5, 6}));
  EXPECT_EQ(notes[0].mod, 99);
  // Fields follow their "order" number, not their place in the body or their name: Back comes
  // first in the text but has order 1.
  EXPECT_EQ(notes[0].fieldOrder, (std::vector<std::string>{"Front", "Back"}));
  EXPECT_EQ(notes[0].fields.at("Front"), "犬");
  EXPECT_EQ(notes[1].fieldOrder, (std::vector<std::string>{"Back", "Front"}));
  // A has no order and still goes ahead of Z, which has order 0 and comes first in the body.
  // "Skip" isn't an object and "NoValue" has no value, so both are left out.
  EXPECT_EQ(notes[2].fieldOrder, (std::vector<std::string>{"A", "Z"}));
  EXPECT_EQ(notes[2].fields.size(), 2u);
  EXPECT_EQ(notes[3].noteId, 0);
  EXPECT_TRUE(notes[3].modelName.empty() && notes[3].fields.empty() && notes[3].cards.empty());
  EXPECT_TRUE(parseNotesInfo(R"({"result":{},"error":null})").empty());
}

// The output argument is written on a match only, so the caller can put a default in it
// beforehand. Matching ignores case, and the result is the spelling of the model's field, "bAcK",
// not that of the candidate, since that is the name to send back.
TEST(AnkiFields, FindFieldCandidate) {
  std::string out = "keep";
  findFieldCandidate({"Back", "Meaning"}, {"Meaning", "Back"}, out);
  EXPECT_EQ(out, "Meaning");  // candidate order decides
  findFieldCandidate({"Foo"}, {"Meaning"}, out);
  EXPECT_EQ(out, "Meaning");
  findFieldCandidate({"bAcK"}, {"Meaning", "Back"}, out);
  EXPECT_EQ(out, "bAcK");
}

// A role without a matching field gets its default name, even if the model has no such field:
// Front and Back still yield "Reading". The surface is different and falls back to the first
// field, as "Foo" shows. With no fields at all the result equals a default FieldMapping.
TEST(AnkiFields, DetectFieldMapping) {
  struct Case {
    std::vector<std::string> fields;
    FieldMapping mapping;
  };
  Case const cases[] = {
      {{"Front", "Back"}, {"Front", "Reading", "Back", "SentenceJa", "SentenceEn"}},
      {{"expression", "reading"}, {"expression", "reading", "Meaning", "SentenceJa", "SentenceEn"}},
      {{"Foo", "Bar"}, {"Foo", "Reading", "Meaning", "SentenceJa", "SentenceEn"}},
      {{}, {}},
      {{"Vocab-Kana", "Kanji", "Sentence", "ExampleTranslation", "Gloss"},
       {"Kanji", "Vocab-Kana", "Gloss", "Sentence", "ExampleTranslation"}},
  };
  for (auto const& c : cases) {
    FieldMapping m = detectFieldMapping(c.fields);
    EXPECT_EQ(m.surface, c.mapping.surface);
    EXPECT_EQ(m.reading, c.mapping.reading);
    EXPECT_EQ(m.meaning, c.mapping.meaning);
    EXPECT_EQ(m.example_ja, c.mapping.example_ja);
    EXPECT_EQ(m.example_en, c.mapping.example_en);
  }
}

// The limit itself counts as due: 3600 of 3600 is, 3599 isn't. A negative age is due whatever the
// limit, and a limit of 0 makes an age of 10 due.
TEST(AnkiFields, ResyncDue) {
  struct Case {
    std::int64_t age, maxAge;
    bool due;
  };
  Case const cases[] = {{-1, 3600, true}, {3599, 3600, false}, {3600, 3600, true}, {10, 0, true}, {0, 1, false}};
  for (auto const& c : cases) EXPECT_EQ(isResyncDue(c.age, c.maxAge), c.due) << c.age << "/" << c.maxAge;
}

}  // namespace

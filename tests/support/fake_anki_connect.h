// A fake AnkiConnect (protocol version 6) on 127.0.0.1: a small HTTP/1.1
// server in the test's process with a model of decks, note types and notes,
// scripted replies for an action's next calls, and a log of every request.
// Bounded in connections and lifetime; stopped by its destructor.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "json/json_value.h"

namespace velra_test {

// What the fake does with one request instead of answering from its model.
struct FakeReply {
  enum class Kind { Answer, Drop, Hold, Large };
  Kind kind = Kind::Answer;
  int status = 200;
  std::string body;  // empty: the model's answer (after the delay)
  int delayMs = 0;
  std::size_t largeBytes = 0;  // Large: the answer's size
  bool announced = true;       // Large: with a Content-Length, else ended by closing

  static FakeReply answer(std::string body, int status = 200) { return {Kind::Answer, status, std::move(body), 0}; }
  static FakeReply error(std::string const& text);  // {"result":null,"error":text}
  static FakeReply result(std::string const& resultJson);  // {"result":…,"error":null}
  static FakeReply delayed(int ms) { return {Kind::Answer, 200, "", ms}; }
  static FakeReply drop() { return {Kind::Drop, 0, "", 0}; }  // closed without an answer
  static FakeReply hold() { return {Kind::Hold, 0, "", 0}; }  // kept open, never answered
  // {"result":"xxx…","error":null} of exactly `bytes` bytes, made as it is sent.
  static FakeReply large(std::size_t bytes, bool announced) { return {Kind::Large, 200, "", 0, bytes, announced}; }
};

struct FakeRequest {
  std::string raw;      // headers and body bytes as received
  std::string headers;  // the head up to the blank line
  std::string body;
  std::string action;   // empty when the body is not a request object
  JsonValue params;
};

struct FakeNote {
  std::int64_t id = 0;  // 0: the fake assigns the next id
  std::string model;
  std::vector<std::pair<std::string, std::string>> fields;  // in the model's order
  std::vector<std::string> tags;
  std::string deck;
  std::vector<std::int64_t> cardIds;     // empty: cardCount new ids
  int cardCount = 1;
  std::vector<std::string> cardDecks;    // per card; missing entries use deck
  bool due = true;
  bool withOrder = true;                 // notesInfo writes each field's "order"
  std::int64_t mod = 1700000000;
};

class FakeAnkiConnect {
 public:
  explicit FakeAnkiConnect(int maxConnections = 20000, int lifetimeSeconds = 300);
  ~FakeAnkiConnect();
  FakeAnkiConnect(FakeAnkiConnect const&) = delete;
  FakeAnkiConnect& operator=(FakeAnkiConnect const&) = delete;

  int port() const { return port_; }
  std::string endpoint() const;  // "http://127.0.0.1:<port>"

  void setVersion(int version);
  void addDeck(std::string const& name);
  void addModel(std::string const& name, std::vector<std::string> const& fields);
  std::int64_t addNote(FakeNote note);  // adds its deck too; returns the id
  FakeNote note(std::int64_t id) const;
  std::size_t noteCount() const;
  std::vector<std::string> deckNames() const;

  // The next calls of `action` ("*" for any action) get these replies in order.
  void script(std::string const& action, std::vector<FakeReply> replies);

  // Called on the fake's thread for every request, before it is answered.
  void onRequest(std::function<void(FakeRequest const&)> hook);

  std::vector<FakeRequest> requests() const;
  std::vector<FakeRequest> requests(std::string const& action) const;
  std::size_t requestCount() const;
  void clearRequests();

  // Stops accepting, closes held connections and joins every handler.
  void stop();

 private:
  struct Handler {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  struct Card {
    std::int64_t id;
    std::int64_t note;
    std::string deck;
  };

  void acceptLoop(int maxConnections, int lifetimeSeconds);
  void reapHandlers(bool all);
  void serve(int fd);
  std::string modelAnswer(std::string const& action, JsonValue const& params);
  std::string findNotes(std::string const& query);
  std::string addNoteAnswer(JsonValue const& note);
  std::string noteJson(FakeNote const& note) const;

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex handlersMutex_;
  std::list<Handler> handlers_;

  mutable std::mutex mutex_;  // the model, the scripts and the log
  std::condition_variable stopped_;
  int version_ = 6;
  std::vector<std::pair<std::string, std::int64_t>> decks_;
  std::map<std::string, std::vector<std::string>> models_;
  std::map<std::int64_t, FakeNote> notes_;
  std::map<std::int64_t, Card> cards_;
  std::int64_t nextNoteId_ = 1500000000001;
  std::int64_t nextCardId_ = 1600000000001;
  std::int64_t nextDeckId_ = 1400000000001;
  std::map<std::string, std::deque<FakeReply>> scripts_;
  std::vector<FakeRequest> log_;
  std::function<void(FakeRequest const&)> hook_;
};

// A port of 127.0.0.1 that was bound and closed again: connecting is refused.
int refusedPort();

// Anki's search escapes undone: \" \\ \* \_ give the plain character.
std::string unescapeSearchText(std::string const& text);

}  // namespace velra_test

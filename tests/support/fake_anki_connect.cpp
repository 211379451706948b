/*
 * Serves HTTP on a loopback port from threads inside the test process. One thread accepts
 * connections, and each connection gets a handler thread that reads one request, logs it and
 * answers from a scripted reply or from a model of decks, note types, notes and cards held in
 * memory. mutex_ guards the model, the scripts, the hook and the log, while handlersMutex_ guards
 * the list of handlers. The functions behind modelAnswer take no lock themselves and rely on serve
 * holding mutex_. Waiting loops check stopping_ at short intervals, which lets stop join the
 * threads.
 */
#include "support/fake_anki_connect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace velra_test {

namespace {

// 64 MiB; a request that grows past it is closed without an answer.
constexpr std::size_t kMaxRequestBytes = 64u << 20;
// Covers the reading of the whole request, not each recv: serve sets one deadline before the first
// byte.
constexpr int kReadTimeoutMs = 10000;

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string s) {
  for (char& c : s) c = lower(c);
  return s;
}

// The caller owns the returned descriptor, which is bound but not yet listening.
int bindLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // 127.0.0.1 only
  // Port 0 lets the kernel pick a free port, and getsockname below reads back which one it was, so
  // parallel tests do not compete for a fixed number.
  addr.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    throw std::runtime_error("bind failed");
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

bool sendAll(int fd, std::string const& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, hence the loop. Without MSG_NOSIGNAL, a client that has
    // closed its end would raise SIGPIPE, which by default ends the whole test process.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// One pattern element of an Anki search value: a literal byte, "*" or "_".
struct Glob {
  enum Kind { Literal, Star, One } kind;
  char c;
};

// A backslash makes the next byte a literal, so \* matches a star and not a run of characters. A
// lone backslash at the end stands for itself.
std::vector<Glob> compile(std::string const& pattern) {
  std::vector<Glob> out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size())
      out.push_back({Glob::Literal, pattern[++i]});
    else if (c == '*')
      out.push_back({Glob::Star, 0});
    else if (c == '_')
      out.push_back({Glob::One, 0});
    else
      out.push_back({Glob::Literal, c});
  }
  return out;
}

// The lead byte alone gives the length: 0xE3, which starts the hiragana, gives 3. This lets "_"
// consume a whole character instead of one byte.
std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Matches from pattern element gi and byte ti by backtracking; it succeeds only when the pattern
// and the text run out together. For a*c on "abc", the literal a moves ti to 1, the star tries k =
// 1, where c meets b and fails, then k = 2, where c matches and both ends are reached.
bool globAt(std::vector<Glob> const& g, std::size_t gi, std::string const& text, std::size_t ti) {
  if (gi == g.size()) return ti == text.size();
  switch (g[gi].kind) {
    case Glob::Star:
      // k runs up to text.size() inclusive, so a star can match nothing as well as the whole rest.
      for (std::size_t k = ti; k <= text.size(); ++k)
        if (globAt(g, gi + 1, text, k)) return true;
      return false;
    case Glob::One:
      if (ti >= text.size()) return false;
      return globAt(g, gi + 1, text, ti + utf8Length(static_cast<unsigned char>(text[ti])));
    case Glob::Literal:
      return ti < text.size() && lower(text[ti]) == lower(g[gi].c) && globAt(g, gi + 1, text, ti + 1);
  }
  return false;
}

bool globMatch(std::string const& pattern, std::string const& text) { return globAt(compile(pattern), 0, text, 0); }

// Splits a search into terms; quotes are dropped, escapes kept.
std::vector<std::string> splitTerms(std::string const& query) {
  std::vector<std::string> terms;
  std::string cur;
  bool quoted = false;
  for (std::size_t i = 0; i < query.size(); ++i) {
    char c = query[i];
    // The backslash stays in the term because unescapedColon and compile still need it to tell an
    // escaped character from a live one.
    if (c == '\\' && i + 1 < query.size()) {
      cur += c;
      cur += query[++i];
    } else if (c == '"') {
      // A quote may open in the middle of a term: deck:"My Deck" becomes the single term deck:My
      // Deck.
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      if (!cur.empty()) terms.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) terms.push_back(cur);
  return terms;
}

// Finds the colon between key and value and steps over escaped characters: in a\:b:c the colon at
// 2 is skipped and 4 is returned.
std::size_t unescapedColon(std::string const& term) {
  for (std::size_t i = 0; i < term.size(); ++i) {
    if (term[i] == '\\') ++i;
    else if (term[i] == ':') return i;
  }
  return std::string::npos;
}

std::string envelope(std::string const& resultJson) { return "{\"result\":" + resultJson + ",\"error\":null}"; }
std::string errorEnvelope(std::string const& text) {
  return "{\"result\":null,\"error\":" + escapeJsonString(text) + "}";
}

// A string answer of `bytes` bytes in 64 KiB pieces, so the fake never
// holds it whole; stops when the client gives up.
void sendLarge(int fd, std::size_t bytes, bool announced) {
  std::string const head = "{\"result\":\"", tail = "\",\"error\":null}";
  std::string headers = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
  if (announced) headers += "Content-Length: " + std::to_string(bytes) + "\r\n";
  if (!sendAll(fd, headers + "Connection: close\r\n\r\n" + head)) return;
  // The announced size includes the JSON around the string: head has 11 bytes and tail 15, so 100
  // bytes leave 74 of filler. The subtraction is unsigned, so bytes must be at least 26.
  std::size_t left = bytes - head.size() - tail.size();
  std::string const piece(65536, 'x');
  while (left > 0) {
    std::size_t const n = std::min(left, piece.size());
    if (!sendAll(fd, piece.substr(0, n))) return;
    left -= n;
  }
  sendAll(fd, tail);
}

std::string stringArray(std::vector<std::string> const& names) {
  JsonWriter w;
  w.beginArray();
  for (auto const& n : names) w.value(n);
  w.endArray();
  return w.out;
}

}  // namespace

// Takes plain text and escapes it on the way, whereas result expects JSON that is ready to embed.
FakeReply FakeReply::error(std::string const& text) { return answer(errorEnvelope(text)); }
FakeReply FakeReply::result(std::string const& resultJson) { return answer(envelope(resultJson)); }

// Of each escape only the first backslash goes, so two in a row leave one. A backslash at the very
// end has nothing to escape and is kept.
std::string unescapeSearchText(std::string const& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

int refusedPort() {
  int port = 0;
  int fd = bindLoopback(port);
  close(fd);
  return port;
}

FakeAnkiConnect::FakeAnkiConnect(int maxConnections, int lifetimeSeconds) {
  listenFd_ = bindLoopback(port_);
  if (listen(listenFd_, 64) != 0) {
    // A constructor that throws gets no destructor call, so the descriptor has to be closed by
    // hand here.
    close(listenFd_);
    throw std::runtime_error("listen failed");
  }
  addDeck("Default");
  // The thread starts last, once the socket, the port and the default deck are in place.
  acceptThread_ = std::thread([this, maxConnections, lifetimeSeconds] { acceptLoop(maxConnections, lifetimeSeconds); });
}

FakeAnkiConnect::~FakeAnkiConnect() { stop(); }

std::string FakeAnkiConnect::endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

// The order matters. The flag goes up first so that loops and waits can end; the accepting thread
// is joined next because it alone adds handlers, and after that the list can no longer grow. The
// socket is closed last, since the accept loop uses the descriptor until it returns.
void FakeAnkiConnect::stop() {
  // A later call, such as the destructor's after an explicit stop, finds the flag set and has no
  // cleanup left to do.
  if (stopping_.exchange(true)) {
    if (acceptThread_.joinable()) acceptThread_.join();
    return;
  }
  { std::lock_guard lock(mutex_); }  // a delayed reply between its test and its wait still wakes
  stopped_.notify_all();
  if (acceptThread_.joinable()) acceptThread_.join();
  reapHandlers(true);
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
}

// Ends on stop, on the connection limit or on the lifetime, whichever comes first. The 50 ms poll
// timeout bounds how late an idle loop notices, and each idle round joins the handlers that have
// finished.
void FakeAnkiConnect::acceptLoop(int maxConnections, int lifetimeSeconds) {
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(lifetimeSeconds);
  int accepted = 0;
  while (!stopping_ && accepted < maxConnections && std::chrono::steady_clock::now() < deadline) {
    pollfd p{listenFd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) {
      reapHandlers(false);
      continue;
    }
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++accepted;
    std::lock_guard lock(handlersMutex_);
    handlers_.emplace_back();
    // A std::list keeps its elements in place, so the reference held by the handler thread stays
    // valid while other entries are added or erased.
    Handler& h = handlers_.back();
    h.thread = std::thread([this, fd, &h] {
      serve(fd);
      close(fd);
      // This must be the thread's last use of h: once done is set, the entry may be joined and
      // erased.
      h.done = true;
    });
    // Under steady traffic poll seldom times out and the idle sweep does not run, so this one
    // keeps finished threads from piling up. It cannot call reapHandlers, because handlersMutex_
    // is already held and is not recursive.
    if (handlers_.size() > 64) {
      for (auto it = handlers_.begin(); it != handlers_.end();) {
        if (it->done) {
          it->thread.join();
          it = handlers_.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  // Past its bounds the fake refuses new connections.
  if (listenFd_ >= 0) shutdown(listenFd_, SHUT_RDWR);
}

// With all set it also waits for handlers that are still running, so stopping_ has to be set
// before, or a held connection could block it. Handlers never take handlersMutex_, so joining them
// under the lock cannot deadlock.
void FakeAnkiConnect::reapHandlers(bool all) {
  std::lock_guard lock(handlersMutex_);
  for (auto it = handlers_.begin(); it != handlers_.end();) {
    if (all || it->done) {
      it->thread.join();
      it = handlers_.erase(it);
    } else {
      ++it;
    }
  }
}

// Handles one request per connection: read, parse, run the hook, log, choose the reply, answer. A
// return without sending makes the calling thread close the socket, which the client sees as a
// dropped connection.
void FakeAnkiConnect::serve(int fd) {
  std::string data;
  std::size_t headEnd = std::string::npos;
  std::size_t contentLength = 0;
  bool continued = false;
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
  char buf[65536];
  while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
    // The 4 is the length of the blank-line marker. With headEnd at 100 and a Content-Length of
    // 20, the request is complete at 124 bytes.
    if (headEnd != std::string::npos && data.size() >= headEnd + 4 + contentLength) break;
    // Entered once, and only when the body is still incomplete. A client that sent this header may
    // hold its body back until it hears the interim answer.
    if (headEnd != std::string::npos && !continued) {
      continued = true;
      if (lowered(data.substr(0, headEnd)).find("expect: 100-continue") != std::string::npos)
        sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    data.append(buf, static_cast<std::size_t>(n));
    if (data.size() > kMaxRequestBytes) return;
    // The search covers the whole buffer, so a marker split between two recv calls is still found.
    // Once headEnd is set, the head is not parsed again.
    if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
      std::string const head = lowered(data.substr(0, headEnd));
      std::size_t at = head.find("content-length:");
      // 15 is the length of "content-length:"; stoul skips the blank after it and stops at the
      // line's end. Without the header the length stays 0 and the body is empty.
      if (at != std::string::npos) contentLength = std::stoul(head.substr(at + 15));
    }
  }
  if (headEnd == std::string::npos || data.size() < headEnd + 4 + contentLength) return;

  FakeRequest request;
  request.raw = data;
  request.headers = data.substr(0, headEnd);
  // Bytes beyond the Content-Length stay in raw but are left out of body.
  request.body = data.substr(headEnd + 4, contentLength);
  // A body that is not a JSON object leaves the action empty; the request is still logged and,
  // unless a script applies, gets the "unsupported action" error.
  if (auto root = parseJson(request.body); root && root->kind == JsonType::Object) {
    request.action = root->get("action").asString();
    request.params = root->get("params");
  }
  std::function<void(FakeRequest const&)> hook;
  {
    // The hook is copied under the lock but called without it, so it may itself call addNote or
    // script, which lock mutex_. The scripts are read afterwards, so a reply queued by the hook
    // can already serve this request.
    std::lock_guard lock(mutex_);
    hook = hook_;
  }
  if (hook) hook(request);
  FakeReply reply;
  {
    std::lock_guard lock(mutex_);
    log_.push_back(request);
    // The action's own queue comes before the "*" queue, and one request uses up at most one
    // reply. With one reply queued for createDeck and one for "*", the first createDeck call takes
    // its own and the second takes the "*" one.
    for (std::string const& key : {request.action, std::string("*")}) {
      auto it = scripts_.find(key);
      if (it != scripts_.end() && !it->second.empty()) {
        reply = it->second.front();
        it->second.pop_front();
        break;
      }
    }
  }
  if (reply.kind == FakeReply::Kind::Drop) return;
  if (reply.kind == FakeReply::Kind::Hold) {
    while (!stopping_) {
      pollfd p{fd, POLLIN, 0};
      // Data that still arrives is read and thrown away; only recv can tell it from a closed
      // connection, where it returns 0.
      if (poll(&p, 1, 50) > 0 && recv(fd, buf, sizeof buf, 0) <= 0) return;  // the client gave up
    }
    return;
  }
  if (reply.kind == FakeReply::Kind::Large) {
    sendLarge(fd, reply.largeBytes, reply.announced);
    return;
  }
  if (reply.delayMs > 0) {
    // wait_for releases mutex_ while it waits, so other connections are served meanwhile, and stop
    // can cut the delay short. The answer is still sent after an early wake.
    std::unique_lock lock(mutex_);
    stopped_.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stopping_.load(); });
  }
  std::string body = reply.body;
  // The model is asked after the delay, so the answer shows changes made in the meantime. A
  // scripted status with an empty body sends the model's answer under that status.
  if (body.empty()) {
    std::lock_guard lock(mutex_);
    body = modelAnswer(request.action, request.params);
  }
  std::string const reason = reply.status == 200 ? "OK" : "Status";
  sendAll(fd, "HTTP/1.1 " + std::to_string(reply.status) + " " + reason +
                  "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
}

std::string FakeAnkiConnect::modelAnswer(std::string const& action, JsonValue const& params) {
  if (action == "version") return envelope(std::to_string(version_));
  if (action == "deckNames") {
    std::vector<std::string> names;
    for (auto const& d : decks_) names.push_back(d.first);
    // decks_ keeps the order of creation, so the names need sorting here; the model names below
    // come from a map and are in order already.
    std::sort(names.begin(), names.end());
    return envelope(stringArray(names));
  }
  if (action == "modelNames") {
    std::vector<std::string> names;
    for (auto const& m : models_) names.push_back(m.first);
    return envelope(stringArray(names));
  }
  if (action == "modelFieldNames") {
    std::string const& name = params.get("modelName").asString();
    auto it = models_.find(name);
    if (it == models_.end()) return errorEnvelope("model was not found: " + name);
    return envelope(stringArray(it->second));
  }
  if (action == "createDeck") {
    // A deck that exists is not added again; its present id is returned.
    std::string const& name = params.get("deck").asString();
    for (auto const& d : decks_)
      if (d.first == name) return envelope(std::to_string(d.second));
    // addDeck would lock mutex_, which serve already holds, so the deck is appended directly.
    decks_.emplace_back(name, nextDeckId_++);
    return envelope(std::to_string(decks_.back().second));
  }
  if (action == "findNotes") return findNotes(params.get("query").asString());
  if (action == "notesInfo") {
    std::string out = "[";
    JsonValue const& ids = params.get("notes");
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i) out += ',';
      // An unknown id gives an empty object in its place, so the answer at position i still
      // belongs to the id at position i. cardsInfo does the same.
      auto it = notes_.find(ids.at(i).asInt(0));
      out += it == notes_.end() ? "{}" : noteJson(it->second);
    }
    return envelope(out + "]");
  }
  if (action == "cardsInfo") {
    std::string out = "[";
    JsonValue const& ids = params.get("cards");
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i) out += ',';
      auto it = cards_.find(ids.at(i).asInt(0));
      if (it == cards_.end()) {
        out += "{}";
        continue;
      }
      JsonWriter w;
      w.beginObject()
          .member("cardId", it->second.id)
          .member("deckName", it->second.deck)
          .member("modelName", notes_[it->second.note].model)
          .member("note", it->second.note)
          .endObject();
      out += w.out;
    }
    return envelope(out + "]");
  }
  if (action == "addNote") return addNoteAnswer(params.get("note"));
  return errorEnvelope("unsupported action");
}

// A note is found when every term matches it, so an empty query returns all notes. The ids come
// out in ascending order because notes_ is a map.
std::string FakeAnkiConnect::findNotes(std::string const& query) {
  std::vector<std::string> const terms = splitTerms(query);
  JsonWriter w;
  w.beginArray();
  for (auto const& [id, note] : notes_) {
    bool all = true;
    for (std::string const& term : terms) {
      std::size_t colon = unescapedColon(term);
      // Only the key is unescaped and lowered; the value keeps its escapes, which globMatch needs.
      std::string const key = colon == std::string::npos ? "" : lowered(unescapeSearchText(term.substr(0, colon)));
      std::string const value = colon == std::string::npos ? term : term.substr(colon + 1);
      bool hit = false;
      if (key == "is") {
        // Of the "is" terms only is:due can match; another value finds nothing.
        hit = value == "due" && note.due;
      } else if (key == "deck") {
        for (std::int64_t cardId : note.cardIds) {
          std::string const& deck = cards_[cardId].deck;
          // The second pattern takes in subdecks: deck:Lang finds Lang and Lang::JP but not
          // Language. One card in a matching deck is enough for the note.
          if (globMatch(value, deck) || globMatch(value + "::*", deck)) hit = true;
        }
      } else if (key == "tag") {
        for (auto const& tag : note.tags)
          if (globMatch(value, tag) || globMatch(value + "::*", tag)) hit = true;
      } else if (key.empty()) {
        // globMatch has to cover the whole text, so the added stars turn a bare term into a search
        // for a part of a field.
        for (auto const& f : note.fields)
          if (globMatch("*" + value + "*", f.second)) hit = true;
      } else {
        // Another key is taken as a field name, and the pattern must cover the whole field:
        // front:cat does not find "cats".
        for (auto const& f : note.fields)
          if (lowered(f.first) == key && globMatch(value, f.second)) hit = true;
      }
      if (!hit) {
        all = false;
        break;
      }
    }
    if (all) w.value(id);
  }
  w.endArray();
  return envelope(w.out);
}

// Checks the model, the deck, the first field and then duplicates. Ids are taken and the note
// stored only after all of them pass, so a refused note changes nothing.
std::string FakeAnkiConnect::addNoteAnswer(JsonValue const& params) {
  std::string const& deck = params.get("deckName").asString();
  std::string const& model = params.get("modelName").asString();
  auto m = models_.find(model);
  if (m == models_.end()) return errorEnvelope("model was not found: " + model);
  bool deckKnown = false;
  for (auto const& d : decks_) deckKnown = deckKnown || d.first == deck;
  if (!deckKnown) return errorEnvelope("deck was not found: " + deck);
  FakeNote note;
  note.model = model;
  note.deck = deck;
  // A note added over HTTP is not found by is:due, whereas a FakeNote added by a test is due by
  // default.
  note.due = false;
  // The model decides the fields and their order: names are compared without regard to ASCII case,
  // a field not given becomes empty, and a name the model lacks is dropped.
  for (std::string const& field : m->second) {
    std::string value;
    for (auto const& [name, v] : params.get("fields").objectValue)
      if (lowered(name) == lowered(field)) value = v.asString();
    note.fields.emplace_back(field, value);
  }
  if (note.fields.empty() || note.fields.front().second.empty())
    return errorEnvelope("cannot create note because it is empty");
  bool const allowDuplicate = params.get("options").get("allowDuplicate").asBool(false);
  // Two notes are duplicates when model, deck and first field agree; the other fields do not
  // count.
  if (!allowDuplicate) {
    for (auto const& [id, other] : notes_)
      if (other.model == model && other.deck == deck && other.fields.front().second == note.fields.front().second)
        return errorEnvelope("cannot create note because it is a duplicate");
  }
  JsonValue const& tags = params.get("tags");
  for (std::size_t i = 0; i < tags.size(); ++i) note.tags.push_back(tags.at(i).asString());
  note.id = nextNoteId_++;
  std::int64_t const card = nextCardId_++;
  note.cardIds = {card};
  cards_[card] = {card, note.id, deck};
  std::int64_t const id = note.id;
  notes_[id] = std::move(note);
  return envelope(std::to_string(id));
}

std::string FakeAnkiConnect::noteJson(FakeNote const& note) const {
  JsonWriter w;
  w.beginObject().member("noteId", note.id).member("profile", "User 1").member("modelName", note.model);
  w.key("tags").beginArray();
  for (auto const& t : note.tags) w.value(t);
  w.endArray().key("fields").beginObject();
  for (std::size_t i = 0; i < note.fields.size(); ++i) {
    w.key(note.fields[i].first).beginObject().member("value", note.fields[i].second);
    if (note.withOrder) w.member("order", static_cast<int>(i));
    w.endObject();
  }
  w.endObject().member("mod", note.mod).key("cards").beginArray();
  for (std::int64_t c : note.cardIds) w.value(c);
  w.endArray().endObject();
  return w.out;
}

void FakeAnkiConnect::setVersion(int version) {
  std::lock_guard lock(mutex_);
  version_ = version;
}

void FakeAnkiConnect::addDeck(std::string const& name) {
  std::lock_guard lock(mutex_);
  for (auto const& d : decks_)
    if (d.first == name) return;
  decks_.emplace_back(name, nextDeckId_++);
}

void FakeAnkiConnect::addModel(std::string const& name, std::vector<std::string> const& fields) {
  std::lock_guard lock(mutex_);
  // Adding a name again replaces its field list, while notes already stored keep their fields.
  models_[name] = fields;
}

std::int64_t FakeAnkiConnect::addNote(FakeNote note) {
  // Decks are added before the lock is taken, because addDeck locks mutex_ itself.
  addDeck(note.deck);
  for (auto const& d : note.cardDecks) addDeck(d);
  std::lock_guard lock(mutex_);
  if (note.id == 0) note.id = nextNoteId_++;
  if (note.cardIds.empty())
    for (int i = 0; i < note.cardCount; ++i) note.cardIds.push_back(nextCardId_++);
  // Card i goes to cardDecks[i], or to the note's deck when the list is shorter: three cards with
  // cardDecks {"A"} land in A, deck and deck.
  for (std::size_t i = 0; i < note.cardIds.size(); ++i)
    cards_[note.cardIds[i]] = {note.cardIds[i], note.id, i < note.cardDecks.size() ? note.cardDecks[i] : note.deck};
  std::int64_t const id = note.id;
  notes_[id] = std::move(note);
  return id;
}

// Returns a copy, which stays valid while handlers change the model; an unknown id gives a default
// note with id 0.
FakeNote FakeAnkiConnect::note(std::int64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = notes_.find(id);
  return it == notes_.end() ? FakeNote{} : it->second;
}

std::size_t FakeAnkiConnect::noteCount() const {
  std::lock_guard lock(mutex_);
  return notes_.size();
}

// Gives the order of creation with "Default" first, unlike the sorted HTTP answer.
std::vector<std::string> FakeAnkiConnect::deckNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (auto const& d : decks_) names.push_back(d.first);
  return names;
}

// Replaces the earlier hook, though a handler that has already copied the old one may still call
// it.
void FakeAnkiConnect::onRequest(std::function<void(FakeRequest const&)> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

// Appends to the queue, so replies left from an earlier call are used first.
void FakeAnkiConnect::script(std::string const& action, std::vector<FakeReply> replies) {
  std::lock_guard lock(mutex_);
  for (auto& r : replies) scripts_[action].push_back(std::move(r));
}

std::vector<FakeRequest> FakeAnkiConnect::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<FakeRequest> FakeAnkiConnect::requests(std::string const& action) const {
  std::lock_guard lock(mutex_);
  std::vector<FakeRequest> out;
  for (auto const& r : log_)
    if (r.action == action) out.push_back(r);
  return out;
}

std::size_t FakeAnkiConnect::requestCount() const {
  std::lock_guard lock(mutex_);
  return log_.size();
}

// Empties the log only; queued replies and the model stay.
void FakeAnkiConnect::clearRequests() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

}  // namespace velra_test

/*
 * Runs a Python file server as a child process and hears from it in two ways: a pipe, on which it
 * reports its port, and a log file, which requests() parses afresh on each call. The constructor
 * returns only once the port is known, so url() can be used at once; stop() ends the child and
 * waits for it.
 */
#include "support/local_http_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace velra_test {

namespace {

constexpr int kStartTimeoutMs = 20'000;

// The first line the server prints: its port.
int readPort(int fd) {
  std::string line;
  char c = 0;
  // Reading one byte at a time stops exactly at the newline. The timeout covers each wait, not the
  // whole line; if the pipe closes or times out before a digit arrives, the result is 0, which the
  // constructor treats as a failed start.
  while (line.size() < 16) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kStartTimeoutMs) <= 0) break;
    if (read(fd, &c, 1) != 1 || c == '\n') break;
    line += c;
  }
  try {
    return std::stoi(line);
  } catch (std::exception const&) {
    return 0;
  }
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::string const& root, ServerTls const& tls, int maxConnections,
                                 int lifetimeSeconds)
    : logPath_(logDir_.file("requests.log")), tls_(!tls.certFile.empty()) {
  std::vector<std::string> args = {"python3", VELRA_TEST_SOURCE_DIR "/tests/support/local_http_server.py",
                                   "--root", root,
                                   "--max-connections", std::to_string(maxConnections),
                                   "--lifetime", std::to_string(lifetimeSeconds),
                                   "--log", logPath_};
  if (tls_) args.insert(args.end(), {"--cert", tls.certFile, "--key", tls.keyFile});
  // These pointers refer into the strings of args, which must not grow or change before the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or readPort would not see end of file when the
  // child exits early.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    pid_ = -1;
    throw std::runtime_error("could not start python3");
  }
  port_ = readPort(out[0]);
  close(out[0]);
  if (port_ <= 0) {
    // No destructor runs for a constructor that throws, so the child is ended here.
    stop();
    throw std::runtime_error("the local server did not report its port");
  }
}

LocalHttpServer::~LocalHttpServer() { stop(); }

void LocalHttpServer::stop() {
  // This makes a second call harmless and keeps -1 away from kill, where it would address every
  // process the caller may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string LocalHttpServer::url(std::string const& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::string stoppedServerUrl(std::string const& path) {
  std::string url;
  {
    TempDir site;
    // The server is stopped at the end of this block, so the address kept in url had a real port
    // behind it.
    const LocalHttpServer gone(site.path().string());
    url = gone.url(path);
  }
  return url;
}

std::vector<ServerRequest> LocalHttpServer::requests() const {
  std::vector<ServerRequest> out;
  std::istringstream lines(readFile(logPath_));
  std::string line;
  while (std::getline(lines, line)) {
    ServerRequest r;
    std::istringstream cells(line);
    std::getline(cells, r.method, '\t');
    std::getline(cells, r.path, '\t');
    std::getline(cells, r.userAgent, '\t');
    std::getline(cells, r.range);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace velra_test

/*
 * Starts child programs from an argument list, without a shell, and waits for them to end.
 * runProgram discards their output, while runProgramCapturing sends it to files in a temporary
 * folder and reads them back once the child is done; sha256sumOf builds on the latter.
 */
#include "support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

extern char** environ;

namespace velra_test {

int runProgram(std::vector<std::string> const& args) {
  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the call; the list must end in a null and must
  // not be empty.
  for (auto const& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;

  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProgramResult runProgramCapturing(std::vector<std::string> const& argv, std::string const& workDir) {
  TempDir capture;
  // Files rather than pipes: a child with much output cannot block on a full pipe while the parent
  // waits.
  std::string outPath = capture.file("stdout"), errPath = capture.file("stderr");
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child leaves by _exit, so it runs no destructors or exit handlers of the test; TempDir's
    // would delete the folder the parent still reads. 126 tells a failed setup from 127, a failed
    // execv.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (std::string const& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  ProgramResult result{-1, "", ""};
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

std::string sha256sumOf(std::string const& path) {
  const ProgramResult r = runProgramCapturing({"/usr/bin/sha256sum", "-b", path});
  // The digest comes first in the line, before the file name.
  return r.exitCode == 0 ? r.out.substr(0, 64) : std::string();
}

}  // namespace velra_test

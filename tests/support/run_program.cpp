/*
 * Runs a program by fork and execv with its output sent to files in a temporary folder, then
 * returns the exit status and the text of both files.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace velra_test {

ProgramResult runProgram(std::vector<std::string> const& argv, std::string const& workDir) {
  TempDir capture;
  std::string outPath = capture.file("stdout"), errPath = capture.file("stderr");
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit status 126 means the redirection or the change of folder failed, 127 below that execv
    // did. _exit skips the parent's destructors, which would delete the capture folder.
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
  // A failed fork or a child ended by a signal leaves exitCode at -1.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

}  // namespace velra_test

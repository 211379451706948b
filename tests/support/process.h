// Runs outside programs (openssl, python3, localedef) and the build's own
// tools for tests, with an argument list rather than a shell line.
#pragma once

#include <string>
#include <vector>

namespace velra_test {

// Runs the program (searched on PATH) to its end with stdout and stderr
// silenced; returns its exit status, or -1 when it could not be started.
int runProgram(std::vector<std::string> const& args);

struct ProgramResult {
  int exitCode;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs the program at argv[0] (a path, not searched) and collects what it
// wrote; runs in `workDir` when it is not empty.
// The system's sha256sum of the file at path: 64 lower-case hex digits, or ""
// when it could not be run.
std::string sha256sumOf(std::string const& path);

ProgramResult runProgramCapturing(std::vector<std::string> const& argv,
                                  std::string const& workDir = "");

}  // namespace velra_test

// Runs a program of the build as a child process and collects what it wrote,
// for end-to-end tests of the tools.
#pragma once

#include <string>
#include <vector>

namespace velra_test {

struct ProgramResult {
  int exitCode;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// argv[0] is the program's path; runs in `workDir` when it is not empty.
ProgramResult runProgram(std::vector<std::string> const& argv, std::string const& workDir = "");

}  // namespace velra_test

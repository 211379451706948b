// Runs outside programs (openssl, python3, localedef) for tests, with an
// argument list rather than a shell line.
#pragma once

#include <string>
#include <vector>

namespace velra_test {

// Runs the program (searched on PATH) to its end with stdout and stderr
// silenced; returns its exit status, or -1 when it could not be started.
int runProgram(std::vector<std::string> const& args);

}  // namespace velra_test

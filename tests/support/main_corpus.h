// A built corpus installed as the main corpus, as a host finds it: the
// search side's tests build theirs in a folder of the test's own first.
#pragma once

#include <string>

#include "support/settings_env.h"

namespace velra_test {

// The folder "source" under the test's folder, made, to build a corpus in.
std::string sourceFolder(const SettingsEnv& env);
// Copies the corpus file at `built` to the main corpus's path.
void installAsMainCorpus(const std::string& built);

}  // namespace velra_test

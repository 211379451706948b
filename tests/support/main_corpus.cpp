/*
 * Makes a folder to build a corpus in and copies a finished one to the settings' main path, where
 * no file may exist yet.
 */
#include "support/main_corpus.h"

#include <filesystem>

#include "settings/paths.h"

namespace velra_test {

std::string sourceFolder(const SettingsEnv& env) {
  const std::string folder = env.dir.file("source");
  std::filesystem::create_directories(folder);
  return folder;
}

void installAsMainCorpus(const std::string& built) {
  std::filesystem::copy_file(built, Settings::getMainDatabasePath());
}

}  // namespace velra_test

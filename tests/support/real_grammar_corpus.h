// The grammar corpus of real data for the tables of common words: the
// entries of the shared JMdict-layout file and the rows of Debian's UniDic
// lexicon that hold one of the words, merged and installed as the main
// corpus, with the shared Lua state over it.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/settings_env.h"

namespace velra_test {

// Writes the corpus under folder and copies it to the main-database path of
// the settings; false (the test skipped) when the JMdict file is missing.
bool installRealGrammarCorpus(const std::string& folder, const std::set<std::string>& words);

// A test over that corpus; its name must carry "RealData".
class RealGrammarLua : public ::testing::Test {
 protected:
  explicit RealGrammarLua(std::set<std::string> words) : words_(std::move(words)) {}
  void SetUp() override;

  SettingsEnv env;

 private:
  std::set<std::string> words_;
};

}  // namespace velra_test

/*
 * Checks which engine the tokenizer factory picks from the tokenizer.engine setting and the state
 * of the unidic-mecab folder beside the main database, and what it logs when it falls back. Each
 * test opens a SettingsEnv first, then removes, links or fills that folder. Engine choice goes
 * through engineFor, which stores the setting, builds a tokenizer and hands back its name together
 * with the info lines written meanwhile.
 */
#include "tokenizer/tokenizer_factory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/tokenizer_fakes.h"
#include "support/unidic_lexicon.h"
#include "tinylog/tinylog.h"

namespace {

// The <dict_dir> part is literal log text, not a placeholder filled with the real path, so the
// line can be compared whole.
constexpr char kNoDictionaryLine[] =
    "Tokenizer: tokenizer.engine=mecab but no dictionary at <dict_dir>/unidic-mecab; falling back to max-match\n";

std::string mecabFolder() {
  return (std::filesystem::path(Settings::getMainDatabasePath()).parent_path() / "unidic-mecab").string();
}

// New log lines are appended to those already in the vector, so two calls with one vector add up.
// The capture opens after the setting is stored and takes the info level only.
std::string engineFor(const std::string& setting, std::vector<std::string>& lines) {
  Settings::SettingsManager::get().setString("tokenizer.engine", setting);
  const velra_test::FakeTokenizerDict dict({{U"東京", {1, 0}}});
  tinylog::Capture capture(1u << tinylog::info);
  const std::string name = Tokenizer::makeTokenizer(dict, {}, nullptr)->name();
  for (const auto& line : capture.lines()) lines.push_back(line.text);
  return name;
}

TEST(TokenizerFactory, TheSettingChoosesAndEveryOtherValueActsLikeAuto) {
  velra_test::SettingsEnv env;
  struct Case {
    const char* setting;
    bool folder;
    const char* engine;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"maxmatch", true, "maxmatch", {}},
      {"auto", true, "mecab", {}},
      {"mecab", true, "mecab", {}},
      {"Mecab", true, "mecab", {}},
      {"mecab", false, "maxmatch", {kNoDictionaryLine}},
      {"auto", false, "maxmatch", {}},
      {"Mecab", false, "maxmatch", {}},
      {"", false, "maxmatch", {}},
      {"MAXMATCH", true, "mecab", {}},
  };
  for (const Case& c : cases) {
    // Start from no folder, or a dictionary linked by an earlier case would still be found by a
    // case with folder false.
    std::filesystem::remove_all(mecabFolder());
    if (c.folder) velra_test::linkMecabDictionary(mecabFolder());
    std::vector<std::string> lines;
    EXPECT_EQ(engineFor(c.setting, lines), c.engine) << c.setting;
    EXPECT_EQ(lines, c.lines) << c.setting;
  }
  // The line is written on every call.
  std::filesystem::remove_all(mecabFolder());
  std::vector<std::string> lines;
  engineFor("mecab", lines);
  engineFor("mecab", lines);
  EXPECT_EQ(lines.size(), 2u);
}

TEST(TokenizerFactory, AFolderThatFailsToLoadFallsBackWithALine) {
  velra_test::SettingsEnv env;
  std::filesystem::create_directories(mecabFolder());
  // Empty files are enough for the folder to be recognised but cannot be loaded, which leads past
  // the missing-folder branch into the load failure.
  velra_test::writeFile(mecabFolder() + "/sys.dic", "");
  velra_test::writeFile(mecabFolder() + "/matrix.bin", "");
  for (const char* setting : {"auto", "mecab"}) {
    std::vector<std::string> lines;
    EXPECT_EQ(engineFor(setting, lines), "maxmatch");
    ASSERT_EQ(lines.size(), 2u) << setting;  // the engine's line, then the factory's
    // rfind from position 0 tests for a prefix. The reason given by MeCab in the middle of the
    // line is left unchecked.
    EXPECT_EQ(lines[1].rfind("Tokenizer: MeCab dictionary at " + mecabFolder() +
                                 " failed to load (MeCab tagger creation failed: ",
                             0),
              0u)
        << lines[1];
    EXPECT_NE(lines[1].find("); falling back to max-match\n"), std::string::npos) << lines[1];
  }
}

TEST(TokenizerFactory, TheMecabFolderNeedsSysDicAndMatrixBin) {
  velra_test::SettingsEnv env;
  EXPECT_EQ(Tokenizer::mecabDictionaryDir(), "");
  std::filesystem::create_directories(mecabFolder());
  velra_test::writeFile(mecabFolder() + "/sys.dic", "");
  EXPECT_EQ(Tokenizer::mecabDictionaryDir(), "");
  velra_test::writeFile(mecabFolder() + "/matrix.bin", "");
  EXPECT_EQ(Tokenizer::mecabDictionaryDir(), mecabFolder());
}

}  // namespace

// The Settings table, run by a LuaUnit script against a settings file in a
// temporary folder; the file on disk shows what the setters wrote.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "settings/default_document.h"
#include "support/lua_eval.h"
#include "support/settings_env.h"
#include "tinylog/tinylog.h"

namespace {

TEST(SettingsWrapper, ReadsAndWritesTheSettingsFile) {
  velra_test::SettingsEnv env;
  velra_test::writeSettings(env.configPath, [](YAML::Node& doc) {
    doc["dictionaries"]["JMDICT"]["last_update"] = 1700000000;
    doc["dictionaries"]["LOCAL"]["enabled"] = true;  // a section without addresses
    doc["dictionaries"]["LOCAL"]["last_update"] = 0;
  });

  ASSERT_EQ(
      velra_test::evalLua("expectedDatabasePath = '" + env.dir.file("corpus.db3") + "'").error, "");
  EXPECT_EQ(velra_test::runLuaUnitFile(velra_test::fixturePath("luabind/settings_wrapper.lua")), 0);

  YAML::Node saved = YAML::LoadFile(env.configPath)["dictionaries"];
  EXPECT_EQ(saved["KANJIDICT"]["enabled"].as<bool>(), true);
  EXPECT_EQ(saved["WORDNET_SYN"]["enabled"].as<bool>(), false);
  EXPECT_EQ(saved["TATOEBA_AUDIO"]["enabled"].as<bool>(), true);
  EXPECT_EQ(saved["UNIDIC"]["last_update"].as<long long>(), 1800000000);
  EXPECT_EQ(saved["JMDICT"]["last_update"].as<long long>(), 1700000000);
  EXPECT_FALSE(saved["NOPE"].IsDefined());
}

// A section that lacks a key reads as the empty record's value for it: the
// script gets an answer, not an error, and the warning names the key.
TEST(SettingsWrapper, AnIncompleteSectionStillAnswers) {
  velra_test::SettingsEnv env;
  velra_test::writeSettings(env.configPath,
                [](YAML::Node& doc) { doc["dictionaries"]["BROKEN"]["enabled"] = true; });
  tinylog::Capture cap;
  const velra_test::LuaCase cases[] = {
      {"Settings.isDictionaryEnabled('BROKEN')", "true", ""},
      {"Settings.getDictionaryLastUpdate('BROKEN')", "0", ""},
      {"#Settings.getDictionaryNames()", "8", ""},
      {"Settings.setDictionaryLastUpdate('BROKEN', 1)", "true", ""},
      {"Settings.getDictionaryLastUpdate('BROKEN')", "1", ""},
      {"Settings.isDictionaryEnabled('JMDICT')", "true", ""},
  };
  velra_test::expectCases(cases);
  EXPECT_TRUE(cap.contains("Settings: dictionary BROKEN has no usable last_update; read as 0\n"));
}

}  // namespace

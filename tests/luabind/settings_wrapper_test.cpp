// The Settings table, run by a LuaUnit script against a settings file in a
// temporary folder; the file on disk shows what the setters wrote.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "settings/default_document.h"
#include "support/lua_eval.h"
#include "support/settings_env.h"

namespace {

// The built-in document with `edit` applied, written as the settings file.
template <typename Edit>
void writeSettings(const std::string& path, Edit edit) {
  YAML::Node doc = Settings::detail::parseBuiltInSettings();
  edit(doc);
  YAML::Emitter out;
  out << doc;
  velra_test::writeFile(path, std::string(out.c_str()) + "\n");
}

TEST(SettingsWrapper, ReadsAndWritesTheSettingsFile) {
  velra_test::SettingsEnv env;
  writeSettings(env.configPath, [](YAML::Node& doc) {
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

// A section that lacks a required key makes the settings reader throw; the
// script gets a Lua error with the reader's text and the state carries on.
TEST(SettingsWrapper, AnIncompleteSectionRaisesALuaError) {
  velra_test::SettingsEnv env;
  writeSettings(env.configPath,
                [](YAML::Node& doc) { doc["dictionaries"]["BROKEN"]["enabled"] = true; });
  struct Case {
    const char* call;
    bool raises;
  } cases[] = {
      {"Settings.isDictionaryEnabled('BROKEN')", true},
      {"Settings.getDictionaryNames()", true},
      {"Settings.setDictionaryLastUpdate('BROKEN', 1)", true},
      {"Settings.isDictionaryEnabled('JMDICT')", false},
  };
  for (const Case& c : cases) {
    velra_test::LuaOutcome got = velra_test::evalExpression(c.call);
    if (c.raises) {
      EXPECT_THAT(got.error, testing::StartsWith("test:1: "));
      EXPECT_THAT(got.error, testing::HasSubstr("last_update")) << c.call;
    } else {
      EXPECT_EQ(got.value, "true") << c.call << got.error;
    }
  }
}

}  // namespace

/*
 * Checks the typed views over the settings document, from dictionaries and Anki to licence, theme
 * and romanization, by comparing what the getters return with what a fresh YAML parse finds on
 * disk. Each test begins with a SettingsEnv, whose configPath is the file behind the shared
 * SettingsManager. Edits come in two ways: writeSettings changes the file before it is loaded,
 * while dotted setters change the document in memory until a save. The dictionary and Anki record
 * setters save by themselves, so their tests reread the file at once. Dictionary readers replace
 * bad values by empty ones and warn, while Anki and romanization readers let the YAML exception
 * out.
 */
#include "settings/sections.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "settings/default_document.h"
#include "support/settings_env.h"
#include "tinylog/tinylog.h"

namespace {

namespace fs = std::filesystem;
using Settings::SettingsManager;

SettingsManager& settings() { return SettingsManager::get(); }

TEST(DictionarySections, BuiltInDocument) {
  velra_test::SettingsEnv env;
  // The comparison below is order-sensitive, so this list also fixes the order in which the
  // document holds its sections.
  std::vector<std::string> const names = {"JMDICT",   "KANJIDICT", "TATOEBA",    "TATOEBA_AUDIO",
                                          "KANJI_VG", "UNIDIC",    "WORDNET_SYN"};
  EXPECT_EQ(Settings::getDictionaryNames(), names);
  for (auto const& name : names) {
    EXPECT_EQ(Settings::isDictionaryEnabled(name), name != "TATOEBA_AUDIO") << name;
    EXPECT_EQ(Settings::getDictionaryLastUpdate(name), 0) << name;
    for (auto const& url : Settings::getDictionaryUrls(name))
      EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  }
  auto const tatoeba = Settings::getDictionaryUrls("TATOEBA");
  // An assertion rather than an expectation, because the loop below indexes tatoeba by the length
  // of the expected list.
  ASSERT_EQ(tatoeba.size(), 7u);
  std::vector<std::string> const files = {
      "jpn_sentences.tsv.bz2", "jpn_transcriptions.tsv.bz2", "jpn_indices.tar.bz2",
      "rus_sentences.tsv.bz2", "eng_sentences.tsv.bz2",      "jpn-eng_links.tsv.bz2",
      "jpn-rus_links.tsv.bz2"};
  // A path splits the URL at its slashes, so filename() is the last segment and the host and
  // folders stay unchecked.
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(fs::path(tatoeba[i]).filename(), files[i]);
  EXPECT_EQ(fs::path(Settings::getDictionaryUrls("KANJI_VG").at(1)).filename(),
            "kanjivg-20240807.xml.gz");
  EXPECT_TRUE(settings().getBool("dictionaries.UNIDIC.keep_mecab_dic", false));
  EXPECT_EQ(settings().getDictionarySettings("JMDICT").name, "JMDICT");
  // An unknown name gives an empty record instead of an error; the empty name is what tells it
  // apart from a known but disabled dictionary.
  auto const unknown = settings().getDictionarySettings("NOPE");
  EXPECT_TRUE(unknown.name.empty() && unknown.urls.empty() && !unknown.enabled);
  EXPECT_EQ(unknown.last_update, 0);
}

TEST(DictionarySections, HandEditedSections) {
  velra_test::SettingsEnv env;
  // The edit precedes this test's first settings() call, so no explicit reload is needed to see
  // it.
  velra_test::writeSettings(env.configPath, [](YAML::Node& doc) {
    doc["dictionaries"]["EXTRA"]["enabled"] = "true";
    // yaml-cpp honours base prefixes when it reads integers, so this text is expected back as 16.
    doc["dictionaries"]["EXTRA"]["last_update"] = "0x10";
    // BROKEN gets nothing but a list of URLs: enabled has to read as false, and the URL must
    // survive the missing keys.
    doc["dictionaries"]["BROKEN"]["urls"].push_back("https://example.invalid/x");
  });
  auto const extra = settings().getDictionarySettings("EXTRA");
  EXPECT_EQ(extra.name, "EXTRA");
  EXPECT_TRUE(extra.enabled);
  EXPECT_EQ(extra.last_update, 16);
  EXPECT_TRUE(extra.urls.empty());
  auto const broken = settings().getDictionarySettings("BROKEN");
  EXPECT_EQ(broken.name, "BROKEN");
  EXPECT_FALSE(broken.enabled);
  EXPECT_EQ(broken.urls, std::vector<std::string>{"https://example.invalid/x"});
  // Seven built-in sections plus EXTRA and BROKEN make nine; a section with missing keys is still
  // listed.
  EXPECT_EQ(settings().getDictionaries().size(), 9u);
}

// A hand-edited entry never makes a reader throw: a missing key or one of
// the wrong kind reads as the empty record's value, with a warning naming
// the entry and the key.
TEST(DictionarySections, UnusableKeysReadAsTheirEmptyValues) {
  // One edit of the section and the record it must read as. The warnings are compared in full and
  // in order, so an extra or repeated one fails too.
  struct Case {
    std::string name;
    std::function<void(YAML::Node&)> edit;  // of the section "d"
    bool enabled;
    std::int64_t lastUpdate;
    std::size_t urls;
    std::vector<std::string> warnings;
  };
  // Builds the exact log line; key "enabled" and readAs "false" give "Settings: dictionary d has
  // no usable enabled; read as false".
  auto const warning = [](std::string key, std::string readAs) {
    return "Settings: dictionary d has no usable " + key + "; read as " + readAs + "\n";
  };
  // An absent urls key is silent, as the first two cases show, since both lack it and expect one
  // warning about another key. A urls key of the wrong kind does warn.
  Case const cases[] = {
      {"no enabled", [](YAML::Node& d) { d["last_update"] = "5"; }, false, 5, 0,
       {warning("enabled", "false")}},
      {"no last_update", [](YAML::Node& d) { d["enabled"] = "true"; }, true, 0, 0,
       {warning("last_update", "0")}},
      {"enabled: maybe",
       [](YAML::Node& d) {
         d["enabled"] = "maybe";
         d["last_update"] = "7";
       },
       false, 7, 0, {warning("enabled", "false")}},
      {"urls: 5",
       [](YAML::Node& d) {
         d["enabled"] = "yes";
         d["last_update"] = "1";
         d["urls"] = "5";
       },
       true, 1, 0, {warning("urls", "an empty list")}},
      {"a list in urls",
       [](YAML::Node& d) {
         d["enabled"] = "true";
         d["last_update"] = "0";
         d["urls"].push_back("https://a.invalid/");
         // A map cannot be read as a string. That element alone is dropped with a warning, so one
         // of the two URLs remains.
         d["urls"].push_back(YAML::Node(YAML::NodeType::Map));
       },
       true, 0, 1, {warning("urls element", "nothing")}},
      {"an empty section", [](YAML::Node& d) { d = YAML::Node(YAML::NodeType::Null); }, false, 0,
       0, {warning("enabled", "false"), warning("last_update", "0")}},
      {"a scalar section", [](YAML::Node& d) { d = "on"; }, false, 0, 0,
       {warning("enabled", "false"), warning("last_update", "0")}},
      {"last_update: soon",
       [](YAML::Node& d) {
         d["enabled"] = "false";
         d["last_update"] = "soon";
       },
       false, 0, 0, {warning("last_update", "0")}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    velra_test::SettingsEnv env;
    velra_test::writeSettings(env.configPath, [&](YAML::Node& doc) {
      // A YAML::Node is a handle onto shared data, so even an edit that assigns to d as a whole,
      // like the null and scalar cases, lands in doc.
      YAML::Node d = doc["dictionaries"]["d"];
      c.edit(d);
    });
    tinylog::Capture cap;
    ASSERT_TRUE(settings().reloadFromFile(env.configPath, false));
    // Drops whatever the reload logged, so that the comparison below sees the warnings of a single
    // getDictionarySettings call. The other readers are called after that comparison for the same
    // reason.
    cap.clear();
    auto const entry = settings().getDictionarySettings("d");
    EXPECT_EQ(entry.name, "d");
    EXPECT_EQ(entry.enabled, c.enabled);
    EXPECT_EQ(entry.last_update, c.lastUpdate);
    EXPECT_EQ(entry.urls.size(), c.urls);
    EXPECT_EQ(cap.texts(tinylog::warning), c.warnings);
    EXPECT_EQ(Settings::isDictionaryEnabled("d"), c.enabled);
    EXPECT_EQ(Settings::getDictionaryLastUpdate("d"), c.lastUpdate);
    EXPECT_EQ(Settings::getDictionaryUrls("d").size(), c.urls);
    auto const names = Settings::getDictionaryNames();
    // The seven built-in sections and d, which was added last and so must be the last name.
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names.back(), "d");
    EXPECT_EQ(settings().getDictionaries().back().enabled, c.enabled);
    // Starts false so that a throwing setter fails both checks. The write must also work where the
    // section is null or a scalar and has no keys to update.
    bool written = false;
    EXPECT_NO_THROW(written = Settings::setDictionaryLastUpdate("d", 9));
    EXPECT_TRUE(written);
    // No case expects 9 as its lastUpdate, so reading it here can come only from the write.
    EXPECT_EQ(Settings::getDictionaryLastUpdate("d"), 9);
  }
}

// A document without a usable `dictionaries` map (only made in memory: a
// load restores it) has no dictionaries rather than an error.
TEST(DictionarySections, NoDictionariesMapMeansNoEntries) {
  velra_test::SettingsEnv env;
  // The settings() call loads the built-in document first, so JMDICT exists until the scalar takes
  // the place of the whole map.
  settings().setString("dictionaries", "none");
  EXPECT_TRUE(settings().getDictionaries().empty());
  EXPECT_TRUE(settings().getDictionarySettings("JMDICT").name.empty());
  EXPECT_FALSE(Settings::isDictionaryEnabled("JMDICT"));
}

TEST(DictionarySections, SettersWriteTheFileAndKeepTheUrls) {
  velra_test::SettingsEnv env;
  std::int64_t const t = 1767225600;
  tinylog::Capture cap;
  EXPECT_TRUE(Settings::setDictionaryLastUpdate("JMDICT", t));
  EXPECT_TRUE(cap.contains("Setting dictionary JMDICT last update time: 1767225600\n"));
  EXPECT_EQ(Settings::getDictionaryLastUpdate("JMDICT"), t);
  // Parsed straight from disk with no save() before it, which shows that the setter itself wrote
  // the file.
  YAML::Node file = YAML::LoadFile(env.configPath);
  EXPECT_EQ(file["dictionaries"]["JMDICT"]["last_update"].as<std::int64_t>(), t);

  Settings::DictionaryEntry entry = settings().getDictionarySettings("KANJIDICT");
  // Copied before entry is changed, because the file is expected to hold this old list and not the
  // new one.
  auto const urls = entry.urls;
  entry.urls = {"https://other.invalid/"};
  entry.enabled = false;
  // Of the two changed fields only enabled may reach the file; the URLs in the record passed in
  // are ignored.
  EXPECT_TRUE(settings().setDictionarySettings("KANJIDICT", entry));
  file = YAML::LoadFile(env.configPath);
  EXPECT_EQ(file["dictionaries"]["KANJIDICT"]["urls"].as<std::vector<std::string>>(), urls);
  EXPECT_EQ(file["dictionaries"]["KANJIDICT"]["enabled"].as<std::string>(), "false");

  cap.clear();
  Settings::setDictionaryEnabled("TATOEBA_AUDIO", true);
  EXPECT_TRUE(cap.contains("Setting dictionary TATOEBA_AUDIO enabled: true\n"));
  EXPECT_TRUE(YAML::LoadFile(env.configPath)["dictionaries"]["TATOEBA_AUDIO"]["enabled"].as<bool>());
}

TEST(DictionarySections, UnknownNameChangesNothing) {
  velra_test::SettingsEnv env;
  // The bare call makes the manager load, which writes the built-in document, so there is a file
  // to take the snapshot from.
  settings();
  std::string const written = velra_test::readFile(env.configPath);
  tinylog::Capture cap;
  EXPECT_FALSE(Settings::setDictionaryLastUpdate("NOPE", 5));
  Settings::setDictionaryEnabled("NOPE", true);
  // Four is the total for both setters; one more or one fewer debug line from either of them fails
  // the test.
  EXPECT_EQ(cap.texts(tinylog::debug).size(), 4u);
  EXPECT_TRUE(cap.contains("Failed to update dictionary NOPE configuration.\n"));
  EXPECT_EQ(velra_test::readFile(env.configPath), written);
  // The failed updates must not have created an empty section under the unknown name.
  EXPECT_TRUE(settings().getDictionarySettings("NOPE").name.empty());
}

TEST(DictionarySections, FailedSaveKeepsTheChangeForTheNextSave) {
  velra_test::SettingsEnv env;
  settings();
  // A non-empty folder where the file was: the rename over it fails.
  fs::remove(env.configPath);
  // Creates the config path itself as a folder. Having a child makes it non-empty, which is what
  // keeps a rename from replacing it.
  fs::create_directories(env.configPath + "/inside");
  EXPECT_FALSE(Settings::setDictionaryLastUpdate("UNIDIC", 42));
  // The setter returned false, yet the new value stays in memory: false means not saved, not
  // undone.
  EXPECT_EQ(Settings::getDictionaryLastUpdate("UNIDIC"), 42);
  fs::remove_all(env.configPath);
  // With the obstacle gone the change must still count as unsaved. Had the failed save cleared
  // that mark, no file would be written and the LoadFile below would throw.
  EXPECT_TRUE(settings().save());
  EXPECT_EQ(YAML::LoadFile(env.configPath)["dictionaries"]["UNIDIC"]["last_update"].as<int>(), 42);
  for (auto const& e : fs::directory_iterator(env.dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(AnkiSection, ReadsPresentKeysOverDefaults) {
  velra_test::SettingsEnv env;
  velra_test::writeSettings(env.configPath, [](YAML::Node& doc) {
    // Above the largest TCP port, 65535, and still returned as it stands: the reader does no range
    // check.
    doc["anki"]["port"] = "70000";
    doc["anki"]["field_mapping"]["surface"] = "Word";
    doc["anki"]["game"]["include_new"] = "false";
  });
  Settings::AnkiSettings const a = settings().getAnkiSettings();
  // A default-constructed record supplies the expected value for each key that the edit left
  // alone.
  Settings::AnkiSettings const d;
  EXPECT_EQ(a.port, 70000);
  EXPECT_EQ(a.surface, "Word");
  EXPECT_FALSE(a.include_new);
  EXPECT_EQ(a.host, d.host);
  EXPECT_EQ(a.deck, d.deck);
  EXPECT_EQ(a.session_limit, d.session_limit);
  EXPECT_EQ(a.example_en, d.example_en);

  // Unlike a dictionary entry, an Anki value that does not convert raises an exception, so callers
  // must be ready for one.
  settings().setString("anki.port", "abc");
  EXPECT_THROW(settings().getAnkiSettings(), YAML::BadConversion);
  // With a scalar where the map was, looking up a key inside it fails, hence BadSubscript rather
  // than BadConversion.
  settings().setInt("anki", 5);
  EXPECT_THROW(settings().getAnkiSettings(), YAML::BadSubscript);
}

// The defaults exist twice, in the built-in document and as the record's initial values. Changing
// one without the other fails here; a new field needs its own line to be covered.
TEST(AnkiSection, BuiltInValuesEqualTheRecordDefaults) {
  velra_test::SettingsEnv env;
  Settings::AnkiSettings const a = settings().getAnkiSettings();
  Settings::AnkiSettings const d;
  EXPECT_EQ(a.host, d.host);
  EXPECT_EQ(a.port, d.port);
  EXPECT_EQ(a.timeout_ms, d.timeout_ms);
  EXPECT_EQ(a.deck, d.deck);
  EXPECT_EQ(a.model, d.model);
  EXPECT_EQ(a.tag_prefix, d.tag_prefix);
  EXPECT_EQ(a.auto_tag_jlpt, d.auto_tag_jlpt);
  EXPECT_EQ(a.auto_tag_pos, d.auto_tag_pos);
  EXPECT_EQ(a.surface, d.surface);
  EXPECT_EQ(a.reading, d.reading);
  EXPECT_EQ(a.meaning, d.meaning);
  EXPECT_EQ(a.example_ja, d.example_ja);
  EXPECT_EQ(a.example_en, d.example_en);
  EXPECT_EQ(a.source_deck, d.source_deck);
  EXPECT_EQ(a.source_tag, d.source_tag);
  EXPECT_EQ(a.session_limit, d.session_limit);
  EXPECT_EQ(a.include_new, d.include_new);
}

TEST(AnkiSection, WriteSavesEveryFieldInPlace) {
  velra_test::SettingsEnv env;
  Settings::AnkiSettings a;
  a.host = "10.0.0.2";
  // Neither -1 for the port nor 0 for the session limit is taken as "not set"; both must come back
  // unchanged after the reload below.
  a.port = -1;
  a.deck = "日本語の単語";
  a.auto_tag_pos = true;
  a.source_tag = "leech";
  a.session_limit = 0;
  EXPECT_TRUE(settings().setAnkiSettings(a));
  YAML::Node const file = YAML::LoadFile(env.configPath);
  EXPECT_EQ(file["anki"]["host"].as<std::string>(), "10.0.0.2");
  EXPECT_EQ(file["anki"]["port"].as<int>(), -1);
  EXPECT_EQ(file["anki"]["save"]["deck"].as<std::string>(), "日本語の単語");
  EXPECT_EQ(file["anki"]["game"]["source_tag"].as<std::string>(), "leech");
  // The record was not given this value, so finding 60 shows that the write left a neighbouring
  // key alone.
  EXPECT_EQ(file["anki"]["sync"]["max_age_minutes"].as<int>(), 60);
  std::vector<std::string> keys;
  for (auto const& e : file["anki"]) keys.push_back(e.first.as<std::string>());
  std::vector<std::string> const order = {"host",          "port",          "timeout_ms",
                                          "sync",          "save",          "tag_prefix",
                                          "auto_tag_jlpt", "auto_tag_pos",  "field_mapping",
                                          "game"};
  // Same keys in the same order means existing entries were updated where they stood, not removed
  // and appended.
  EXPECT_EQ(keys, order);
  // Loads from disk so that the values read next cannot be left over in memory from the setter.
  ASSERT_TRUE(settings().reloadFromFile(env.configPath, false));
  Settings::AnkiSettings const back = settings().getAnkiSettings();
  EXPECT_EQ(back.port, -1);
  EXPECT_TRUE(back.auto_tag_pos);
  EXPECT_EQ(back.session_limit, 0);
  EXPECT_EQ(back.deck, "日本語の単語");
}

// A hand-edited `anki` that is no mapping is replaced by one, as the dotted
// setters replace what lies in their way; the write never throws.
TEST(AnkiSection, WriteOverANonMappingReplacesIt) {
  struct Case {
    const char* name;
    std::function<void(SettingsManager&)> edit;
  };
  const Case cases[] = {
      {"a scalar anki", [](SettingsManager& s) { s.setInt("anki", 5); }},
      {"a scalar anki.save", [](SettingsManager& s) { s.setString("anki.save", "x"); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    velra_test::SettingsEnv env;
    // There is no file yet, so creation is allowed; the explicit reload also gives each case a
    // whole document before its edit damages it.
    ASSERT_TRUE(settings().reloadFromFile(env.configPath, true));
    c.edit(settings());
    Settings::AnkiSettings a;
    a.deck = "Words";
    a.port = 9000;
    // Stays false if the setter throws, so the check after it cannot pass by accident.
    bool saved = false;
    EXPECT_NO_THROW(saved = settings().setAnkiSettings(a));
    EXPECT_TRUE(saved);
    YAML::Node const file = YAML::LoadFile(env.configPath);
    EXPECT_EQ(file["anki"]["save"]["deck"].as<std::string>(), "Words");
    EXPECT_EQ(file["anki"]["port"].as<int>(), 9000);
    EXPECT_EQ(settings().getAnkiSettings().deck, "Words");
  }
}

TEST(PlainSections, LicenceAndThemeChangeMemoryUntilASave) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  EXPECT_FALSE(s.isDictionaryLicenceAccepted());
  EXPECT_EQ(s.getUiTheme(), "light");
  s.setDictionaryLicenceAccepted(true);
  s.setUiTheme("dark");
  EXPECT_TRUE(s.isDictionaryLicenceAccepted());
  EXPECT_EQ(s.getUiTheme(), "dark");
  YAML::Node file = YAML::LoadFile(env.configPath);
  // Neither key belongs to the built-in document, so the file written at load lacks both until
  // save() runs.
  EXPECT_FALSE(file["dictionaries_consent"].IsDefined());
  EXPECT_FALSE(file["ui"]["theme"].IsDefined());
  ASSERT_TRUE(s.save());
  file = YAML::LoadFile(env.configPath);
  EXPECT_TRUE(file["dictionaries_consent"]["licence_accepted"].as<bool>());
  EXPECT_EQ(file["ui"]["theme"].as<std::string>(), "dark");

  // The setter stores any text and the getter does the filtering. "Dark" stays "Dark" in the
  // document but reads as "light", because the match is case-sensitive. The fallback "?" tells a
  // stored empty string from a missing key.
  for (std::string theme : {"Dark", "blue", "", "light"}) {
    s.setUiTheme(theme);
    EXPECT_EQ(s.getString("ui.theme", "?"), theme);
    EXPECT_EQ(s.getUiTheme(), "light") << theme;
  }
}

TEST(PlainSections, RomanizationMode) {
  velra_test::SettingsEnv env;
  EXPECT_EQ(Settings::getRomanizationMode(), "hepburn");
  // Comes back with its capitals and hyphen untouched: this reader, unlike the theme's, neither
  // normalises nor filters.
  settings().setString("romanization.mode", "Kunrei-Shiki");
  EXPECT_EQ(Settings::getRomanizationMode(), "Kunrei-Shiki");
  settings().setString("romanization.other", "x");
  // Setting a key below mode turns the scalar into a map, which cannot convert to a string, so the
  // reader throws instead of returning the default.
  settings().setInt("romanization.mode.deeper", 1);
  EXPECT_THROW(Settings::getRomanizationMode(), YAML::BadConversion);
}

}  // namespace

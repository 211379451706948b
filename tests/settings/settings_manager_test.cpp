/*
 * Exercises the life of the settings document: loading, repair, typed reads, dotted writes,
 * saving, locking and disk faults. A load parses the file, moves unreadable content aside, fills
 * gaps from the built-in document, checks the version and then corrects a retired update address,
 * rewriting the file if something changed. Getters and setters work on the copy in memory, and
 * save() writes it out only when a change is pending. Tests share one SettingsManager, so each
 * starts with a SettingsEnv or, where permissions matter, hands a body to runUnprivileged. Many
 * tests call settings() once just to get the first load over before they reload from other paths.
 */
#include "settings/settings_manager.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <locale>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "settings/default_document.h"
#include "settings/paths.h"
#include "support/settings_env.h"
#include "support/temp_dir.h"
#include "support/child_process.h"
#include "tinylog/tinylog.h"

namespace {

namespace fs = std::filesystem;
using Settings::SettingsManager;
using velra_test::readFile;
using velra_test::writeFile;

SettingsManager& settings() { return SettingsManager::get(); }

// The built-in document as the library writes it: every key, no comments.
std::string fullDocumentText() {
  YAML::Emitter out;
  out << Settings::detail::parseBuiltInSettings();
  // The emitter ends without a line break while the written file has one; tests compare the two
  // byte for byte.
  return std::string(out.c_str()) + "\n";
}

// Gives a complete document with one top-level key changed, or removed when value is empty. It is
// emitted in the library's own form, so a load that has nothing to repair leaves the bytes as they
// are.
std::string withTopLevel(std::string const& key, std::string const& value) {
  YAML::Node doc = Settings::detail::parseBuiltInSettings();
  if (value.empty())
    doc.remove(key);
  else
    doc[key] = value;
  YAML::Emitter out;
  out << doc;
  return std::string(out.c_str()) + "\n";
}

// Returns full paths in whatever order the folder iterator gives, so callers check the count
// before they use the first one.
std::vector<std::string> damagedCopies(fs::path const& folder) {
  std::vector<std::string> names;
  for (auto const& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".damaged-") != std::string::npos)
      names.push_back(e.path().string());
  return names;
}

TEST(SettingsLoad, MissingFileWithCreateWritesTheBuiltInDocument) {
  velra_test::SettingsEnv env;
  // Opened before the first settings() call, since the load and its log lines happen there.
  tinylog::Capture cap;
  // The fallback 1 differs from the built-in port, so 8765 proves that the value came from the
  // document.
  EXPECT_EQ(settings().getInt("anki.port", 1), 8765);
  EXPECT_EQ(settings().getConfigPath(), env.configPath);
  std::string const written = readFile(env.configPath);
  // The built-in text has CRLF line ends and comments; the written file has neither, because it is
  // emitted from the parsed document.
  EXPECT_EQ(written.find('\r'), std::string::npos);
  EXPECT_EQ(written.find('#'), std::string::npos);
  EXPECT_NE(written.find("anki:"), std::string::npos);
  EXPECT_TRUE(damagedCopies(env.dir.path()).empty());
  EXPECT_TRUE(cap.contains("Error loading " + env.configPath));
}

TEST(SettingsLoad, BuiltInTextHasCommentsAndCrlfAndEveryKey) {
  std::string_view text = Settings::detail::builtInSettingsText();
  EXPECT_NE(text.find("\r\n"), std::string_view::npos);
  EXPECT_NE(text.find('#'), std::string_view::npos);
  YAML::Node doc = Settings::detail::parseBuiltInSettings();
  std::vector<std::string> top;
  for (auto const& e : doc) top.push_back(e.first.as<std::string>());
  std::vector<std::string> const expected = {
      "dictionaries", "app_key", "dict_dir", "dict_file", "corpus", "tokenizer", "romanization",
      "log_level", "log_type", "hotkeys", "ui", "strip", "ocr", "anki", "version", "update",
      "dictionary", "tour"};
  // Compares the order as well: added defaults follow this order in a user's file.
  EXPECT_EQ(top, expected);
  std::string key = doc["app_key"].as<std::string>();
  EXPECT_EQ(key.size(), 36u);
  EXPECT_EQ(doc["update"]["url"].as<std::string>(), Settings::detail::kCurrentUpdateUrl);
}

TEST(SettingsLoad, MissingFileWithoutCreateChangesNothing) {
  velra_test::SettingsEnv env;
  // An unsaved change acts as the witness: had the refused load touched the document, 1234 would
  // be gone.
  settings().setInt("anki.port", 1234);
  EXPECT_FALSE(settings().reloadFromFile(env.dir.file("absent.yml"), false));
  EXPECT_EQ(settings().getInt("anki.port", 0), 1234);
  EXPECT_EQ(settings().getConfigPath(), env.configPath);
  EXPECT_FALSE(fs::exists(env.dir.file("absent.yml")));
}

TEST(SettingsLoad, InvalidYamlIsMovedAsideAndReplaced) {
  velra_test::SettingsEnv env;
  settings();
  // The second text nests a hundred thousand lists. It checks that extreme depth ends as an
  // ordinary load failure and not as a crash.
  for (std::string const& text :
       std::vector<std::string>{"anki: [unclosed\n", std::string(100000, '[')}) {
    SCOPED_TRACE(text.substr(0, 20));
    velra_test::TempDir dir;
    std::string const path = dir.file("c.yml");
    writeFile(path, text);
    tinylog::Capture cap;
    ASSERT_TRUE(settings().reloadFromFile(path, true));
    EXPECT_EQ(settings().getInt("anki.port", 1), 8765);
    auto copies = damagedCopies(dir.path());
    ASSERT_EQ(copies.size(), 1u);
    // The copy must hold the user's bytes exactly, as it is all that remains of the content once
    // the defaults are written.
    EXPECT_EQ(readFile(copies[0]), text);
    EXPECT_EQ(copies[0].rfind(path + ".damaged-", 0), 0u);
    EXPECT_TRUE(cap.contains("Settings at " + path +
                             " could not be read; the previous file is kept as " + copies[0]));
    EXPECT_EQ(readFile(path), fullDocumentText());
    EXPECT_FALSE(settings().reloadFromFile(dir.file("gone.yml"), false));
  }
}

TEST(SettingsLoad, AnEarlierPreservedCopyIsNeverReplaced) {
  velra_test::SettingsEnv env;
  settings();
  std::string const path = env.dir.file("c.yml");
  writeFile(path, "{broken\n");
  // Copies are named by the second in which they are made. Taking the names for now and the two
  // following seconds keeps a clock tick during the test from finding a free one.
  auto const now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  for (int i = 0; i < 3; ++i)
    writeFile(path + ".damaged-" + std::to_string(now + i), "earlier\n");
  tinylog::Capture cap;
  ASSERT_TRUE(settings().reloadFromFile(path, true));
  EXPECT_TRUE(cap.contains("Could not preserve the unreadable settings file: "));
  // With no free name the content could not be kept, so the defaults must not be written over it.
  // The reload still succeeds and runs on the built-in document in memory.
  EXPECT_EQ(readFile(path), "{broken\n");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(readFile(path + ".damaged-" + std::to_string(now + i)), "earlier\n");
  EXPECT_EQ(settings().getString("log_type", ""), "file");
}

// Bytes that no settings file holds, but that a YAML parser reads as one
// scalar or fails on: the same for every run.
std::string randomBytes(unsigned seed, std::size_t size) {
  // A fixed seed gives mt19937 the same sequence everywhere; how the distribution maps it to bytes
  // depends on the standard library.
  std::mt19937 generator(seed);
  // Draws int because the standard does not allow character types for this distribution; the cast
  // comes afterwards.
  std::uniform_int_distribution<int> byte(0, 255);
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char>(byte(generator)));
  return text;
}

// Only a document whose top is a mapping is a settings document: any other
// content is kept aside byte for byte before the defaults are written.
TEST(SettingsLoad, OnlyAMappingIsTakenAsTheDocument) {
  // One file content, whether a copy of it must be kept, and the expected result on disk.
  struct Case {
    std::string name;
    std::string text;
    bool keptAside;
    std::string file;  // what the settings file holds afterwards; "" when the
                       // emitter keeps the file's own style
  };
  std::string const defaults = fullDocumentText();
  std::string const valid = withTopLevel("log_type", "console");
  // An empty file and a lone null hold nothing worth keeping, so they are replaced without a copy.
  // An empty mapping is a valid document and is completed in place.
  Case const cases[] = {
      {"scalar", "version 3\n", true, defaults},
      {"control byte", "\x01", true, defaults},
      {"dot", ".", true, defaults},
      {"list", "- a\n- b\n", true, defaults},
      {"random bytes", randomBytes(7, 4096), true, defaults},
      {"short random bytes", randomBytes(11, 64), true, defaults},
      {"empty file", "", false, defaults},
      {"null", "~\n", false, defaults},
      {"empty mapping", "{}\n", false, ""},
      {"valid file", valid, false, valid},
  };
  velra_test::SettingsEnv env;
  settings();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    velra_test::TempDir dir;
    std::string const path = dir.file("c.yml");
    writeFile(path, c.text);
    ASSERT_TRUE(settings().reloadFromFile(path, true));
    // Holds for every case, since each one ends with a complete document whatever the file held
    // before.
    EXPECT_EQ(settings().getString("tokenizer.engine", "?"), "auto");
    if (!c.file.empty()) {
      EXPECT_EQ(readFile(path), c.file);
    }
    EXPECT_EQ(YAML::LoadFile(path)["anki"]["port"].as<int>(), 8765);
    auto const copies = damagedCopies(dir.path());
    ASSERT_EQ(copies.size(), c.keptAside ? 1u : 0u);
    if (c.keptAside) {
      EXPECT_EQ(readFile(copies[0]), c.text);
    }
  }
  // Relies on the valid file being the last case: its "console" must still be in memory, where the
  // defaults would say "file". A case added after it would break this check.
  EXPECT_EQ(settings().getString("log_type", "?"), "console");
  // Without creation a non-mapping is not loaded and nothing changes.
  velra_test::TempDir dir;
  std::string const path = dir.file("c.yml");
  writeFile(path, "- a\n");
  // Shows that the refused reload leaves memory alone; the checks after it show the same for the
  // file and its folder.
  settings().setInt("anki.port", 4321);
  EXPECT_FALSE(settings().reloadFromFile(path, false));
  EXPECT_EQ(settings().getInt("anki.port", 0), 4321);
  EXPECT_EQ(readFile(path), "- a\n");
  EXPECT_TRUE(damagedCopies(dir.path()).empty());
}

// What a load keeps and what it fills in: a null counts as missing, and a value of the wrong shape
// is replaced. A scalar stays a scalar even if its text is odd, as engine 3 does, and an empty
// list is kept as a choice. Unknown keys such as extra.kept stay and cause no rewrite.
TEST(SettingsLoad, CompletionRules) {
  struct Case {
    std::string file;
    std::string key;
    // getStringList returns a scalar as a list of one, so the same field can describe scalars and
    // lists.
    std::vector<std::string> expect;  // getStringList of the key afterwards
    bool rewritten;
  };
  std::string const full = fullDocumentText();
  // In the first case the null log_level reads back as the built-in "debug", and because other
  // keys were missing too the file is rewritten. The last two files are complete, so their bytes
  // must not change.
  std::vector<Case> const cases = {
      {"log_level:\n", "log_level", {"debug"}, true},
      {"log_level: ~\n", "log_level", {"debug"}, true},
      {"anki: 5\n", "anki.port", {"8765"}, true},
      {"dictionary:\n  senses:\n    hide: offensive\n", "dictionary.senses.hide",
       {"offensive", "slang", "colloquial", "obsolete", "rare", "dialect", "names"}, true},
      {"dictionary:\n  senses:\n    hide: []\n", "dictionary.senses.hide", {}, true},
      {"tokenizer:\n  engine: 3\n", "tokenizer.engine", {"3"}, true},
      {"tokenizer:\n  engine: [a, b]\n", "tokenizer.engine", {"auto"}, true},
      {full + "extra:\n  kept: yes\n", "extra.kept", {"yes"}, false},
      {full, "log_type", {"file"}, false},
  };
  velra_test::SettingsEnv env;
  settings();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 60));
    velra_test::TempDir dir;
    std::string const path = dir.file("c.yml");
    writeFile(path, c.file);
    tinylog::Capture cap;
    ASSERT_TRUE(settings().reloadFromFile(path, false));
    EXPECT_EQ(settings().getStringList(c.key), c.expect);
    // One flag drives both this check and the next, so the log line appears exactly when the file
    // changed.
    EXPECT_EQ(readFile(path) != c.file, c.rewritten);
    EXPECT_EQ(cap.contains("Settings at " + path + " were incomplete; restored missing defaults\n"),
              c.rewritten);
    // Most of these files have no ui section, so 680 shows that nested defaults are restored as
    // well.
    EXPECT_EQ(settings().getInt("ui.word_lookup.width", 0), 680);
  }
}

TEST(SettingsLoad, AddedEntriesFollowExistingOnesAndReplacedKeepTheirPlace) {
  velra_test::SettingsEnv env;
  // Has an unknown key, a scalar where a map belongs and a null. It is written before the first
  // settings() call, which then loads and completes it.
  writeFile(env.configPath, "zzz: 1\nanki: 5\nlog_level: ~\n");
  settings();
  YAML::Node doc = YAML::LoadFile(env.configPath);
  std::vector<std::string> top;
  for (auto const& e : doc) top.push_back(e.first.as<std::string>());
  ASSERT_GE(top.size(), 4u);
  EXPECT_EQ(top[0], "zzz");
  EXPECT_EQ(top[1], "anki");
  EXPECT_EQ(top[2], "log_level");
  // The first key of the built-in order comes right after the three existing ones; anki and
  // log_level were filled in where they stood.
  EXPECT_EQ(top[3], "dictionaries");
}

TEST(SettingsLoad, VersionRules) {
  struct Case {
    std::string version;  // empty: the key is removed
    bool updateLine;
    bool rewritten;
    int readBack;
  };
  // An older version is reported but neither raised nor rewritten, so 1 reads back as 1. A newer
  // one such as 7 passes silently. A missing version is an ordinary gap: it is filled with 2 and
  // the file is rewritten.
  std::vector<Case> const cases = {
      {"1", true, false, 1},
      {"2", false, false, 2},
      {"7", false, false, 7},
      {"", false, true, 2},
  };
  velra_test::SettingsEnv env;
  settings();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.version);
    velra_test::TempDir dir;
    std::string const path = dir.file("c.yml");
    std::string const text = withTopLevel("version", c.version);
    writeFile(path, text);
    tinylog::Capture cap;
    ASSERT_TRUE(settings().reloadFromFile(path, false));
    EXPECT_EQ(cap.contains("Settings file has to be updated\n"), c.updateLine);
    EXPECT_EQ(readFile(path) != text, c.rewritten);
    EXPECT_EQ(settings().getConfigVersion(), c.readBack);
  }
}

TEST(SettingsLoad, VersionThatIsNotANumberKeepsTheDocumentUnwritten) {
  velra_test::SettingsEnv env;
  settings();
  std::string const path = env.dir.file("c.yml");
  // An incomplete file (no `tour`) whose update address is the retired one.
  YAML::Node doc = YAML::Load(withTopLevel("version", "two"));
  // The missing section and the address set below would each cause a rewrite on their own, so an
  // unchanged file shows that the version failure stops both.
  doc.remove("tour");
  doc["update"]["url"] = std::string(Settings::detail::kRetiredUpdateUrl);
  YAML::Emitter out;
  out << doc;
  std::string const text = out.c_str();
  writeFile(path, text);
  tinylog::Capture cap;
  ASSERT_TRUE(settings().reloadFromFile(path, false));
  EXPECT_TRUE(cap.contains("Failed to validate settings version for " + path + ": "));
  EXPECT_EQ(readFile(path), text);
  EXPECT_EQ(settings().getString("tour.card", "?"), "not_started");  // completed in memory
  // The address is not corrected even in memory, whereas the missing tour section was filled in:
  // completion comes before the version check and the correction after it.
  EXPECT_EQ(settings().getString("update.url", ""), Settings::detail::kRetiredUpdateUrl);
  EXPECT_THROW(settings().getConfigVersion(), YAML::BadConversion);
}

TEST(SettingsLoad, RetiredUpdateAddressIsCorrected) {
  velra_test::SettingsEnv env;
  settings();
  std::string const retired(Settings::detail::kRetiredUpdateUrl);
  // Only the exact retired text is corrected. With a slash added, or in the capitalised form, the
  // address is taken as the user's own and kept.
  for (std::string url : std::vector<std::string>{retired, retired + "/",
                                                    "HTTPS://velradesk.invalid/updates/update.json"}) {
    SCOPED_TRACE(url);
    bool const exact = url == retired;
    YAML::Node doc = Settings::detail::parseBuiltInSettings();
    doc["update"]["url"] = url;
    YAML::Emitter out;
    out << doc;
    std::string const text = std::string(out.c_str()) + "\n";
    std::string const path = env.dir.file("u.yml");
    writeFile(path, text);
    tinylog::Capture cap;
    ASSERT_TRUE(settings().reloadFromFile(path, false));
    std::string const now = settings().getString("update.url", "");
    EXPECT_EQ(now, exact ? std::string(Settings::detail::kCurrentUpdateUrl) : url);
    EXPECT_EQ(cap.contains("Settings: update.url pointed at a retired address; corrected to " +
                           std::string(Settings::detail::kCurrentUpdateUrl) + "\n"),
              exact);
    // The correction goes through the same rewrite as a completion, so it also logs the
    // "incomplete" line although no key was missing.
    EXPECT_EQ(cap.contains("were incomplete; restored missing defaults"), exact);
    EXPECT_EQ(readFile(path) != text, exact);
  }
}

TEST(SettingsRead, TypedGettersTakeTheirDefaultOnEveryMiss) {
  velra_test::SettingsEnv env;
  // The extra section follows a complete document, so the load has nothing to restore and the odd
  // scalars reach the getters as written.
  writeFile(env.configPath, fullDocumentText() +
                                "n:\n  hex: 0x10\n  oct: 010\n  lead: ' 5'\n  trail: '5 '\n"
                                "  big: 99999999999\n  real: 1.5\n  inf: .Inf\n  ninf: -.inf\n"
                                "  nan: .NaN\n  rlead: ' 1.5'\n  rtrail: '1.5 '\n  word: maybe\n"
                                "  yes: yes\n  nil: ~\n");
  auto& s = settings();
  struct IntCase {
    char const* key;
    int expect;
  };
  // Hex 0x10 reads as 16 and 010 as octal 8. A leading blank is refused but a trailing one
  // accepted. 99999999999 does not fit an int and 1.5 is no integer, so both give the fallback. So
  // do a null, a map, an empty key and a path that runs through a scalar.
  for (auto c : std::vector<IntCase>{{"n.hex", 16}, {"n.oct", 8}, {"n.lead", -1}, {"n.trail", 5},
                                     {"n.big", -1}, {"n.real", -1}, {"n.nil", -1},
                                     {"anki", -1}, {"anki.port", 8765}, {"", -1},
                                     {"log_level.x", -1}}) {
    EXPECT_EQ(s.getInt(c.key, -1), c.expect) << c.key;
  }
  EXPECT_EQ(s.getFloat("n.real", 0), 1.5f);
  EXPECT_EQ(s.getFloat("n.rtrail", 0), 1.5f);
  EXPECT_EQ(s.getFloat("n.rlead", -2), -2.0f);
  EXPECT_EQ(s.getFloat("n.inf", 0), INFINITY);
  EXPECT_EQ(s.getFloat("n.ninf", 0), -INFINITY);
  // NaN is unequal to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(s.getFloat("n.nan", 0)));
  EXPECT_EQ(s.getFloat("ocr.confidence_threshold", 0), 0.5f);
  EXPECT_EQ(s.getFloat("n.word", 3), 3.0f);
  EXPECT_TRUE(s.getBool("n.yes", false));
  EXPECT_FALSE(s.getBool("n.word", false));
  // The fallback is true this time, so that a map which wrongly read as false would be noticed.
  EXPECT_TRUE(s.getBool("anki", true));
  EXPECT_EQ(s.getString("log_level.deeper", "dflt"), "dflt");
  EXPECT_EQ(s.getString("dictionaries.TATOEBA.urls", "dflt"), "dflt");
  EXPECT_EQ(s.getString("n.nil", "dflt"), "dflt");
  // A number is still readable as text, because the document stores scalars as strings.
  EXPECT_EQ(s.getString("anki.port", ""), "8765");
  EXPECT_EQ(s.getString("", "dflt"), "dflt");
  EXPECT_EQ(s.getStringList("dictionaries.TATOEBA.urls").size(), 7u);
  EXPECT_EQ(s.getStringList("log_level"), std::vector<std::string>{"debug"});
  EXPECT_TRUE(s.getStringList("").empty());
  // A map gives an empty list, as a null or missing key does, so callers cannot tell these apart
  // from a list without elements.
  EXPECT_TRUE(s.getStringList("anki").empty());
  EXPECT_TRUE(s.getStringList("n.nil").empty());
}

// Reads walk a private copy, and an empty key would replace the whole
// document: neither may leave anything to save.
TEST(SettingsWrite, ReadsAndEmptyKeysLeaveNothingToSave) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  s.getString("no.such.key", "");
  s.getStringList("anki.nothing.here");
  s.setString("", "oops");
  // Had the empty key replaced the document with "oops", this read would return the fallback 0.
  EXPECT_EQ(s.getInt("anki.port", 0), 8765);
  tinylog::Capture cap;
  EXPECT_TRUE(s.save());
  // Compares the whole list, so one more debug line, such as that of a real save, fails the test.
  EXPECT_EQ(cap.texts(tinylog::debug), std::vector<std::string>{"Nothing to save\n"});
  EXPECT_EQ(readFile(env.configPath).find("no:"), std::string::npos);
}

TEST(SettingsWrite, DottedKeysCreateWhatTheyNeed) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  // A scalar in the way gives place to a map. Its old value is lost, which is why reading
  // log_level itself now returns the fallback.
  s.setString("log_level.inner", "x");
  EXPECT_EQ(s.getString("log_level.inner", ""), "x");
  EXPECT_EQ(s.getString("log_level", "scalar?"), "scalar?");
  // Two dots enclose an empty segment that is used as a key: the path is a, then the empty string,
  // then b, as the parsed file confirms below.
  s.setInt("a..b", 3);
  EXPECT_EQ(s.getInt("a..b", 0), 3);
  s.setBool("new.flag", true);
  EXPECT_TRUE(s.getBool("new.flag", false));
  ASSERT_TRUE(s.save());
  YAML::Node doc = YAML::LoadFile(env.configPath);
  EXPECT_EQ(doc["a"][""]["b"].as<int>(), 3);
  EXPECT_EQ(doc["log_level"]["inner"].as<std::string>(), "x");
  EXPECT_EQ(doc["new"]["flag"].as<std::string>(), "true");
}

TEST(SettingsWrite, SaveWritesOnlyWhenChanged) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  s.setInt("anki.port", 9000);
  // The old port is still on disk after setInt, because setters change memory alone.
  EXPECT_NE(readFile(env.configPath).find("8765"), std::string::npos);
  tinylog::Capture cap;
  ASSERT_TRUE(s.save());
  EXPECT_TRUE(cap.contains("Saving settings\n"));
  EXPECT_EQ(YAML::LoadFile(env.configPath)["anki"]["port"].as<int>(), 9000);
  cap.clear();
  // A successful save clears the pending change, so a second one has nothing to write.
  EXPECT_TRUE(s.save());
  EXPECT_EQ(cap.texts(tinylog::debug), std::vector<std::string>{"Nothing to save\n"});
}

TEST(SettingsWrite, ReloadDropsUnsavedChanges) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  s.setString("tokenizer.engine", "mecab");
  ASSERT_TRUE(s.reloadFromFile(env.configPath, true));
  EXPECT_EQ(s.getString("tokenizer.engine", ""), "auto");
  tinylog::Capture cap;
  // The reload must clear the pending mark together with the change; otherwise this save would
  // write the file again for nothing.
  EXPECT_TRUE(s.save());
  EXPECT_TRUE(cap.contains("Nothing to save\n"));
}

TEST(SettingsWrite, FloatsRoundTripExactly) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  // Compared for exact equality, so the stored text needs enough digits to restore the same float.
  // The list covers values without an exact binary form, one near the top of the range and both
  // infinities.
  for (float v : {0.1f, 0.3f, -2.5e-7f, 3.4e38f, 1.0f, INFINITY, -INFINITY}) {
    s.setFloat("f.v", v);
    EXPECT_EQ(s.getFloat("f.v", 0), v);
  }
  s.setFloat("f.v", NAN);
  // YAML spells this value with a leading dot, so the text is checked besides the value.
  EXPECT_EQ(s.getString("f.v", ""), ".nan");
  EXPECT_TRUE(std::isnan(s.getFloat("f.v", 0)));
  s.setFloat("f.v", -INFINITY);
  EXPECT_EQ(s.getString("f.v", ""), "-.inf");
}

// Texts a plain YAML scalar cannot hold as they are: each must come back from
// the saved file unchanged, and the file must stay the settings.
TEST(SettingsWrite, TextsWithColonsReturnsAndQuotesReadBackAfterASave) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  struct Case {
    const char* key;
    std::string value;
  };
  const Case cases[] = {
      {"extra", "2:\r"},
      {"ui.language", "ja:\r"},
      {"a.colon_return", ":\r"},
      {"a.return_only", "\r"},
      {"a.trailing_return", "x\r"},
      {"a.inner_return", "a:\rb"},
      {"a.kana", "\xe3\x81\x82:\r"},
      {"a.quote_return", "a'b\r"},
      {"a.quotes", "\"q\": 'r'\r"},
      {"a.crlf", "a\r\nb:"},
      {"a.colon_blank", "key: value"},
      {"a.hash", "a #b"},
  };
  // All values go into one document and one save, so a badly quoted text would also spoil its
  // neighbours or the whole file.
  for (const Case& c : cases) s.setString(c.key, c.value);
  s.setInt("anki.port", 9001);
  ASSERT_TRUE(s.save());
  ASSERT_TRUE(s.reloadFromFile(env.configPath, true));
  for (const Case& c : cases) EXPECT_EQ(s.getString(c.key, "<missing>"), c.value) << c.key;
  EXPECT_EQ(s.getInt("anki.port", 0), 9001);
  // A damaged copy would mean that the saved file could not be parsed and was replaced by
  // defaults.
  EXPECT_TRUE(damagedCopies(env.dir.path()).empty());
}

// A locale that writes "1.234,5": numbers in the settings must not follow it.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character holds a count, not a digit: groups of three, so 1234567 would print as 1.234.567
  // in this locale.
  std::string do_grouping() const override { return "\3"; }
};

TEST(SettingsWrite, NumberTextIgnoresTheProcessLocale) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  // The locale object takes ownership of the facet, so the new needs no matching delete. The
  // previous global locale is kept for the restore below.
  std::locale const saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  s.setFloat("f.v", 0.5f);
  s.setInt("i.v", 1234567);
  s.setString("i.grouped", "1.234");
  EXPECT_EQ(s.getString("f.v", ""), "0.5");
  EXPECT_EQ(s.getString("i.v", ""), "1234567");
  EXPECT_EQ(s.getFloat("ocr.watch.diff_threshold", 0), 2.0f);
  // Under the process locale 1.234 would be the integer 1234. Here it is no integer and gives -1,
  // while the float getter below reads it as 1.234.
  EXPECT_EQ(s.getInt("i.grouped", -1), -1);
  EXPECT_EQ(s.getFloat("i.grouped", 0), 1.234f);
  ASSERT_TRUE(s.save());
  // Put back before the file is parsed, so the last check looks at the text on disk and not at a
  // matching pair of locale-dependent conversions.
  std::locale::global(saved);
  EXPECT_EQ(YAML::LoadFile(env.configPath)["f"]["v"].as<std::string>(), "0.5");
}

TEST(SettingsRead, LoggingChoices) {
  struct Case {
    std::string type, level;
    Settings::LoggingType wantType;
    Settings::LoggingLevel wantLevel;
    bool unknownType, unknownLevel;
  };
  // Names match by exact case: "File" and "Debug" count as unknown. An unknown type falls back to
  // console and an unknown level to info, each with two log lines of its own.
  std::vector<Case> const cases = {
      {"file", "debug", Settings::LoggingType::File, Settings::LoggingLevel::Debug, false, false},
      {"console", "warning", Settings::LoggingType::Console, Settings::LoggingLevel::Warning, false,
       false},
      {"File", "info", Settings::LoggingType::Console, Settings::LoggingLevel::Info, true, false},
      {"syslog", "Debug", Settings::LoggingType::Console, Settings::LoggingLevel::Info, true, true},
  };
  velra_test::SettingsEnv env;
  auto& s = settings();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.type + "/" + c.level);
    s.setString("log_type", c.type);
    s.setString("log_level", c.level);
    // Made anew for each case and before the two readers run, since they log at the moment they
    // are called.
    tinylog::Capture cap;
    EXPECT_EQ(s.getLoggingTypeSettings(), c.wantType);
    EXPECT_EQ(s.getLoggingLevelSettings(), c.wantLevel);
    EXPECT_EQ(cap.contains("Unknown log type: " + c.type + "\n"), c.unknownType);
    EXPECT_EQ(cap.contains("Setting log type to console\n"), c.unknownType);
    EXPECT_EQ(cap.contains("Unknown log level: " + c.level + "\n"), c.unknownLevel);
    EXPECT_EQ(cap.contains("Setting log level to info\n"), c.unknownLevel);
  }
}

TEST(SettingsRead, FixedReadersRaiseOnMissingKeys) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  EXPECT_EQ(s.getAppKey().size(), 36u);
  EXPECT_EQ(s.getConfigVersion(), 2);
  // Turns the version scalar into a map. These readers take no fallback from the caller, so the
  // failed conversion reaches them as an exception; the two keys below follow the same pattern.
  s.setString("version.sub", "x");
  EXPECT_THROW(s.getConfigVersion(), YAML::BadConversion);
  s.setString("app_key.x", "y");
  EXPECT_THROW(s.getAppKey(), YAML::BadConversion);
  s.setString("log_type.x", "y");
  EXPECT_THROW(s.getLoggingTypeSettings(), YAML::BadConversion);
}

TEST(SettingsLock, ReadersAndAWriterRunTogether) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  std::atomic<bool> stop{false};
  // Readers count their failures in an atomic, and the test thread judges the total once after the
  // join.
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop) {
        // Until the writer's first pass the key is missing and gives 0, which lies inside the
        // accepted range of 0 to 500.
        int v = s.getInt("counter.value", 0);
        if (v < 0 || v > 500) ++bad;
        if (s.getStringList("dictionary.senses.hide").size() != 7) ++bad;
        if (s.getDictionarySettings("JMDICT").name != "JMDICT") ++bad;
      }
    });
  }
  for (int i = 0; i <= 500; ++i) {
    s.setInt("counter.value", i);
    // Saves on every fiftieth step, from 0 to 500, which makes eleven saves that run while the
    // readers are busy.
    if (i % 50 == 0) s.save();
  }
  // Must come before the joins, as the readers loop until they see it.
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(s.getInt("counter.value", 0), 500);
}

// Saves write outside the lock, one at a time: a save that began earlier
// never writes over a newer state, so the file ends as the document ends.
TEST(SettingsSave, ConcurrentSavesLeaveTheNewestState) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  ASSERT_TRUE(s.save());
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 6; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run; the other
    // captures outlive the joins.
    writers.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        // Every thread has its own range, for example 5000 to 5024 for t = 5, so the 150 values
        // are distinct and a stale one on disk cannot pass for the newest.
        s.setInt("anki.port", t * 1000 + i);
        if (!s.save()) ++failures;
        EXPECT_FALSE(s.getString("anki.host", "").empty());
      }
    });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(failures.load(), 0);
  // Which value wins depends on scheduling, so the file is compared with memory instead of a fixed
  // number.
  EXPECT_EQ(YAML::LoadFile(env.configPath)["anki"]["port"].as<int>(), s.getInt("anki.port", -1));
  tinylog::Capture cap;
  EXPECT_TRUE(s.save());
  EXPECT_TRUE(cap.contains("Nothing to save\n"));
}

TEST(SettingsSave, AStaleTemporaryNameDoesNotBlockTheWrite) {
  velra_test::SettingsEnv env;
  auto& s = settings();
  // A folder takes the plain .tmp name, so a save that insisted on opening that very name could
  // not succeed.
  fs::create_directories(env.configPath + ".tmp");
  s.setInt("anki.port", 4242);
  ASSERT_TRUE(s.save());
  EXPECT_EQ(YAML::LoadFile(env.configPath)["anki"]["port"].as<int>(), 4242);
  for (auto const& e : fs::directory_iterator(env.dir.path()))
    EXPECT_EQ(e.path().filename().string().find("config.yml.tmp."), std::string::npos);
}

mode_t modeOf(std::string const& path) {
  // Zeroed first, so a failed stat gives mode 0 and does not read indeterminate memory.
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits,
  // so the result compares directly with values such as 0600.
  return st.st_mode & 07777;
}

// A save replaces the file the path names, through a symbolic link if it is
// one, and keeps that file's mode; a first file is private to its owner.
TEST(SettingsSave, KeepsTheLinkAndTheModeOfTheFile) {
  struct Case {
    const char* name;
    bool throughLink;
    bool relativeLink;
    mode_t mode;  // of the existing file; 0 for none
  };
  const Case cases[] = {
      {"link to a private file", true, false, 0600},
      {"relative link", true, true, 0640},
      {"plain file", false, false, 0604},
      {"no file yet", false, false, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    velra_test::SettingsEnv env;
    fs::create_directories(env.dir.path() / "store");
    // The file that should receive the data: the one behind the link, or the config path itself.
    std::string const target = c.throughLink ? env.dir.file("store/real.yml") : env.configPath;
    // Mode 0 stands for "no file", in which case the reload below creates it.
    if (c.mode) {
      writeFile(target, fullDocumentText());
      ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    }
    // A relative link is resolved from the folder that holds it, here the test folder, and not
    // from the working directory.
    if (c.throughLink)
      fs::create_symlink(c.relativeLink ? fs::path("store/real.yml") : fs::path(target),
                         env.configPath);
    // Existing files hold the complete document, so this load rewrites nothing and the checks
    // below judge the explicit save.
    ASSERT_TRUE(settings().reloadFromFile(env.configPath, true));
    settings().setInt("anki.port", 4343);
    ASSERT_TRUE(settings().save());
    // Renaming a new file over the link itself would leave a plain file here and the old data in
    // the target.
    EXPECT_EQ(fs::is_symlink(env.configPath), c.throughLink);
    EXPECT_EQ(YAML::LoadFile(target)["anki"]["port"].as<int>(), 4343);
    // 0640 and 0604 differ from the 0600 of a first file, so they show that the mode was carried
    // over to the replacement.
    EXPECT_EQ(modeOf(target), c.mode ? c.mode : 0600);
    // Both folders are searched, since a temporary file could be left beside the link or beside
    // its target.
    for (auto const& folder : {env.dir.path(), env.dir.path() / "store"})
      for (auto const& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
  }
}

TEST(SettingsFaults, DirectoryAtTheConfigPathRunsOnDefaultsInMemory) {
  velra_test::SettingsEnv env;
  // The path exists but can be neither read as a file nor replaced by one, so the manager has to
  // work from memory.
  fs::create_directories(env.configPath);
  tinylog::Capture cap;
  EXPECT_EQ(settings().getInt("anki.port", 1), 8765);
  EXPECT_TRUE(fs::is_directory(env.configPath));
  EXPECT_TRUE(damagedCopies(env.dir.path()).empty());
  EXPECT_TRUE(cap.contains("Could not preserve the unreadable settings file: "));
  settings().setInt("anki.port", 1);
  // The change cannot reach the disk and save() must say so; the folder has to be left in place.
  EXPECT_FALSE(settings().save());
  EXPECT_TRUE(fs::is_directory(env.configPath));
  // Without creation there is no fallback to the defaults, so the same path is now refused.
  EXPECT_FALSE(settings().reloadFromFile(env.configPath, false));
}

// A folder others may enter but not write, holding `name` with `text`.
std::string readOnlyFolderWith(velra_test::TempDir const& dir, std::string const& name,
                               std::string const* text) {
  // The unprivileged body has to pass through the outer folder to reach the inner one, so others
  // get read and enter rights.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec |
                                  fs::perms::others_read | fs::perms::group_exec);
  fs::path folder = dir.path() / "ro";
  fs::create_directories(folder);
  std::string const path = (folder / name).string();
  // A null text means that no file is made. The file has to be written before the folder loses its
  // write permission below.
  if (text) {
    writeFile(path, *text);
    ::chmod(path.c_str(), 0644);
  }
  ::chmod(folder.c_str(), 0555);
  return path;
}

TEST(SettingsFaults, FailedRewriteKeepsTheCompletedDocument) {
  velra_test::TempDir dir;
  std::string const text = "anki:\n  port: 9100\n";
  std::string const path = readOnlyFolderWith(dir, "config.yml", &text);
  // Dropping privileges matters because root ignores permission bits. The body reports by return
  // code: each number names the check that failed, and 0 means that all of them passed.
  int code = velra_test::runUnprivileged([&] {
    // Set before the first settings() call in the body, as that call loads from this path.
    Settings::setPathOverrides({path, "", "", "", ""});
    tinylog::Capture cap;
    auto& s = settings();
    if (s.getConfigPath() != path) return 10;
    if (s.getInt("anki.port", 0) != 9100) return 11;
    if (s.getString("tokenizer.engine", "") != "auto") return 12;
    // The rewrite fails when its temporary file is opened, before the original is touched; the
    // completed document stays usable in memory.
    if (!cap.contains("Failed to open " + path + ".tmp")) return 13;
    if (readFile(path) != text) return 14;
    if (s.save()) return 15;  // still unwritable; the change is kept
    return 0;
  });
  if (code == velra_test::kCannotDropPrivileges) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(path), text);
}

TEST(SettingsFaults, UnwritableFolderWithCreateRunsOnTheBuiltInDocument) {
  velra_test::TempDir dir;
  // No file and no way to create one: the load must fall back to the built-in document without
  // leaving anything in the folder.
  std::string const path = readOnlyFolderWith(dir, "config.yml", nullptr);
  int code = velra_test::runUnprivileged([&] {
    Settings::setPathOverrides({path, "", "", "", ""});
    auto& s = settings();
    if (s.getInt("anki.port", 0) != 8765) return 10;
    if (fs::exists(path)) return 11;
    return 0;
  });
  if (code == velra_test::kCannotDropPrivileges) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(fs::exists(path));
}

TEST(SettingsFaults, FailedMoveAsideNeverWritesOverTheOriginal) {
  velra_test::TempDir dir;
  std::string const text = "anki: [broken\n";
  std::string const path = readOnlyFolderWith(dir, "config.yml", &text);
  int code = velra_test::runUnprivileged([&] {
    // The broken file can be read, but the closed folder prevents the rename that would set it
    // aside.
    Settings::setPathOverrides({path, "", "", "", ""});
    tinylog::Capture cap;
    auto& s = settings();
    if (s.getInt("anki.port", 0) != 8765) return 10;
    if (!cap.contains("Could not preserve the unreadable settings file: ")) return 11;
    // Makes a change pending, since save() has nothing to refuse while the document is unchanged.
    s.setInt("anki.port", 1);
    if (s.save()) return 12;
    return 0;
  });
  if (code == velra_test::kCannotDropPrivileges) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(code, 0);
  // Checked from outside as well, after the body has ended: the user's broken text is still the
  // file's whole content.
  EXPECT_EQ(readFile(path), text);
  EXPECT_TRUE(damagedCopies(dir.path() / "ro").empty());
}

}  // namespace

/*
 * Runs the Tatoeba audio compiler end to end against a local HTTP server. A test packs a list into
 * the served directory, points the TATOEBA_AUDIO settings at it, compiles, and reads the rows back
 * from the compiler's own database. The served file's modification time acts as the date of the
 * list, which decides whether a compile is needed and is stored after a success. Captured log
 * lines and recorded requests show what happened on the way.
 */
#include "dicts/tatoeba_audio_compiler.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus/corpus_access_point.h"
#include "settings/settings_manager.h"
#include "support/archive_maker.h"
#include "support/compiler_env.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"
#include "tinylog/tinylog.h"

namespace fs = std::filesystem;

namespace {

// In seconds since the Unix epoch. It is set on the served file, and the tests expect the same
// value in last_update.
constexpr long kServerTime = 1'591'400'000;

using Rows = std::vector<std::vector<std::string>>;

// Opens its own read-only connection, so it sees only committed rows. An existing table without
// rows gives Rows{}, while a missing table throws.
Rows storedRows(std::string const& path) {
  SQLite::Database db(path, SQLite::OPEN_READONLY);
  SQLite::Statement q(db, "SELECT ID, AudioID, Author, License, AuthorLink FROM TatoebaAudio ORDER BY ID;");
  Rows rows;
  while (q.executeStep()) {
    std::vector<std::string> row;
    for (int i = 0; i < 5; ++i) row.push_back(q.getColumn(i).getString());
    rows.push_back(row);
  }
  return rows;
}

// Refuses the sentence id 3, so the third row's insert fails.
class RefusingAudioCompiler : public TatoebaAudioCompiler {
 public:
  using TatoebaAudioCompiler::TatoebaAudioCompiler;
  // The trigger names the table, so it can be added only after the base class has created it.
  bool createTables() override {
    const bool ok = TatoebaAudioCompiler::createTables();
    corpus->database()->exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON TatoebaAudio WHEN NEW.ID = 3 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    return ok;
  }
};

class AudioCompiler : public ::testing::Test {
 protected:
  AudioCompiler() { fs::create_directories(www); }

  void serve(std::string const& list) {
    velra_test::makeBz2((www / "audio.tsv.bz2").string(), list);
    // file_clock may count from another epoch than the system clock, hence the conversion with
    // from_sys.
    fs::last_write_time(www / "audio.tsv.bz2",
                        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(kServerTime))));
  }
  void configure(bool enabled, std::int64_t lastUpdate = 0) {
    env.setDictionary("TATOEBA_AUDIO", {server.url("audio.tsv.bz2")}, enabled, lastUpdate);
  }
  int requests() { return static_cast<int>(server.requests().size()); }

  velra_test::CompilerEnv env;
  fs::path www = env.settings.dir.path() / "www";
  velra_test::LocalHttpServer server{www.string()};
  tinylog::Capture cap;
};

TEST_F(AudioCompiler, RealRowsInTheFiveCellLayout) {
  serve(velra_test::readFile(velra_test::fixturePath("tatoeba/jpn_sentences_with_audio.5cell.tsv")));
  configure(true);
  auto compiler = TatoebaAudioCompilerPtr("");
  ASSERT_EQ(compiler->compile(false), Compiled);
  const Rows rows = storedRows(compiler->dbPath);
  // An ASSERT, because the next lines index into the rows.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"4704", "2001", "yomi", "CC BY-NC 4.0", "\\N"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"157868", "2004", "nihonjin", "\\N", "\\N"}));
  // The date the server gave is the new last_update; it had never been built.
  EXPECT_EQ(Settings::SettingsManager::get().getDictionarySettings("TATOEBA_AUDIO").last_update, kServerTime);
  // The date must reach the settings file on disk as well as the settings in memory.
  EXPECT_NE(velra_test::readFile(env.settings.configPath).find(std::to_string(kServerTime)), std::string::npos);
}

TEST_F(AudioCompiler, ProgressRepeatsAndQuotes) {
  // Sentence id 1 comes twice and the later line wins, so three lines leave two rows. Quote marks
  // are ordinary text in this format and are stored as they stand.
  serve("1\t10\tann\tCC BY 4.0\thttp://a\n2\t20\t\"q\"\tCC0\t\\N\n1\t11\tbob\tCC BY 4.0\thttp://b\n");
  configure(true);
  auto compiler = TatoebaAudioCompilerPtr("");
  ASSERT_EQ(compiler->compile(false), Compiled);
  EXPECT_EQ(storedRows(compiler->dbPath),
            (Rows{{"1", "11", "bob", "CC BY 4.0", "http://b"}, {"2", "20", "\"q\"", "CC0", "\\N"}}));
  std::vector<std::string> progress;
  for (auto const& t : cap.texts())
    if (t.rfind("Progress: ", 0) == 0) progress.push_back(t);
  // Progress counts the lines read, not the rows kept, and rounds down: 1 of 3 is 33%, 2 of 3 is
  // 66%.
  EXPECT_EQ(progress, (std::vector<std::string>{"Progress: 33%\n", "Progress: 66%\n", "Progress: 100%\n"}));
}

TEST_F(AudioCompiler, DisabledOrUnconfiguredMakesNoRequest) {
  serve("1\t10\tann\tCC BY 4.0\thttp://a\n");
  configure(false);
  EXPECT_EQ(TatoebaAudioCompilerPtr("")->compile(false), Disabled);
  // With no url the answer is NotConfigured even for a forced compile.
  env.setDictionary("TATOEBA_AUDIO", {}, true, 0);
  EXPECT_EQ(TatoebaAudioCompilerPtr("")->compile(true), NotConfigured);
  EXPECT_TRUE(cap.contains("Dictionary TATOEBA_AUDIO is not configured properly\n"));
  EXPECT_EQ(requests(), 0);
}

// The four-cell layout (no audio id) used to end the compile with the bare
// text "stoull".
TEST_F(AudioCompiler, ALineOutsideTheLayoutLeavesTheCompileNamingFileLineAndExpectation) {
  struct Case {
    const char* list;
    const char* expected;
  };
  // Lines are numbered from 1. The four-cell line is reported for its cell count although "yomi"
  // is no number either, so the count is checked first. "-2" needs an explicit refusal, because
  // the standard unsigned conversions accept a minus sign and wrap the value.
  const Case cases[] = {
      {"1\t10\tann\tCC\tx\n2\tabc\tbob\tCC\ty\n", ", line 2: expected the audio id as an unsigned 32-bit number, found \"abc\""},
      {"4704\tyomi\tCC BY-NC 4.0\t\\N\n",
       ", line 1: expected 5 tab-separated cells (sentence id, audio id, author, licence, author link), found 4"},
      {"1\t10\tann\tCC\tx\n-2\t20\tbob\tCC\ty\n", ", line 2: expected the sentence id as an unsigned 32-bit number, found \"-2\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    serve(c.list);
    configure(true);
    auto compiler = TatoebaAudioCompilerPtr("");
    try {
      compiler->compile(false);
      ADD_FAILURE() << "no exception";
    } catch (std::invalid_argument const& e) {
      const std::string text = e.what();
      // Only the start and the end of the message are fixed; the file's name inside the job
      // directory is left open.
      EXPECT_TRUE(text.starts_with("Tatoeba audio list " + env.job.path.string() + "/")) << text;
      EXPECT_TRUE(text.ends_with(c.expected)) << text;
    }
    EXPECT_EQ(storedRows(compiler->dbPath), Rows{});
  }
}

TEST_F(AudioCompiler, AnSQLiteErrorFailsTheParseAndRollsBack) {
  serve("1\t10\tann\tCC\tx\n2\t20\tbob\tCC\ty\n3\t30\tcid\tCC\tz\n4\t40\tdan\tCC\tw\n");
  configure(true);
  RefusingAudioCompiler compiler("");
  EXPECT_EQ(compiler.compile(false), ParseFailed);
  // Rows 1 and 2 were accepted before row 3 was refused, so an empty table shows that the whole
  // list is one transaction.
  EXPECT_EQ(storedRows(compiler.dbPath), Rows{});
  bool logged = false;
  for (auto const& t : cap.texts()) logged |= t.rfind("Exception: refused at parseDictionary ", 0) == 0;
  EXPECT_TRUE(logged);
  // A failed parse must not record the date, or the list would count as already built.
  EXPECT_EQ(Settings::SettingsManager::get().getDictionarySettings("TATOEBA_AUDIO").last_update, 0);
}

TEST_F(AudioCompiler, UpToDateAsksOnceAndKeepsTheDate) {
  serve("1\t10\tann\tCC\tx\n");
  // The stored date equals the served one, so there is nothing newer to fetch and the HEAD request
  // settles it.
  configure(true, kServerTime);
  EXPECT_EQ(TatoebaAudioCompilerPtr("")->compile(false), UpToDate);
  ASSERT_EQ(requests(), 1);
  EXPECT_EQ(server.requests()[0].method, "HEAD");
  // Forced: one HEAD for the date, one GET, and the date kept as asked.
  EXPECT_EQ(TatoebaAudioCompilerPtr("")->compile(true), Compiled);
  // The server's record runs on from the first compile: 1 + 2 = 3.
  EXPECT_EQ(requests(), 3);
  EXPECT_EQ(Settings::SettingsManager::get().getDictionarySettings("TATOEBA_AUDIO").last_update, kServerTime);
}

}  // namespace

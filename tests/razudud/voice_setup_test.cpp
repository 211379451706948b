/*
 * Checks the C++ front of the voice set-up, which asks the Lua module SpeechVoice, which in turn
 * reads voices and actions from the global table SpeechHost. The voice lists decide a status of
 * ready, hidden or missing, and the status decides the message, the button label and the action
 * that set-up runs. Tests steer this by replacing SpeechHost or by breaking the module itself.
 * Errors raised in Lua must come back as fallback values such as "unknown", "failed" or false,
 * never as exceptions.
 */
#include "razudud/voice_setup.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/lua_helpers.h"
#include "tinylog/tinylog.h"

namespace {

using velra_test::runLua;

// Replaces the whole host table with the given Lua source, so functions of an earlier host do not
// linger. ASSERT_EQ needs a void function and leaves only this helper, so the calling test goes on
// after a failure.
void setHost(const std::string& tableSource) {
  ASSERT_EQ(runLua("SpeechHost = " + tableSource), "") << tableSource;
}

const std::string kMissingMessage =
    "Windows has no Japanese voice on this PC, so words cannot be read aloud yet. It is a free "
    "Windows component: installing it needs administrator rights and an internet connection, "
    "and takes a few minutes.";

// No host is set here, so the answers come from the default one. The install label is offered even
// though running the set-up then reports "unsupported".
TEST(VoiceSetup, LibraryHostHasNoVoiceAndNoSetUp) {
  Velra::Speech::VoiceSetup setup = Velra::Speech::japaneseVoiceSetup();
  EXPECT_EQ(setup.status, "missing");
  EXPECT_EQ(setup.message, kMissingMessage);
  EXPECT_EQ(setup.actionLabel, "Install the Japanese voice");
  EXPECT_EQ(Velra::Speech::runJapaneseVoiceSetup(), "unsupported");
  EXPECT_FALSE(Velra::Speech::openLanguageSettings());
  EXPECT_EQ(Velra::Speech::describeVoices(), "SAPI5: 0 (); OneCore: 0");
}

TEST(VoiceSetup, StatusMessageAndActionFromTheHost) {
  // A Japanese voice among the SAPI voices gives "ready", one found only among the OneCore voices
  // gives "hidden", and an English voice alone counts as "missing". The language '411' is accepted
  // as Japanese just like 'ja-JP'. The label is empty when nothing is left to do.
  struct Case {
    const char* host;
    Velra::Speech::VoiceSetup expected;
  } cases[] = {
      {"{sapiVoices = function() return {{name = 'Haruka', language = 'ja-JP'}} end}",
       {"ready", "A Japanese voice is installed. \"Hear it\" reads words aloud with it.", ""}},
      {"{oneCoreVoices = function() return {{name = 'Ayumi', language = '411'}} end}",
       {"hidden",
        "Windows has a Japanese voice, but only in its newer voice store, where VelraDesk cannot "
        "reach it. Making it visible is one registry change and needs administrator rights.",
        "Make it visible"}},
      {"{sapiVoices = function() return {{name = 'David', language = 'en-US'}} end}",
       {"missing", kMissingMessage, "Install the Japanese voice"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    setHost(c.host);
    Velra::Speech::VoiceSetup setup = Velra::Speech::japaneseVoiceSetup();
    EXPECT_EQ(setup.status, c.expected.status);
    EXPECT_EQ(setup.message, c.expected.message);
    EXPECT_EQ(setup.actionLabel, c.expected.actionLabel);
  }
}

// The outcome comes back, and the request and its result are logged.
TEST(VoiceSetup, RunSetUpReturnsAndLogsTheOutcome) {
  // The status picks the host function: hidden calls exposeOneCoreVoices and missing calls
  // installJapaneseVoice. An answer of true gives "pending_" plus the status, false gives
  // "refused", and a raised error gives "unsupported". A ready voice needs no action, and its
  // language 'JA' shows that letter case does not matter, while the log keeps the spelling of the
  // host.
  struct Case {
    const char* host;
    const char* outcome;
    const char* requestLog;
    const char* outcomeLog;
  } cases[] = {
      {"{oneCoreVoices = function() return {{name = 'Ayumi', language = '411'}} end,"
       " exposeOneCoreVoices = function() return true end}",
       "pending_hidden", "Speech: voice setup requested; SAPI5: 0 (); OneCore: 1\n",
       "Speech: voice setup: pending_hidden (Windows is asking for permission. Once the change "
       "is made, restart VelraDesk and the voice will appear.)\n"},
      {"{sapiVoices = function() return {{name = 'David', language = 'en-US'}} end,"
       " installJapaneseVoice = function() return true end}",
       "pending_missing", "Speech: voice setup requested; SAPI5: 1 (David [en-US]); OneCore: 0\n",
       "Speech: voice setup: pending_missing (Windows is asking for permission, then it "
       "downloads the voice. When it has finished, restart VelraDesk.)\n"},
      {"{installJapaneseVoice = function() return false end}", "refused",
       "Speech: voice setup requested; SAPI5: 0 (); OneCore: 0\n",
       "Speech: voice setup: refused (Nothing was changed. Installing a Windows voice needs "
       "administrator rights; you can also do it in Settings > Time & language > Language & "
       "region.)\n"},
      {"{sapiVoices = function() return {{name = 'Haruka', language = 'JA'}} end}", "ready",
       "Speech: voice setup requested; SAPI5: 1 (Haruka [JA]); OneCore: 0\n",
       "Speech: voice setup: ready (A Japanese voice is installed. \"Hear it\" reads words aloud "
       "with it.)\n"},
      {"{installJapaneseVoice = function() error('no installer', 0) end}", "unsupported",
       "Speech: voice setup requested; SAPI5: 0 (); OneCore: 0\n",
       "Speech: voice setup: unsupported (Voice installation is only available on Windows.)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    setHost(c.host);
    // A fresh capture for each case, so lines logged by the case before cannot satisfy the
    // searches below.
    tinylog::Capture cap;
    EXPECT_EQ(Velra::Speech::runJapaneseVoiceSetup(), c.outcome);
    std::vector<std::string> logged = cap.texts(tinylog::info);
    EXPECT_NE(std::find(logged.begin(), logged.end(), c.requestLog), logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), c.outcomeLog), logged.end());
  }
}

TEST(VoiceSetup, OpenLanguageSettingsOnlyWhenTheHostSaysTrue) {
  struct Case {
    const char* answer;
    // Only the boolean true counts as opened. The number 1 is truthy in Lua and still gives false,
    // and an error raised by the host is turned into false as well.
    bool opened;
  } cases[] = {{"true", true}, {"1", false}, {"false", false}, {"error('denied', 0)", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    setHost(std::string("{openLanguageSettings = function() return ") + c.answer + " end}");
    EXPECT_EQ(Velra::Speech::openLanguageSettings(), c.opened);
  }
}

// The module is kept, but SpeechHost is read afresh at every call.
TEST(VoiceSetup, ReplacedHostTakesEffectAtTheNextCall) {
  // This first check needs a Lua state without a Japanese voice left behind by another test.
  EXPECT_EQ(Velra::Speech::japaneseVoiceSetup().status, "missing");
  setHost("{sapiVoices = function() return {{name = 'Haruka', language = 'ja'}} end}");
  EXPECT_EQ(Velra::Speech::japaneseVoiceSetup().status, "ready");
  // The new table has no sapiVoices, so the voice that was ready a moment ago is gone and the
  // status drops to "hidden".
  setHost("{oneCoreVoices = function() return {{name = 'Ayumi', language = 'ja-JP'}} end}");
  EXPECT_EQ(Velra::Speech::japaneseVoiceSetup().status, "hidden");
}

TEST(VoiceSetup, HostThatRaisesOrAnswersWrongTypes) {
  // Three different faults at once: a raised error and a string in place of a list both count as
  // no voices, and a table returned by the installer is not true, so it counts as "refused". A
  // raised error there would have given "unsupported" instead. The 0 passed to error keeps the
  // script position out of the message.
  setHost(
      "{sapiVoices = function() error('store offline', 0) end,"
      " oneCoreVoices = function() return 'ja' end,"
      " installJapaneseVoice = function() return {} end}");
  // The failure of sapiVoices is expected on standard output, so capturing starts before the first
  // query.
  testing::internal::CaptureStdout();
  Velra::Speech::VoiceSetup setup = Velra::Speech::japaneseVoiceSetup();
  EXPECT_EQ(setup.status, "missing");
  EXPECT_EQ(setup.actionLabel, "Install the Japanese voice");
  EXPECT_EQ(Velra::Speech::describeVoices(), "SAPI5: 0 (); OneCore: 0");
  EXPECT_EQ(Velra::Speech::runJapaneseVoiceSetup(), "refused");
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "SpeechVoice: SpeechHost.sapiVoices failed: store offline\n"),
            std::string::npos);
}

// When the module cannot be asked, every front function gives its fallback.
TEST(VoiceSetup, ModuleThatCannotBeRequired) {
  // Has to come before the first use of the speech functions, because require returns an already
  // loaded module without running its loader.
  velra_test::definePreloadModule("SpeechVoice", "error('module broken', 0)");
  tinylog::Capture cap;
  EXPECT_EQ(Velra::Speech::describeVoices(), "voice inventory unavailable");
  // A failed inventory is silent at info level; the caller sees only the fallback text.
  EXPECT_TRUE(cap.texts(tinylog::info).empty());

  Velra::Speech::VoiceSetup setup = Velra::Speech::japaneseVoiceSetup();
  EXPECT_EQ(setup.status, "unknown");
  EXPECT_EQ(setup.message, "Could not check this PC for a Japanese voice.");
  EXPECT_EQ(setup.actionLabel, "");
  EXPECT_EQ(Velra::Speech::runJapaneseVoiceSetup(), "failed");
  EXPECT_FALSE(Velra::Speech::openLanguageSettings());
  const std::string why = "LuaException: Error requiring module 'SpeechVoice': module broken\n";
  // The full list is compared, so the order and the number of lines count too. The set-up run adds
  // two lines: the request, carrying the inventory fallback, and then the failure. The other two
  // calls add one each.
  EXPECT_EQ(cap.texts(tinylog::info),
            (std::vector<std::string>{
                "Speech: voice setup query failed: " + why,
                "Speech: voice setup requested; voice inventory unavailable\n",
                "Speech: voice setup failed: " + why,
                "Speech: opening language settings failed: " + why,
            }));
}

// A failed first creation keeps nothing: once the module loads, calls work.
TEST(VoiceSetup, FacadeCreationIsRetriedAfterAFailure) {
  // The real loader is kept in a Lua global because a local would end with this chunk, and the
  // second script below has to put it back.
  ASSERT_EQ(runLua("realSpeechVoice = package.preload.SpeechVoice;"
                   " package.preload.SpeechVoice = function() error('not yet', 0) end"),
            "");
  EXPECT_EQ(Velra::Speech::japaneseVoiceSetup().status, "unknown");
  ASSERT_EQ(runLua("package.preload.SpeechVoice = realSpeechVoice"), "");
  EXPECT_EQ(Velra::Speech::japaneseVoiceSetup().status, "missing");
}

// A module whose functions are gone or answer the wrong type is a failure of
// the call, not of the process.
TEST(VoiceSetup, ModuleAnswersOfTheWrongShape) {
  struct Case {
    const char* sabotage;
    const char* logged;
  } cases[] = {
      {"SV.actionLabel = 5",
       "Speech: voice setup query failed: LuaException: Member 'actionLabel' is not callable\n"},
      {"SV.status = function() return {} end",
       "Speech: voice setup query failed: LuaException: Expected a string return value, got "
       "table\n"},
  };
  // Each case breaks a step earlier than the one before, so they add up.
  for (const Case& c : cases) {
    // After the first case the status still works and the label lookup fails. After the second the
    // status fails first, so its error is the one logged although actionLabel is still 5.
    SCOPED_TRACE(c.sabotage);
    // require returns the one shared module table, so a function changed here is also changed for
    // the C++ side.
    ASSERT_EQ(runLua(std::string("local SV = require('SpeechVoice'); ") + c.sabotage), "");
    tinylog::Capture cap;
    EXPECT_EQ(Velra::Speech::japaneseVoiceSetup().status, "unknown");
    EXPECT_TRUE(cap.contains(c.logged));
  }
  // Two functions now raise, and describe answers with a boolean where text is expected. Each must
  // lead to the fallback of its own caller.
  ASSERT_EQ(runLua("local SV = require('SpeechVoice');"
                   " SV.ensureOutcome = function() error('set-up crashed', 0) end;"
                   " SV.openSettings = function() error('no settings', 0) end;"
                   " SV.describe = function() return true end"),
            "");
  tinylog::Capture cap;
  EXPECT_EQ(Velra::Speech::describeVoices(), "voice inventory unavailable");
  EXPECT_EQ(Velra::Speech::runJapaneseVoiceSetup(), "failed");
  // The text after the Lua message is left open, unlike in the checks that end with a newline.
  EXPECT_TRUE(cap.contains("Speech: voice setup failed: LuaException: Error calling "
                           "'ensureOutcome': set-up crashed"));
  EXPECT_FALSE(Velra::Speech::openLanguageSettings());
  EXPECT_TRUE(cap.contains("Speech: opening language settings failed: LuaException: Error "
                           "calling 'openSettings': no settings"));
}

// Once the host's action has started, a broken message lookup for the log
// must not turn the outcome into "failed".
TEST(VoiceSetup, StartedSetUpIsReportedEvenWhenItsMessageFails) {
  // The host counts its calls in the global installs, so the test can tell whether the action was
  // started a second time.
  setHost("{installJapaneseVoice = function() installs = (installs or 0) + 1 return true end}");
  ASSERT_EQ(runLua("require('SpeechVoice').outcomeMessage = nil"), "");
  tinylog::Capture cap;
  // The outcome is decided before its message is looked up. The lookup now fails on a nil
  // function, which leaves only the parentheses in the log line empty.
  EXPECT_EQ(Velra::Speech::runJapaneseVoiceSetup(), "pending_missing");
  EXPECT_EQ(velra_test::globalText("installs"), "1");
  EXPECT_TRUE(cap.contains("Speech: voice setup: pending_missing ()\n"));
}

TEST(VoiceSetup, FirstCallsFromManyThreads) {
  setHost("{sapiVoices = function() return {{name = 'Haruka', language = 'ja-JP'}} end}");
  // Sized before the threads start, so the references they hold stay valid. Each thread writes its
  // own element, which needs no lock, and the strings are read only after all threads have been
  // joined.
  std::vector<std::string> statuses(8);
  std::vector<std::thread> threads;
  for (std::string& status : statuses) {
    threads.emplace_back([&status] { status = Velra::Speech::japaneseVoiceSetup().status; });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& status : statuses) EXPECT_EQ(status, "ready");
}

}  // namespace

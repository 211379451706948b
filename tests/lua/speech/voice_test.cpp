// The SpeechVoice module, run in the library's shared Lua state with SpeechHost
// tables that scripts set there.
#include <string>

#include <gtest/gtest.h>

#include "support/lua_helpers.h"
#include "tinylog/tinylog.h"

namespace {

using velra_test::runLua;

// tostring(<expr>) evaluated in the shared state, with the module as SV.
std::string eval(const std::string& expr) {
  // tostring turns booleans and nil into text, so a Lua nil compares equal to "nil". The result
  // travels through a global because runLua hands back only the error text.
  std::string error =
      runLua("local SV = require('SpeechVoice'); _speechResult = tostring(" + expr + ")");
  // A chunk that fails never reaches its assignment, so _speechResult may still hold the value of
  // an earlier call; this check reveals that.
  EXPECT_EQ(error, "") << expr;
  return velra_test::globalText("_speechResult");
}

// Takes Lua source for the new SpeechHost. Tests call it after the module has been loaded, so they
// rely on the module looking up SpeechHost at each call and not keeping the table it first saw.
void setHost(const std::string& tableSource) {
  // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
  ASSERT_EQ(runLua("SpeechHost = " + tableSource), "") << tableSource;
}

// The texts are written out here and not read from the module, so any change of wording there must
// be repeated here.
const std::string kReadyMessage =
    "A Japanese voice is installed. \"Hear it\" reads words aloud with it.";
const std::string kHiddenMessage =
    "Windows has a Japanese voice, but only in its newer voice store, where VelraDesk cannot "
    "reach it. Making it visible is one registry change and needs administrator rights.";
// Also the answer for a status the module does not know, and for nil.
const std::string kMissingMessage =
    "Windows has no Japanese voice on this PC, so words cannot be read aloud yet. It is a free "
    "Windows component: installing it needs administrator rights and an internet connection, "
    "and takes a few minutes.";
const std::string kPendingHidden =
    "Windows is asking for permission. Once the change is made, restart VelraDesk and the voice "
    "will appear.";
// Also the fallback for pendingMessage('ready') and for the outcome 'failed'.
const std::string kPendingMissing =
    "Windows is asking for permission, then it downloads the voice. When it has finished, "
    "restart VelraDesk.";
const std::string kRefused =
    "Nothing was changed. Installing a Windows voice needs administrator rights; you can also "
    "do it in Settings > Time & language > Language & region.";
const std::string kUnsupported = "Voice installation is only available on Windows.";

// A tag counts by its part before '-' or '_', in either case, so 'ja_JP' passes while 'java' and
// 'jpn' do not. The numeric form must match as a whole after an optional 0x: '0x411' passes, but
// '0x0411' and '4110' fail. Spaces are not trimmed.
TEST(SpeechVoice, JapaneseTagsByPrimarySubtagOrWholeTag) {
  struct Case {
    const char* language;  // Lua expression
    bool japanese;
  } cases[] = {
      {"'ja'", true},      {"'ja-JP'", true},   {"'JA'", true},       {"'ja_JP'", true},
      {"'411'", true},     {"411", true},       {"'0x411'", true},    {"'0X411'", true},
      {"'0x0411'", false}, {"'jpn'", false},    {"'en-US'", false},   {"'java'", false},
      {"''", false},       {"nil", false},      {"'4110'", false},    {"' ja'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The language is pasted in as Lua source, so 411 arrives as a number, '411' as a string and
    // nil as a missing field.
    EXPECT_EQ(eval(std::string("SV.hasJapanese({{name = 'v', language = ") + c.language + "}})"),
              c.japanese ? "true" : "false");
  }
}

// The records have no name here, since the language alone decides. An argument that is not a table
// gives false and raises no error.
TEST(SpeechVoice, HasJapaneseLooksThroughTheWholeArray) {
  struct Case {
    const char* list;
    const char* result;
  } cases[] = {
      {"{{language = 'en-US'}, {language = 'de'}, {language = 'ja-JP'}}", "true"},
      {"{}", "false"},
      {"'ja'", "false"},
      {"nil", "false"},
      {"42", "false"},
      {"{'ja', 411, true, {language = 'ja'}}", "true"},  // entries that are not records are skipped
      {"{{language = 'en'}, nil, {language = 'ja'}}", "false"},  // ipairs stops at the hole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(eval(std::string("SV.hasJapanese(") + c.list + ")"), c.result);
  }
}

// Unknown input gets a usable text, except from actionLabel, where nil means there is no action to
// offer, as for 'ready'.
TEST(SpeechVoice, LearnerTextsAreExact) {
  struct Case {
    const char* call;
    std::string text;
  } cases[] = {
      {"SV.message('ready')", kReadyMessage},
      {"SV.message('hidden')", kHiddenMessage},
      {"SV.message('missing')", kMissingMessage},
      {"SV.message('anything')", kMissingMessage},
      {"SV.message(nil)", kMissingMessage},
      {"SV.actionLabel('hidden')", "Make it visible"},
      {"SV.actionLabel('missing')", "Install the Japanese voice"},
      {"SV.actionLabel('ready')", "nil"},
      {"SV.actionLabel('unknown')", "nil"},
      {"SV.pendingMessage('hidden')", kPendingHidden},
      {"SV.pendingMessage('missing')", kPendingMissing},
      {"SV.pendingMessage('ready')", kPendingMissing},
      {"SV.refusedMessage()", kRefused},
      {"SV.outcomeMessage('ready')", kReadyMessage},
      {"SV.outcomeMessage('unsupported')", kUnsupported},
      {"SV.outcomeMessage('refused')", kRefused},
      {"SV.outcomeMessage('pending_hidden')", kPendingHidden},
      {"SV.outcomeMessage('pending_missing')", kPendingMissing},
      {"SV.outcomeMessage('failed')", kPendingMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(eval(c.call), c.text);
  }
}

// The first store decides: a Japanese voice there means "ready" whatever the second holds.
// "hidden" needs one in the second store only, and voices of other languages count in neither.
TEST(SpeechVoice, StatusFromTheTwoStores) {
  // Must come before the first setHost, which replaces the library's table.
  EXPECT_EQ(eval("SV.status()"), "missing");  // the library's own SpeechHost
  struct Case {
    const char* host;
    const char* status;
  } cases[] = {
      {"{sapiVoices = function() return {{name = 'Haruka', language = 'ja-JP'}} end}", "ready"},
      {"{oneCoreVoices = function() return {{name = 'Ayumi', language = '411'}} end}", "hidden"},
      {"{sapiVoices = function() return {{name = 'Ayumi', language = 'ja'}} end,"
       " oneCoreVoices = function() return {{name = 'Ayumi', language = '411'}} end}",
       "ready"},
      {"{sapiVoices = function() return {{name = 'David', language = 'en-US'}} end,"
       " oneCoreVoices = function() return {{name = 'Zira', language = '409'}} end}",
       "missing"},
      {"{}", "missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    setHost(c.host);
    EXPECT_EQ(eval("SV.status()"), c.status);
  }
}

TEST(SpeechVoice, DescribeListsTheFirstStoreAndCountsBoth) {
  // With no voices the parentheses stay, but empty. This too has to run before setHost.
  EXPECT_EQ(eval("SV.describe()"), "SAPI5: 0 (); OneCore: 0");
  setHost(
      "{sapiVoices = function() return {{name = 'Haruka', language = 'ja-JP'},"
      " {name = 'David', language = 'en-US'}, {language = 409}} end,"
      " oneCoreVoices = function() return {{name = 'Ayumi', language = '411'}} end}");
  // The second store is reduced to its count, so Ayumi is not named. The record without a name
  // still counts and prints as nil, and its numeric language prints as text.
  EXPECT_EQ(eval("SV.describe()"),
            "SAPI5: 3 (Haruka [ja-JP], David [en-US], nil [409]); OneCore: 1");
}

// Every outcome of a set-up, and which action it asked the host for.
TEST(SpeechVoice, EnsureOutcomeStartsTheActionTheStatusNeeds) {
  // Both fragments end in a comma so that further members can follow directly. They fix the status
  // of the host: with ja it is ready, with hidden it is hidden, and with neither it is missing.
  const std::string ja = "sapiVoices = function() return {{name = 'H', language = 'ja-JP'}} end, ";
  const std::string hidden = "oneCoreVoices = function() return {{name = 'A', language = '411'}} end, ";
  struct Case {
    std::string host;
    const char* outcome;
    const char* actionsCalled;
  } cases[] = {
      {"{" + ja + "installJapaneseVoice = function() calls = calls .. 'i' return true end}", "ready", ""},
      {"{" + hidden + "exposeOneCoreVoices = function() calls = calls .. 'e' return true end,"
       " installJapaneseVoice = function() calls = calls .. 'i' return true end}",
       "pending_hidden", "e"},
      {"{" + hidden + "exposeOneCoreVoices = function() calls = calls .. 'e' return false end}",
       "refused", "e"},
      {"{" + hidden + "installJapaneseVoice = function() calls = calls .. 'i' return true end}",
       "unsupported", ""},
      {"{installJapaneseVoice = function() calls = calls .. 'i' return true end,"
       " exposeOneCoreVoices = function() calls = calls .. 'e' return true end}",
       "pending_missing", "i"},
      {"{installJapaneseVoice = function() calls = calls .. 'i' return false end}", "refused", "i"},
      {"{installJapaneseVoice = function() calls = calls .. 'i' return 1 end}", "refused", "i"},
      {"{installJapaneseVoice = function() calls = calls .. 'i' return 'yes' end}", "refused", "i"},
      {"{installJapaneseVoice = function() calls = calls .. 'i' end}", "unsupported", "i"},
      {"{installJapaneseVoice = true}", "unsupported", ""},
      {"{}", "unsupported", ""},
  };
  // A ready host is asked for nothing, even if it offers an installer. A hidden one uses only
  // exposeOneCoreVoices: without that member the outcome is "unsupported" and the installer stays
  // uncalled. From a called action, true gives a pending outcome, while false, 1 and 'yes' give
  // "refused". No return value gives "unsupported", although the action did run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    // The host functions append to this global, so it must be a string before they run, and empty
    // so that letters from the previous case do not carry over.
    ASSERT_EQ(runLua("calls = ''"), "");
    setHost(c.host);
    EXPECT_EQ(eval("SV.ensureOutcome()"), c.outcome);
    // Comparing the whole string also pins the number of calls: a second install would show as
    // "ii".
    EXPECT_EQ(velra_test::globalText("calls"), c.actionsCalled);
  }
}

// The same decision as ensureOutcome, returned as the learner's text. The first host lists no
// voices, so its status is missing, the installer answers true, and the pending text follows. The
// empty host has no installer to call.
TEST(SpeechVoice, EnsureGivesTheOutcomeMessage) {
  setHost("{installJapaneseVoice = function() return true end}");
  EXPECT_EQ(eval("SV.ensure()"), kPendingMissing);
  setHost("{}");
  EXPECT_EQ(eval("SV.ensure()"), kUnsupported);
}

// Lua treats 1 and 'true' as true in a condition, so the module has to compare with true itself to
// give false for them.
TEST(SpeechVoice, OpenSettingsOnlyOnExactlyTrue) {
  struct Case {
    const char* answer;
    const char* opened;
  } cases[] = {{"true", "true"}, {"1", "false"}, {"'true'", "false"}, {"false", "false"},
               {"nil", "false"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    setHost(std::string("{openLanguageSettings = function() return ") + c.answer + " end}");
    EXPECT_EQ(eval("SV.openSettings()"), c.opened);
  }
}

// A member that raises is printed and counts as nil: the lists empty, the
// actions unsupported.
TEST(SpeechVoice, RaisingMembersArePrintedAndCountAsNil) {
  // Level 0 keeps Lua from putting a position before the message, so the printed lines can be
  // matched exactly. The second store still works, which makes the status hidden and leads
  // ensureOutcome to the raising exposeOneCoreVoices.
  setHost(
      "{sapiVoices = function() error('no voice store', 0) end,"
      " oneCoreVoices = function() return {{language = '411'}} end,"
      " exposeOneCoreVoices = function() error({}) end,"
      " openLanguageSettings = function() error('denied', 0) end}");
  // The message is expected both in the log and on standard output, so both are captured before
  // the first call.
  tinylog::Capture cap;
  testing::internal::CaptureStdout();
  EXPECT_EQ(eval("SV.status()"), "hidden");
  EXPECT_EQ(eval("SV.ensureOutcome()"), "unsupported");
  EXPECT_EQ(eval("SV.openSettings()"), "false");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("SpeechVoice: SpeechHost.sapiVoices failed: no voice store\n"),
            std::string::npos);
  // The error value here is a table, whose text ends in an address that differs between runs; the
  // match stops before it.
  EXPECT_NE(out.find("SpeechVoice: SpeechHost.exposeOneCoreVoices failed: table: "),
            std::string::npos);
  EXPECT_NE(out.find("SpeechVoice: SpeechHost.openLanguageSettings failed: denied\n"),
            std::string::npos);
  EXPECT_TRUE(cap.contains("SpeechVoice: SpeechHost.sapiVoices failed: no voice store"));
}

// Whatever SpeechHost holds, the module answers: nothing but a table of
// functions counts, and a voice list that is not a table is no voices.
TEST(SpeechVoice, SpeechHostOfWrongShapes) {
  // The first three are not tables, and indexing nil or a number would raise in Lua. The fourth
  // has members that are not functions, the fifth has functions whose results are not tables, and
  // the last adds actions that cannot be called.
  const char* hosts[] = {
      "nil",
      "'SpeechHost'",
      "42",
      "{sapiVoices = {{language = 'ja'}}, oneCoreVoices = 'ja'}",
      "{sapiVoices = function() return 'ja' end, oneCoreVoices = function() return 7 end}",
      "{sapiVoices = function() return true end, oneCoreVoices = function() return nil end,"
      " installJapaneseVoice = 'yes', openLanguageSettings = true}",
  };
  for (const char* host : hosts) {
    SCOPED_TRACE(host);
    setHost(host);
    EXPECT_EQ(eval("SV.status()"), "missing");
    EXPECT_EQ(eval("SV.describe()"), "SAPI5: 0 (); OneCore: 0");
    EXPECT_EQ(eval("SV.ensureOutcome()"), "unsupported");
    EXPECT_EQ(eval("SV.openSettings()"), "false");
  }
  // A table counts as a list whatever it holds, so both entries are counted. Reading a field of
  // the number 5 would raise, so entries that are not records must be recognised before their
  // fields are read.
  setHost("{sapiVoices = function() return {5, 'ja'} end}");
  EXPECT_EQ(eval("SV.describe()"), "SAPI5: 2 (nil [nil], nil [nil]); OneCore: 0");
}

// SpeechHost is read raw from the globals: a metatable on _G does not supply it.
TEST(SpeechVoice, SpeechHostIsLookedUpWithoutMetamethods) {
  // __index runs only for absent keys, hence SpeechHost is set to nil first. An ordinary global
  // read would then find a Japanese voice and the status would be "ready".
  ASSERT_EQ(runLua("SpeechHost = nil; setmetatable(_G, {__index = function(_, k)"
                   " if k == 'SpeechHost' then return {sapiVoices = function()"
                   " return {{language = 'ja'}} end} end end})"),
            "");
  EXPECT_EQ(eval("SV.status()"), "missing");
}

}  // namespace

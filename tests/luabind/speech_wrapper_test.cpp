/*
 * Checks the SpeechHost table from Lua scripts and the C++ function luaPushVoiceList directly. The
 * table tests go through runLua, where an empty result means that no assert failed, and the call
 * counts are then read by site name. The voice list test makes a Lua state of its own, so the
 * global it sets is not seen by the other tests.
 */
#include "luabind/speech_wrapper.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lualib.h>

#include "support/lua_helpers.h"
#include "support/timed_calls.h"

namespace {

using velra_test::runLua;

// The library's SpeechHost: five functions, empty voice stores, no actions,
// each answering exactly one value.
TEST(SpeechHost, LibraryTableKnowsNoVoicesAndNoActions) {
  // Tables without an __eq metamethod compare by identity, so two empty lists differ only if each
  // call builds a new one. The select count tells a returned nil from no result.
  EXPECT_EQ(runLua(R"(
    local members = 0
    for name, member in pairs(SpeechHost) do
      members = members + 1
      assert(type(member) == "function", name)
    end
    assert(members == 5, members)
    for _, name in ipairs({"sapiVoices", "oneCoreVoices"}) do
      assert(select("#", SpeechHost[name]()) == 1, name)
      local list = SpeechHost[name]()
      assert(type(list) == "table" and next(list) == nil, name)
      assert(SpeechHost[name]() ~= list, name .. " answers a fresh table")
    end
    for _, name in ipairs({"installJapaneseVoice", "exposeOneCoreVoices", "openLanguageSettings"}) do
      assert(select("#", SpeechHost[name]()) == 1, name)
      assert(SpeechHost[name]() == nil, name)
    end
  )"),
            "");
}

// The counts are exact, so they must not include the calls that the test above makes to the same
// members.
TEST(SpeechHost, EachMemberIsTimedOnItsOwnSite) {
  // One member is called twice so that timing it on a neighbour's site would show up in the
  // counts.
  ASSERT_EQ(runLua(R"(
    SpeechHost.sapiVoices(); SpeechHost.oneCoreVoices(); SpeechHost.oneCoreVoices()
    SpeechHost.installJapaneseVoice(); SpeechHost.exposeOneCoreVoices()
    SpeechHost.openLanguageSettings()
  )"),
            "");
  struct Case {
    const char* site;
    std::uint64_t calls;
  } cases[] = {{"Speech_sapiVoices", 1},          {"Speech_oneCoreVoices", 2},
               {"Speech_installJapaneseVoice", 1}, {"Speech_exposeOneCoreVoices", 1},
               {"Speech_openLanguageSettings", 1}};
  for (const Case& c : cases) EXPECT_EQ(velra_test::timedCalls(c.site), c.calls) << c.site;
}

TEST(SpeechHost, VoiceListHoldsRecordsInOrderWithFullStrings) {
  std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), lua_close);
  lua_State* L = state.get();
  luaL_openlibs(L);
  using namespace std::string_literals;
  // The s suffix keeps all three bytes of "A\0B"; a plain literal would end at the zero byte. The
  // returned 1 is the number of values left on the stack, which lua_setglobal then pops.
  ASSERT_EQ(luaPushVoiceList(L, {{"Haruka", "ja-JP"}, {"A\0B"s, ""}}), 1);
  lua_setglobal(L, "voices");
  EXPECT_EQ(luaL_dostring(L, R"(
    assert(#voices == 2)
    assert(voices[1].name == "Haruka" and voices[1].language == "ja-JP")
    assert(voices[2].name == "A\0B" and voices[2].language == "")
  )"),
            LUA_OK)
      << lua_tostring(L, -1);
  // No voices still gives a table, so scripts can loop over the result without a nil check.
  ASSERT_EQ(luaPushVoiceList(L, {}), 1);
  EXPECT_TRUE(lua_istable(L, -1));
  EXPECT_EQ(lua_rawlen(L, -1), 0u);
}

}  // namespace

// The kana globals: character classes, transliteration between kana, romaji
// and Cyrillic, script changes, drill strings, and RomanizationTypes.
#include <cstdint>
#include <iterator>
#include <string>

#include "luabind/binding_kit.h"
#include "luabind/lua_value_pushers.h"
#include "luabind/registrations.h"
#include "razudud/kana/kana_proc.h"
#include "razudud/kana/text_forms.h"
#include "razudud/unicode/utf32_buffer.h"

namespace {

// Character arguments keep their low 32 bits: the classes take any integer.
template <bool (*Predicate)(char32_t)>
int classify(lua_State* L) {
  // The argument is a code point, not a string. For example 4294967361, which is 2^32 + 65, is
  // classified as 65, the letter A.
  lua_pushboolean(L, Predicate(static_cast<char32_t>(LuaBinding::checkLow32(L, 1))));
  return 1;
}

// For conversions that return a new string. Those that write into a caller's buffer go through
// convertToKana, toKiriji and toRomaji instead.
template <std::string (*Convert)(std::string const&)>
int convertText(lua_State* L) {
  return luaPushString(L, Convert(LuaBinding::checkText(L, 1)));
}

// The result of a conversion, pushed from a buffer the thread keeps, so that a
// call allocates nothing of its own. The conversion's timer starts from the
// binding's (handOffStart): between them only the arguments were read.
std::string& resultBuffer() {
  // One buffer per thread, shared by all conversions that use it: the next call on the same thread
  // overwrites the text. The reference must therefore not be kept beyond the current call.
  thread_local std::string buffer;
  return UnicodeConvert::freshScratch(buffer, 0);
}

int pushResult(lua_State* L, std::string const& text) {
  // Lua copies the bytes here, which is what allows the buffer to be reused by the next call.
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int toKiriji(lua_State* L) {
  // A view, not a copy, so the argument has to stay on the Lua stack until the conversion is done;
  // nothing is popped before that.
  std::string_view text = LuaBinding::checkTextView(L, 1);
  std::string& out = resultBuffer();
  // Comes after the argument and the buffer are ready and directly before the conversion, so that
  // the conversion's time starts at the right point. Keep new work out of the gap between the two
  // lines.
  Velra::Metrics::handOffStart();
  KanaProc::utf8::toKiriji(text, out);
  return pushResult(L, out);
}

// Katakana only for a boolean true as a second argument.
KanaProc::KanaType kanaTypeArgument(lua_State* L) {
  // The type test matters because lua_toboolean alone takes any value but nil and false as true,
  // even 0 and "". With it, a 1 or "true" still gives hiragana, as does a missing argument.
  bool katakana = lua_gettop(L) > 1 && lua_isboolean(L, 2) && lua_toboolean(L, 2);
  return katakana ? KanaProc::Katakana : KanaProc::Hiragana;
}

// Shared by fromRomaji and fromKiriji, which differ only in the Convert function. Both arguments
// are read before the buffer is taken.
template <void (*Convert)(std::string_view, KanaProc::KanaType, std::string&)>
int convertToKana(lua_State* L) {
  std::string_view text = LuaBinding::checkTextView(L, 1);
  KanaProc::KanaType type = kanaTypeArgument(L);
  std::string& out = resultBuffer();
  Velra::Metrics::handOffStart();
  Convert(text, type, out);
  return pushResult(L, out);
}

int toRomaji(lua_State* L) {
  std::string_view text = LuaBinding::checkTextView(L, 1);
  // The second argument is a value from RomanizationTypes(). Kunrei, Nihon and Waapuro are listed
  // there but refused here with an argument error, which does not return.
  if (LuaBinding::checkLow32(L, 2) != KanaProc::Hepburn) {
    luaL_argerror(L, 2, "Only Hepburn romanization is supported");
  }
  std::string& out = resultBuffer();
  Velra::Metrics::handOffStart();
  KanaProc::utf8::toRomaji(text, KanaProc::Hepburn, out);
  return pushResult(L, out);
}

// A drill length: an unsigned 32-bit integer no larger than the longest drill.
std::uint32_t checkDrillLength(lua_State* L) {
  std::uint32_t const length = LuaBinding::checkU32(L, 1);
  // The limit itself is allowed; only a larger length is an error. Checking here stops an
  // oversized request before any drill text is generated.
  if (length > KanaProc::kMaxDrillSyllables) luaL_argerror(L, 1, "integer out of range");
  return length;
}

int generateKanaString(lua_State* L) {
  std::uint32_t length = checkDrillLength(L);
  // Used when the second argument is missing or not a number. A numeric string counts as a number,
  // so "0.25" gives 0.25.
  float share = 0.5f;
  if (lua_gettop(L) > 1 && lua_isnumber(L, 2)) share = static_cast<float>(lua_tonumber(L, 2));
  return luaPushString(L, KanaProc::generateKanaString(length, share));
}

// For drills that need only a length. It uses the same length check as generateKanaString, so all
// drill functions accept the same range.
template <std::string (*Generate)(unsigned int)>
int generateText(lua_State* L) {
  return luaPushString(L, Generate(checkDrillLength(L)));
}

// Registered as a function, not a table, so scripts write RomanizationTypes().Hepburn. Each call
// builds a new table, and a script that changes its copy affects no other.
int romanizationTypes(lua_State* L) {
  struct Entry {
    const char* name;
    KanaProc::RomanizationType type;
  };
  static constexpr Entry kTypes[] = {
      {"Hepburn", KanaProc::Hepburn},
      {"Kunrei", KanaProc::Kunrei},
      {"Nihon", KanaProc::Nihon},
      {"Waapuro", KanaProc::Waapuro},
  };
  // The array has no closing null row, so its size is the exact number of keys.
  lua_createtable(L, 0, static_cast<int>(std::size(kTypes)));
  for (const Entry& e : kTypes) {
    lua_pushinteger(L, e.type);
    lua_setfield(L, -2, e.name);
  }
  return 1;
}

// These names become Lua globals, not fields of one table, so each must be unique among all
// globals. The script name and the C++ name can differ: isLPunctuation runs isLatinPunctuation. A
// predicate or conversion is added by one row before the null row.
constexpr luaL_Reg kKanaGlobals[] = {
    {"isJCommonKanji", VELRA_LUA_BINDING("l_isJCommonKanji", classify<KanaProc::isJCommonKanji>)},
    {"isJRareKanji", VELRA_LUA_BINDING("l_isJRareKanji", classify<KanaProc::isJRareKanji>)},
    {"isJKanji", VELRA_LUA_BINDING("l_isJKanji", classify<KanaProc::isJKanji>)},
    {"isJKatakana", VELRA_LUA_BINDING("l_isJKatakana", classify<KanaProc::isJKatakana>)},
    {"isJHiragana", VELRA_LUA_BINDING("l_isJHiragana", classify<KanaProc::isJHiragana>)},
    {"isJPunctuation", VELRA_LUA_BINDING("l_isJPunctuation", classify<KanaProc::isJPunctuation>)},
    {"isLPunctuation",
     VELRA_LUA_BINDING("l_isLPunctuation", classify<KanaProc::isLatinPunctuation>)},
    {"isCyrillic", VELRA_LUA_BINDING("l_isCyrillic", classify<KanaProc::isCyrillic>)},
    {"isLatin", VELRA_LUA_BINDING("l_isLatin", classify<KanaProc::isLatin>)},
    {"isEndsWithA", VELRA_LUA_BINDING("l_isEndsWithA", classify<KanaProc::isEndsWithA>)},
    {"isEndsWithI", VELRA_LUA_BINDING("l_isEndsWithI", classify<KanaProc::isEndsWithI>)},
    {"isEndsWithU", VELRA_LUA_BINDING("l_isEndsWithU", classify<KanaProc::isEndsWithU>)},
    {"isEndsWithE", VELRA_LUA_BINDING("l_isEndsWithE", classify<KanaProc::isEndsWithE>)},
    {"isEndsWithO", VELRA_LUA_BINDING("l_isEndsWithO", classify<KanaProc::isEndsWithO>)},
    {"toRomaji", VELRA_LUA_BINDING("l_toRomaji_string", toRomaji)},
    {"fromRomaji", VELRA_LUA_BINDING("l_fromRomaji_string", convertToKana<KanaProc::utf8::fromRomaji>)},
    {"toKiriji", VELRA_LUA_BINDING("l_toKiriji_string", toKiriji)},
    {"fromKiriji", VELRA_LUA_BINDING("l_fromKiriji_string", convertToKana<KanaProc::utf8::fromKiriji>)},
    {"katakanaToHiragana",
     VELRA_LUA_BINDING("l_katakanaToHiragana_string", convertText<KanaProc::katakanaToHiragana>)},
    {"hiraganaToKatakana",
     VELRA_LUA_BINDING("l_hiraganaToKatakana_string", convertText<KanaProc::hiraganaToKatakana>)},
    {"generateKanaString", VELRA_LUA_BINDING("l_generateKanaString_string", generateKanaString)},
    {"generateRomajiString", VELRA_LUA_BINDING("l_generateRomajiString_string",
                                               generateText<KanaProc::generateRomajiString>)},
    {"generateKirijiString", VELRA_LUA_BINDING("l_generateKirijiString_string",
                                               generateText<KanaProc::generateKirijiString>)},
    {"RomanizationTypes", VELRA_LUA_BINDING("exposeRomanizationTypes", romanizationTypes)},
    {nullptr, nullptr},
};

}  // namespace

void registerKanaProcessor(lua_State* L) { LuaBinding::setGlobalFunctions(L, kKanaGlobals); }

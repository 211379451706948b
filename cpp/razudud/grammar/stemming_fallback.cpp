#include "grammar/stemming_fallback.h"

#include <mutex>

#include "luabind/lua_context.h"
#include "luabind/lua_table_facade.h"
#include "razudud/kana/kana_classes.h"
#include "razudud/unicode/unicode_convert.h"

namespace Grammar {

// Not the first candidate that the native stemmer's String() falls back to:
// the module always lists the word itself, so that would report every
// unknown word found. The facade is made once, under the Lua mutex taken
// first, and kept for the process, so it outlives every use, the close of
// the Lua state at exit included.
std::string stemmingFallback(std::string_view word) {
  if (word.empty()) return {};
  const std::u32string codePoints = UnicodeConvert::detail::utf8ToUtf32(word);
  if (codePoints.empty() || !KanaProc::isJHiragana(codePoints.back())) return {};
  auto& context = LuaScripting::LuaContextManager::getInstance();
  std::lock_guard lock(context.mutex);
  static LuaScripting::LuaTableFacade* stemmer = nullptr;
  if (!stemmer) stemmer = new LuaScripting::LuaTableFacade("Stemmer");
  return stemmer->callForString(LuaScripting::LuaTableFacade::Function, "getBestPlainForm", std::string(word));
}

}  // namespace Grammar

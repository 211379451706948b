// The Morph table: lemma and analyze on one process-wide lemmatizer over the
// shared front door's UniDic, with the Lua stemmer's best plain form as the
// fallback for words that end in hiragana.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "grammar/lemmatizer.h"
#include "grammar/unidic_lemmatizer_source.h"
#include "luabind/binding_kit.h"
#include "luabind/lua_context.h"
#include "luabind/lua_table_facade.h"
#include "luabind/registrations.h"
#include "razudud/kana/kana_classes.h"
#include "razudud/unicode/unicode_convert.h"
#include "search/dict_search.h"
#include "search/dict_search_unidict.h"
#include "tinylog/tinylog.h"

namespace LuaScripting {

namespace {

// The module's own best plain form: "" when it has none, so that a word
// the stemmer cannot confirm stays not found. The facade is made once,
// under the Lua mutex taken first (a failed require is tried again), and
// kept for the process: it must outlive every use, the Lua state's close
// at exit included.
std::string stemmedLemma(std::string_view word) {
  if (word.empty()) return {};
  const std::u32string codePoints = UnicodeConvert::detail::utf8ToUtf32(word);
  if (codePoints.empty() || !KanaProc::isJHiragana(codePoints.back())) return {};
  auto& context = LuaContextManager::getInstance();
  std::lock_guard lock(context.mutex);
  static LuaTableFacade* stemmer = nullptr;
  if (!stemmer) stemmer = new LuaTableFacade("Stemmer");
  return stemmer->callForString(LuaTableFacade::Function, "getBestPlainForm", std::string(word));
}

const Grammar::Lemmatizer& getLemmatizer() {
  // The search object is kept alive with the source that borrows its
  // UniDic front end; neither is destroyed.
  static const auto* source = [] {
    static std::shared_ptr<Search::DictSearch> search = Search::DictSearch::sharedInstance();
    return new Grammar::UniDicLemmatizerSource(search->unidict.get());
  }();
  static const Grammar::Lemmatizer lemmatizer(*source, stemmedLemma);
  return lemmatizer;
}

void setText(lua_State* L, const char* key, const std::string& text) {
  lua_pushlstring(L, text.data(), text.size());
  lua_setfield(L, -2, key);
}

int lemma(lua_State* L) {
  const std::string word = LuaBinding::checkText(L, 1);
  const std::string found = getLemmatizer().lemmatize(word).lemma;
  lua_pushlstring(L, found.data(), found.size());
  return 1;
}

int analyze(lua_State* L) {
  const std::string text = LuaBinding::checkText(L, 1);
  const std::vector<Grammar::LemmaResult> records = getLemmatizer().analyze(text);
  lua_createtable(L, static_cast<int>(records.size()), 0);
  lua_Integer index = 0;
  for (const Grammar::LemmaResult& r : records) {
    lua_createtable(L, 0, 8);
    setText(L, "surface", r.surface);
    setText(L, "lemma", r.lemma);
    setText(L, "reading", r.reading);
    setText(L, "pos", r.pos);
    setText(L, "conj_type", r.conj_type);
    setText(L, "conj_form", r.conj_form);
    lua_pushboolean(L, r.found);
    lua_setfield(L, -2, "found");
    lua_pushboolean(L, r.via_fallback);
    lua_setfield(L, -2, "via_fallback");
    lua_rawseti(L, -2, ++index);
  }
  return 1;
}

}  // namespace

}  // namespace LuaScripting

void registerMorph(lua_State* L) {
  VLOG_DEBUG("Registering Morph Lua bindings\n");
  static const luaL_Reg kMembers[] = {
      {"lemma", VELRA_LUA_BINDING("Morph_lemma", LuaScripting::lemma)},
      {"analyze", VELRA_LUA_BINDING("Morph_analyze", LuaScripting::analyze)},
      {nullptr, nullptr},
  };
  LuaBinding::setGlobalTable(L, "Morph", kMembers);
}

// The Morph table: lemma and analyze on one process-wide lemmatizer over the
// shared front door's UniDic, reading a word first as MeCab reads it alone
// (an inflected word with its auxiliaries), with the Lua stemmer's best
// plain form as the fallback for words that end in hiragana.
#include <memory>
#include <stdexcept>
#include <string>

#include "grammar/lemmatizer.h"
#include "grammar/mecab_reading.h"
#include "grammar/stemming_fallback.h"
#include "grammar/unidic_lemmatizer_source.h"
#include "luabind/binding_kit.h"
#include "luabind/registrations.h"
#include "search/dict_search.h"
#include "search/dict_search_unidict.h"
#include "tinylog/tinylog.h"

namespace LuaScripting {

namespace {

const Grammar::Lemmatizer& getLemmatizer() {
  // The search object is kept alive with the source that borrows its
  // UniDic front end; neither is destroyed.
  static const auto* source = [] {
    static std::shared_ptr<Search::DictSearch> search = Search::DictSearch::acquire();
    if (!search) throw std::runtime_error("The search front door has been released");
    return new Grammar::UniDicLemmatizerSource(search->unidict.get());
  }();
  static const Grammar::Lemmatizer lemmatizer(*source, Grammar::stemmingFallback, Grammar::mecabReading);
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

#include "luabind/registrations.h"

namespace {

using Registration = void (*)(lua_State*);

// Set after JmdictSearch, in this order: the tokenizer and Morph read the
// search tables.
constexpr Registration kSearchRegistrations[] = {
    registerKanjiDictSearch, registerJlptSearch,   registerTatoebaSearch, registerGraphicsSearch,
    registerSynonymsSearch,  registerUnidicSearch, registerTokenizer,     registerMorph,
};

}  // namespace

// JmdictSearch itself: no globals yet; then the other search tables, the
// tokenizer and Morph.
void registerDictSearch(lua_State* L) {
  for (Registration step : kSearchRegistrations) step(L);
}

// The SynonymsSearch table: no globals yet.
void registerSynonymsSearch(lua_State* /*L*/) {}

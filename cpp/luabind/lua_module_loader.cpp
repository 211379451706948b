/*
 * Makes the embedded Lua modules available to require. A single macro list of names expands into
 * the symbol declarations, the ordered name list and the name-to-bytes map, so the three cannot
 * drift apart. preloadModule looks up a module's bytes, compiles or loads them into a function and
 * stores it in package.preload; the module's own code runs only when it is first required.
 */
#include "luabind/lua_module_loader.h"

#include <lauxlib.h>

#include "luabind/lua_value_text.h"
#include "tinylog/tinylog.h"

// The modules in preload order. Each is embedded by the build (see
// cmake/EmbeddedResources.cmake) as lua_<name>Data, lua_<name>End and a
// 32-bit lua_<name>Size.
#define VELRA_LUA_MODULES(X)                                                                     \
  X(LuaUnit) X(DictManager) X(UtfChars) X(TextNormalize) X(SearchRequest) X(Inflector)           \
  X(IchidanInflector) X(GodanInflector) X(JapaneseTransforms) X(Deinflector)                     \
  X(MayBePosDeinflector) X(IrregularInflector) X(Stemmer) X(IAdjectiveInflector)                 \
  X(NaAdjectiveInflector) X(AdjectiveInflector) X(CopulaInflector) X(AdverbInflector)            \
  X(InflectionForms) X(Constructions) X(SpeechVoice) X(Vowels) X(Lexicon) X(LexiconPOS)          \
  X(LexiconNumerals) X(LexiconParticles)

#define VELRA_DECLARE_CHUNK(name)              \
  extern const char lua_##name##Data[];        \
  extern const char lua_##name##End[];         \
  extern const std::uint32_t lua_##name##Size;
extern "C" {
// C linkage keeps the symbol names plain, so that they match the embedded data: X(Stemmer) refers
// to lua_StemmerData, lua_StemmerEnd and lua_StemmerSize.
VELRA_LUA_MODULES(VELRA_DECLARE_CHUNK)
}
#undef VELRA_DECLARE_CHUNK

namespace {

#define VELRA_CHUNK_NAME(name) #name,
const char* const kModuleNames[] = {VELRA_LUA_MODULES(VELRA_CHUNK_NAME)};
#undef VELRA_CHUNK_NAME

}  // namespace

// The map below iterates in alphabetical order, so this vector is what preserves the order of the
// list.
const std::vector<std::string> preloadModuleNames(std::begin(kModuleNames),
                                                  std::end(kModuleNames));

#define VELRA_CHUNK_ENTRY(name) {#name, BytecodeResource{lua_##name##Data, lua_##name##Size}},
const std::map<std::string, BytecodeResource> bytecodeResources = {
    VELRA_LUA_MODULES(VELRA_CHUNK_ENTRY)};
#undef VELRA_CHUNK_ENTRY

// An unknown name gives an empty string, which preloadModule treats as failure.
std::string loadBytecodeFromResource(const std::string& name) {
  auto it = bytecodeResources.find(name);
  if (it == bytecodeResources.end()) {
    VLOG_DEBUG("Resource {} not found in map\n", name);
    return {};
  }
  // The size is passed because bytecode can contain zero bytes, which would cut a plain C string
  // short.
  return std::string(it->second.data, it->second.size);
}

bool preloadModule(lua_State* L, const std::string& name) {
  std::string bytes = loadBytecodeFromResource(name);
  if (bytes.empty()) {
    VLOG_DEBUG("Could not load bytecode of {} from resources\n", name);
    return false;
  }
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  // The null mode accepts both source text and precompiled chunks.
  if (luaL_loadbufferx(L, bytes.data(), bytes.size(), name.c_str(), nullptr) != LUA_OK) {
    VLOG_DEBUG("Error preloading module {}: {}\n", name, LuaScripting::luaValueText(L, -1));
    // Removes the error message, `preload` and `package`. On success lua_setfield has already
    // popped the function, so two remain; both paths leave the stack as it was.
    lua_pop(L, 3);
    return false;
  }
  VLOG_DEBUG("Preloading module {}\n", name);
  lua_setfield(L, -2, name.c_str());
  lua_pop(L, 2);
  return true;
}

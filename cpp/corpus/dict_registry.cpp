/*
 * Ties dictionary names to the factories that build their compilers and finds an entry by a
 * loosely written name. Lookups normalise both the query and the registered names, so case and
 * punctuation do not matter. The registry is built on first use and lives as long as the program,
 * so the entry pointers handed out stay valid.
 */
#include "corpus/dict_registry.h"

#include <algorithm>

#include "dicts/dict_mgmt.h"
#include "dicts/jlpt_dict_compiler.h"
#include "dicts/jm_dict_compiler_v2.h"
#include "dicts/kanji_dict_compiler.h"
#include "dicts/kanji_vg_dict_compiler_v2.h"
#include "dicts/tatoeba_audio_compiler.h"
#include "dicts/tatoeba_dict_compiler.h"
#include "dicts/unidic_compiler.h"
#include "dicts/wordnet_synonyms_compiler.h"

namespace DictManagement {

namespace {

// Gives makers with different return types the one plain function type that CompilerFactory needs.
// A null from the maker stays null.
template <typename Compiler, std::unique_ptr<Compiler> (*Make)(std::string const&)>
std::unique_ptr<BaseDictCompiler> build() {
  return Make("");
}

}  // namespace

const std::vector<DictionaryRegistryEntry>& dictionaryRegistry() {
  static const std::vector<DictionaryRegistryEntry> registry = {
      {"JMDICT", {}, build<JmdictCompilerV2, JmdictCompilerV2::Create>},
      {"KANJIDICT", {}, build<KanjiDictCompiler, KanjiDictCompilerPtr>},
      {"KANJI_VG", {}, build<KanjiVgDictCompilerV2, KanjiVgDictCompilerV2::Create>},
      {"TATOEBA", {}, build<TatoebaDictCompiler, TatoebaCompilerPtr>},
      {"TATOEBA_AUDIO", {}, build<TatoebaAudioCompiler, TatoebaAudioCompilerPtr>},
      {"WORDNET_SYN", {"WORDNETSYNONYMS"}, build<WordNetSynonymsCompiler, WordNetSynonymsCompilerPtr>},
      {"JLPT", {}, build<JlptDictCompiler, JlptCompilerPtr>},
      {"UNIDIC", {}, build<UniDictCompiler, UniDictCompilerPtr>},
  };
  return registry;
}

// "KANJI_VG", "Kanji-VG" and "kanjivg" all become "kanjivg".
std::string normalizeDictionaryName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    // ASCII only, whatever locale the host has set.
    if (c >= 'A' && c <= 'Z')
      out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      out += c;
  }
  return out;
}

const DictionaryRegistryEntry* findRegistryEntry(std::string_view name) {
  const std::string query = normalizeDictionaryName(name);
  // A name without an ASCII letter or digit, such as "--", ends here.
  if (query.empty()) return nullptr;
  for (const auto& entry : dictionaryRegistry()) {
    if (normalizeDictionaryName(entry.name) == query) return &entry;
    // "WordNet Synonyms" matches no name but finds WORDNET_SYN through its alias.
    for (const char* alias : entry.aliases)
      if (normalizeDictionaryName(alias) == query) return &entry;
  }
  return nullptr;
}

// Sorted by byte value, so KANJIDICT comes before KANJI_VG. Aliases are left out.
std::vector<std::string> getAvailableDictionaryNames() {
  std::vector<std::string> names;
  for (const auto& entry : dictionaryRegistry()) names.emplace_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace DictManagement

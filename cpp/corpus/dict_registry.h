// The dictionary registry: each updatable dictionary's name, as settings,
// scripts and hosts write it, tied to the compiler that builds it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dicts/base_dict_compiler.h"

namespace DictManagement {

using CompilerFactory = std::unique_ptr<BaseDictCompiler> (*)();

struct DictionaryRegistryEntry {
  const char* name;
  std::vector<const char*> aliases;
  CompilerFactory factory;  // null while the library has no such compiler
};

// The eight entries in registry order.
const std::vector<DictionaryRegistryEntry>& dictionaryRegistry();

// The ASCII letters and digits of name, lower-cased; every other byte dropped.
std::string normalizeDictionaryName(std::string_view name);

// The entry whose name or alias normalises to the same text; null when none.
const DictionaryRegistryEntry* findRegistryEntry(std::string_view name);

}  // namespace DictManagement

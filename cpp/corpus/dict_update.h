// One dictionary's update on a compiler the caller holds: compile (again,
// forced, when an up-to-date dictionary is missing from the corpus), merge
// into the main corpus, note the time. Every update of dict_mgmt.h goes
// through it; tests and benchmarks hand it compilers of their own.
#pragma once

#include "dicts/base_dict_compiler.h"

namespace DictManagement {

CompileStatus updateDictionaryDetailed(BaseDictCompiler& compiler, bool force);

}  // namespace DictManagement

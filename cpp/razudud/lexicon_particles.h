// The particle lists of the tokenizers, read once per process from the Lua
// module LexiconParticles. Each fill takes the Lua context's mutex before its
// own once-state, so a thread that already holds the mutex (a script calling
// a tokenizer) and a first caller on another thread take the two in one order.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace Tokenizer {

// The one-code-point entries of tokenizerSplit(). Throws
// LuaScripting::LuaException when the call fails; the next call tries again.
const std::unordered_set<char32_t>& trailingParticles();

// The parts of speech of mergeRefusesPos(); throws as trailingParticles does.
const std::vector<std::string>& mergeRefusedPos();

}  // namespace Tokenizer

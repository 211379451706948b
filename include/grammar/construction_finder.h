// Grammar::ConstructionFinder: the grammatical constructions (～なければならない,
// ～てしまう, ...) inside a Japanese text, found by the Lua module Constructions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velra_export.h"

namespace Grammar {

// One construction found; from/to are code-point offsets, half-open.
struct ConstructionMatch {
  std::string surface;
  std::string id;
  std::string name;
  std::string meaning;
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};

class VELRA_API ConstructionFinder {
 public:
  // Requires the module Constructions; LuaScripting::LuaException when it cannot.
  ConstructionFinder();
  ~ConstructionFinder();
  ConstructionFinder(const ConstructionFinder&) = delete;
  ConstructionFinder& operator=(const ConstructionFinder&) = delete;

  // The matches in the module's order; none for an empty text or when the
  // module fails (logged).
  std::vector<ConstructionMatch> find(const std::string& text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace Grammar

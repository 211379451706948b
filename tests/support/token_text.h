// Tokens rendered as one line, so that token lists compare in tables:
// "text start-end k|u[#id] cN" per token, joined by " | ".
#pragma once

#include <string>
#include <vector>

#include "tokenizer/token.h"

namespace velra_test {

inline std::string tokenText(const std::vector<Tokenizer::Token>& tokens) {
  std::string out;
  for (const auto& t : tokens) {
    if (!out.empty()) out += " | ";
    out += t.text + " " + std::to_string(t.start) + "-" + std::to_string(t.end) + " " + (t.known ? "k" : "u");
    if (t.dict_id) out += "#" + std::to_string(*t.dict_id);
    out += " c" + std::to_string(t.char_class);
  }
  return out;
}

}  // namespace velra_test

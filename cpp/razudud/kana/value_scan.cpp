/*
 * Reads text back into kana through a reverse table, from left to right, and leaves whatever does
 * not match as it stands. Two scans append to a string the caller keeps; the third rewrites its
 * text in place.
 */
#include "razudud/kana/value_scan.h"

namespace KanaProc {

void appendByValue(std::u32string_view text, ReverseTable const& table, std::size_t shortest, std::size_t longest,
                   bool (*mayStart)(char32_t), std::u32string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    bool matched = false;
    for (std::size_t len = shortest; mayStart(text[i]) && len <= longest && i + len <= text.size(); ++len) {
      auto it = table.find(text.substr(i, len));
      if (it == table.end()) continue;
      out += it->second;
      i += len;
      matched = true;
      break;
    }
    if (!matched) out.push_back(text[i++]);
  }
}

void appendJoinedSyllabicN(std::u32string_view text, char32_t n, char32_t separator, std::u32string_view followers,
                           char32_t kana, std::u32string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // For n'a this writes ん and skips the separator; the a is copied on the next turn.
    if (text[i] == n && i + 2 < text.size() && text[i + 1] == separator &&
        followers.find(text[i + 2]) != followers.npos) {
      out.push_back(kana);
      ++i;  // the separator
    } else {
      out.push_back(text[i]);
    }
  }
}

void replaceSingles(std::u32string& text, ReverseTable const& table) {
  for (char32_t& c : text) {
    auto it = table.find(std::u32string_view(&c, 1));
    // Only the first kana is taken, so the text keeps its length.
    if (it != table.end()) c = it->second[0];
  }
}

}  // namespace KanaProc

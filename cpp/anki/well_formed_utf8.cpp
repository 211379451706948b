/*
 * Walks the text one sequence at a time, taking ASCII bytes directly and looking up any other lead
 * byte in a table that gives the sequence's length and the range of its second byte.
 */
#include "anki/well_formed_utf8.h"

namespace Anki {

namespace {

// The second byte's range after each kind of lead (Unicode's table 3-7);
// the bytes after it are 80..BF.
struct Lead {
  unsigned char low, high;  // of the lead byte
  int length;
  unsigned char secondLow, secondHigh;
};

// Bytes in no row, such as 80..C1 and F5..FF, cannot start a sequence.
constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

Lead const* leadOf(unsigned char c) {
  for (Lead const& l : kLeads)
    if (c >= l.low && c <= l.high) return &l;
  return nullptr;
}

}  // namespace

bool isWellFormedUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto const c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    Lead const* lead = leadOf(c);
    // The length test comes before any read past the lead, so a cut-short sequence is never read
    // beyond the end.
    if (!lead || text.size() - i < static_cast<std::size_t>(lead->length)) return false;
    auto const second = static_cast<unsigned char>(text[i + 1]);
    // ED A0 80, a surrogate, fails here because A0 is above 9F.
    if (second < lead->secondLow || second > lead->secondHigh) return false;
    for (int k = 2; k < lead->length; ++k) {
      auto const next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += static_cast<std::size_t>(lead->length);
  }
  return true;
}

}  // namespace Anki

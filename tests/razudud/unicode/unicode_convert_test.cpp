/*
 * Checks the conversions between UTF-8, UTF-16 and UTF-32, at the boundaries of each encoding and
 * over every valid code point. The detail functions report success through a bool pointer, and the
 * plain forms return only the text. In both, one bad unit anywhere empties the whole result, so no
 * caller receives a partial conversion. The last test covers what the plain forms add: timing by
 * name, without log output.
 */
#include "razudud/unicode/unicode_convert.h"

#include <string>

#include <gtest/gtest.h>

#include "metrics/metrics.h"
#include "support/timed_calls.h"
#include "tinylog/tinylog.h"

namespace U = UnicodeConvert;

namespace {

// Builds a string from numeric byte values, so ill-formed sequences can be written without string
// escapes. A zero is kept as an ordinary byte, as the length comes from the list.
std::string bytes(std::initializer_list<unsigned> list) {
  std::string out;
  for (unsigned b : list) out.push_back(static_cast<char>(b));
  return out;
}

std::uint64_t callsOf(const char* name) { return velra_test::timedCalls(name); }

TEST(Utf8ToUtf32, WellFormed) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  // The boundary cases are the smallest and largest values of a sequence length. C2 80 carries the
  // bits 00010 and 000000, giving 0x80, and DF BF carries 11111 and 111111, giving 0x7FF. U+FFFE
  // and U+FFFF are accepted like other code points. The case with an embedded NUL passes its
  // length of 3, because a plain literal would stop at the NUL.
  const Case cases[] = {
      {"", U""},
      {bytes({0xE3, 0x81, 0x82}), U"\u3042"},
      {bytes({0xF0, 0x9F, 0x98, 0x80}), U"\U0001F600"},
      {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
      {bytes({0xC2, 0x80}), U"\u0080"},
      {bytes({0xDF, 0xBF}), U"\u07FF"},
      {bytes({0xE0, 0xA0, 0x80}), U"\u0800"},
      {bytes({0xEF, 0xBF, 0xBF}), U"\uFFFF"},
      {bytes({0xEF, 0xBF, 0xBE}), U"\uFFFE"},
      {bytes({0xF0, 0x90, 0x80, 0x80}), U"\U00010000"},
      {bytes({0xF4, 0x8F, 0xBF, 0xBF}), U"\U0010FFFF"},
      {"日本語のテキスト abc", U"日本語のテキスト abc"},
  };
  for (auto const& c : cases) {
    // Starts as the wrong answer, so the check passes only if the function really writes the flag.
    bool ok = false;
    EXPECT_EQ(U::detail::utf8ToUtf32(c.in, &ok), c.out) << c.in;
    EXPECT_TRUE(ok) << c.in;
    EXPECT_EQ(U::toUTF32(c.in), c.out);
  }
}

TEST(Utf8ToUtf32, IllFormedEmptiesTheWholeResult) {
  const std::string cases[] = {
      bytes({0xC0, 0x80}),                    // overlong NUL
      bytes({0xC1, 0xBF}),                    // overlong 2-byte
      bytes({0xE0, 0x80, 0x80}),              // overlong 3-byte
      bytes({0xE0, 0x9F, 0xBF}),              // overlong 3-byte, top
      bytes({0xF0, 0x8F, 0xBF, 0xBF}),        // overlong 4-byte
      bytes({0xED, 0xA0, 0x80}),              // encoded high surrogate
      bytes({0xED, 0xBF, 0xBF}),              // encoded low surrogate
      bytes({0xF4, 0x90, 0x80, 0x80}),        // above U+10FFFF
      bytes({0xF7, 0xBF, 0xBF, 0xBF}),        // far above
      bytes({0xF8, 0x88, 0x80, 0x80, 0x80}),  // 5-byte lead
      bytes({0xFF}),
      bytes({0x80}),                          // lone continuation
      bytes({0xE3, 0x81}),                    // truncated at the end
      bytes({0xE3, 0x41, 0x82}),              // continuation replaced by ASCII
      bytes({0xF0, 0x9F, 0x98}),
  };
  for (auto const& bad : cases) {
    // Each bad sequence is tried alone, after good text and between good text, so a decoded prefix
    // must be dropped too. In the last form the truncated E3 81 is followed by 'd', which is not a
    // continuation byte, instead of by the end of input.
    for (std::string const& in : {bad, "かな" + bad, "abc" + bad + "def"}) {
      bool ok = true;
      EXPECT_EQ(U::detail::utf8ToUtf32(in, &ok), U"") << in;
      EXPECT_FALSE(ok) << in;
      // The flag pointer may be null; the empty result is then the only sign of failure.
      EXPECT_EQ(U::detail::utf8ToUtf32(in, nullptr), U"");
      EXPECT_EQ(U::toUTF32(in), U"");
    }
  }
}

TEST(Utf32ToUtf8, EncodesAndRejectsInvalidCodePoints) {
  struct Case {
    std::u32string in;
    std::string out;
    bool ok;
  };
  // U+007F, U+0080, U+07FF and U+0800 sit on both sides of the steps from one to two and from two
  // to three bytes. In the last case the valid first character is discarded along with the bad
  // one.
  const Case cases[] = {
      {U"", "", true},
      {U"\u3042", bytes({0xE3, 0x81, 0x82}), true},
      {U"\U0001F600", bytes({0xF0, 0x9F, 0x98, 0x80}), true},
      {std::u32string(1, 0), std::string(1, '\0'), true},
      {U"\u007F\u0080\u07FF\u0800", bytes({0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80}), true},
      {U"\uFFFF", bytes({0xEF, 0xBF, 0xBF}), true},
      {U"\U0010FFFF", bytes({0xF4, 0x8F, 0xBF, 0xBF}), true},
      {std::u32string(1, 0xD800), "", false},
      {std::u32string(1, 0xDFFF), "", false},
      {std::u32string(1, 0x110000), "", false},
      {U"あ" + std::u32string(1, 0xFFFFFFFF), "", false},
  };
  for (auto const& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(U::detail::utf32ToUtf8(c.in, &ok), c.out);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(U::fromUTF32(c.in), c.out);
    EXPECT_EQ(U::toUTF16(c.in), c.out) << "toUTF16 returns UTF-8";
  }
}

TEST(Utf16ToUtf32, PairsAndLoneSurrogates) {
  struct Case {
    std::u16string in;
    std::u32string out;
    bool ok;
  };
  // D83D DE00 decodes as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate must be
  // followed directly by a low one, so D83D D83D DE00 fails although its last two units form a
  // good pair.
  const Case cases[] = {
      {u"", U"", true},
      {u"\u3042\u0041", U"\u3042A", true},
      {std::u16string{0xD83D, 0xDE00}, U"\U0001F600", true},
      {std::u16string{0xDBFF, 0xDFFF}, U"\U0010FFFF", true},
      {std::u16string{0xFFFF, 0x0000}, std::u32string{0xFFFF, 0}, true},
      {std::u16string{0xDE00}, U"", false},
      {std::u16string{0x0041, 0xD83D}, U"", false},
      {std::u16string{0xD83D, 0x0041}, U"", false},
      {std::u16string{0xD83D, 0xD83D, 0xDE00}, U"", false},
  };
  for (auto const& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(U::detail::utf16ToUtf32(c.in, &ok), c.out);
    EXPECT_EQ(ok, c.ok);
  }
}

TEST(Utf32ToUtf16, PairsAndInvalidCodePoints) {
  struct Case {
    std::u32string in;
    std::u16string out;
    bool ok;
  };
  // Code points above U+FFFF have 0x10000 subtracted and the remaining 20 bits split in two.
  // U+10FFFF leaves 0xFFFFF, so both halves are 0x3FF and the pair is DBFF DFFF.
  const Case cases[] = {
      {U"", u"", true},
      {U"\u3042", u"\u3042", true},
      {U"\U0001F600", std::u16string{0xD83D, 0xDE00}, true},
      {U"\U00010000\U0010FFFF", std::u16string{0xD800, 0xDC00, 0xDBFF, 0xDFFF}, true},
      {U"\uFFFF", std::u16string{0xFFFF}, true},
      {std::u32string(1, 0xD800), u"", false},
      {std::u32string(1, 0xDFFF), u"", false},
      {U"a" + std::u32string(1, 0x110000), u"", false},
  };
  for (auto const& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(U::detail::utf32ToUtf16(c.in, &ok), c.out);
    EXPECT_EQ(ok, c.ok);
  }
}

TEST(UnicodeRoundTrip, EveryValidCodePointSurvivesBothEncodings) {
  std::u32string all;
  // Surrogates are left out because a single one would empty both encoded strings. That leaves
  // 0x110000 - 0x800 = 1,112,064 code points.
  for (char32_t c = 0; c <= 0x10FFFF; ++c)
    if (c < 0xD800 || c > 0xDFFF) all.push_back(c);
  bool ok8 = false, ok16 = false, back8 = false, back16 = false;
  std::string utf8 = U::detail::utf32ToUtf8(all, &ok8);
  std::u16string utf16 = U::detail::utf32ToUtf16(all, &ok16);
  EXPECT_TRUE(ok8 && ok16);
  EXPECT_EQ(U::detail::utf8ToUtf32(utf8, &back8), all);
  EXPECT_EQ(U::detail::utf16ToUtf32(utf16, &back16), all);
  EXPECT_TRUE(back8 && back16);
}

TEST(UnicodePlainForms, TimedSilentAndToUtf16ReturnsAtOnceOnEmpty) {
  tinylog::Capture cap;
  // The call counts are kept by name across tests, so they are cleared before counting starts.
  Velra::Metrics::reset();
  EXPECT_EQ(U::toUTF32(bytes({0xC0, 0x80})), U"");
  EXPECT_EQ(U::fromUTF32(U"あ"), "あ");
  EXPECT_EQ(U::toUTF16(U""), "");
  EXPECT_EQ(U::toUTF16(U"あ"), bytes({0xE3, 0x81, 0x82}));
  EXPECT_TRUE(cap.texts().empty());
  EXPECT_EQ(callsOf("toUTF32"), 1u);
  EXPECT_EQ(callsOf("fromUTF32"), 1u);
  // The empty call is counted too, hence 2. The single fromUTF32 count above also shows that
  // toUTF16 does not pass through that timed function, though both give UTF-8.
  EXPECT_EQ(callsOf("toUTF16"), 2u);
}

}  // namespace

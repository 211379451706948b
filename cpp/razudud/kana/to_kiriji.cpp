#include "metrics/metrics.h"
#include "razudud/kana/kana_ranges.h"
#include "razudud/kana/kiriji.h"
#include "razudud/kana/kiriji_tables.h"
#include "razudud/kana/romaji.h"
#include "razudud/kana/text_forms.h"
#include "razudud/kana/untimed.h"
#include "razudud/unicode/utf32_buffer.h"
#include "razudud/kana/vowel_letters.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace KanaProc {

namespace {

// Both scripts' tables of each kind joined once; the unions are the same for
// every run.
struct KirijiUnions {
  KanaTable syllables = mergeKanaTables(katakanaKirijiTable, hiraganaKirijiTable);
  KanaTable vowels = mergeKanaTables(katakanaVowelKirijiTable, hiraganaVowelKirijiTable);
  KanaTable small = mergeKanaTables(katakanaSmallKirijiTable, hiraganaSmallKirijiTable);
  YouonTable youon = mergeYouonTables(katakanaYouonKirijiTable, hiraganaYouonKirijiTable);
};

KirijiUnions const& unions() {
  static const KirijiUnions tables;
  return tables;
}

// Whether the kana after ん reads as a vowel or a y-syllable in romaji (あ,
// え, や, ゃ): then ъ separates it, and it is written by its own table value,
// so ンや of two scripts is нъя as ンヤ is.
bool separatedAfterN(char32_t next) {
  static constexpr std::u32string_view kFirst = U"aeiouy";
  untimed::Ends r = untimed::romajiEnds(next);
  return r.first != 0 && kFirst.find(r.first) != kFirst.npos && vowels::cyrillicOfLatin(r.last);
}

std::u32string const* findSingle(KirijiUnions const& t, char32_t c) {
  std::u32string key(1, c);
  for (KanaTable const* table : {&t.syllables, &t.vowels, &t.small}) {
    auto it = table->find(key);
    if (it != table->end()) return &it->second;
  }
  return nullptr;
}

void appendSingles(std::u32string_view y, std::u32string& out) {
  KirijiUnions const& t = unions();
  for (std::size_t p = 0; p < y.size(); ++p) {
    char32_t c = y[p];
    if (c == U'ん' || c == U'ン') {
      out.push_back(U'н');
      if (p + 1 < y.size() && separatedAfterN(y[p + 1])) {
        out.push_back(U'ъ');
        if (std::u32string const* value = findSingle(t, y[p + 1])) out += *value;
        ++p;
      }
    } else if (std::u32string const* value = findSingle(t, c)) {
      out += *value;
    } else {
      out.push_back(c);
    }
  }
}

void appendYouon(std::u32string_view text, std::u32string& out) {
  YouonTable const& youon = unions().youon;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto it = i > 0 ? youon.find({text[i - 1], text[i]}) : youon.end();
    if (it != youon.end()) {
      out.pop_back();
      out += it->second;
    } else {
      out.push_back(text[i]);
    }
  }
}

// Polivanov lengthens a vowel by the same vowel letter, and о, у, ю, ё by
// у (おう, うう, きゅう, きょう); あう, いう, えう and やや stay two syllables. A long
// vowel joins two morae only: a third vowel starts anew (こうう is ко:у), and
// a ー after a long vowel adds nothing.
void appendChouon(std::u32string_view text, std::u32string& out) {
  static constexpr std::u32string_view kSameDoubles = U"аиоуэ";
  static constexpr std::u32string_view kBeforeU = U"оуюё";
  char32_t prev = 0;
  bool afterLong = false;
  for (char32_t c : text) {
    if (c == U'ー') {
      if (!afterLong) out.push_back(U':');
      afterLong = true;
      continue;  // the long mark leaves the previous character as it was
    }
    bool lengthens = (c == prev && kSameDoubles.find(c) != kSameDoubles.npos) ||
                     (c == U'у' && kBeforeU.find(prev) != kBeforeU.npos);
    if (lengthens && !afterLong) {
      out.push_back(U':');
      afterLong = true;
      prev = 0;
      continue;
    }
    out.push_back(c);
    afterLong = false;
    prev = c;
  }
}

void appendRun(std::u32string_view run, std::u32string& out) {
  thread_local std::u32string a, b;
  UnicodeConvert::freshScratch(b, run.size() * 3);
  UnicodeConvert::freshScratch(a, run.size() * 3);
  appendYouon(run, a);
  b.clear();
  appendSingles(a, b);
  a.clear();
  untimed::appendSokuon(b, a);
  appendChouon(a, out);
}

}  // namespace

namespace untimed {

void appendKiriji(std::u32string_view text, std::u32string& result) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!ranges::kana(text[i])) {
      result.push_back(text[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && ranges::kana(text[end])) ++end;
    appendRun(text.substr(i, end - i), result);
    i = end;
  }
}

}  // namespace untimed

std::u32string toKiriji(std::u32string const& text) {
  VELRA_TIMED();
  std::u32string result;
  result.reserve(text.size() * 2);
  untimed::appendKiriji(text, result);
  return result;
}

void utf8::toKiriji(std::string_view utf8, std::string& out) {
  VELRA_TIMED_AS("toKiriji");
  std::size_t start = out.size();
  thread_local std::u32string kiriji;
  UnicodeConvert::freshScratch(kiriji, utf8.size() * 2);
  untimed::appendKiriji(untimed::decodeScratch(utf8), kiriji);
  UnicodeConvert::detail::appendUtf32AsUtf8(kiriji, out);
  VLOG_DEBUG("Transliterate to kiriji:\n'{}'\n'{}'\n", utf8, std::string_view(out).substr(start));
}

std::string toKiriji(std::string const& utf8) {
  std::string out;
  utf8::toKiriji(utf8, out);
  return out;
}

std::u32string toKiriji(char32_t const* text) {
  VELRA_TIMED();
  std::u32string copy(text);  // a null pointer throws std::logic_error here
  std::u32string result;
  result.reserve(copy.size() * 2);
  untimed::appendKiriji(copy, result);
  return result;
}

std::u32string handleYouonKiriji(std::u32string const& text) {
  std::u32string out;
  out.reserve(text.size() * 2);
  appendYouon(text, out);
  return out;
}

std::u32string addChouonPolivanov(std::u32string const& text) {
  std::u32string out;
  out.reserve(text.size());
  appendChouon(text, out);
  return out;
}

}  // namespace KanaProc

#include <algorithm>
#include <stdexcept>

#include "metrics/metrics.h"
#include "razudud/kana/kana_ranges.h"
#include "razudud/kana/romaji.h"
#include "razudud/kana/romaji_tables.h"
#include "razudud/kana/text_forms.h"
#include "razudud/kana/untimed.h"
#include "razudud/unicode/utf32_buffer.h"
#include "razudud/kana/vowel_letters.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace KanaProc {

namespace {

constexpr char32_t kSmallTsuHiragana = U'っ';
constexpr char32_t kSmallTsuKatakana = U'ッ';
constexpr char32_t kLongMark = U'ー';

// The joined tables of both scripts laid out over the kana block, so that a
// run is converted with array reads. Built once; the unions are the same for
// every run.
class RomajiIndex {
 public:
  enum Kind : std::uint8_t { kNone, kSyllable, kVowel, kSmall };
  struct Single {
    Kind kind = kNone;
    std::u32string text;
  };

  RomajiIndex() {
    fill(mergeKanaTables(katakanaSmallRomajiTable, hiraganaSmallRomajiTable), kSmall);
    fill(mergeKanaTables(katakanaVowelRomajiTable, hiraganaVowelRomajiTable), kVowel);
    fill(mergeKanaTables(katakanaRomajiTable, hiraganaRomajiTable), kSyllable);
    youonTexts_.emplace_back();
    for (auto const& [key, text] : mergeYouonTables(katakanaYouonRomajiTable, hiraganaYouonRomajiTable)) {
      youonTexts_.push_back(text);
      youon_[ranges::kanaIndex(key.first)][ranges::kanaIndex(key.second)] =
          static_cast<std::uint8_t>(youonTexts_.size() - 1);
    }
  }

  // The syllable table comes first, then the vowels, then the small kana.
  Single const& single(char32_t c) const { return singles_[ranges::kanaIndex(c)]; }

  // The romaji of the pair, or null when it is no key.
  std::u32string const* youon(char32_t first, char32_t second) const {
    if (!ranges::kana(first) || !ranges::kana(second)) return nullptr;
    std::uint8_t slot = youon_[ranges::kanaIndex(first)][ranges::kanaIndex(second)];
    return slot ? &youonTexts_[slot] : nullptr;
  }

 private:
  // Filled from the lowest priority up, so a higher table overwrites.
  void fill(KanaTable const& table, Kind kind) {
    for (auto const& [key, text] : table) singles_[ranges::kanaIndex(key[0])] = Single{kind, text};
  }

  Single singles_[ranges::kKanaCount];
  std::uint8_t youon_[ranges::kKanaCount][ranges::kKanaCount] = {};
  std::vector<std::u32string> youonTexts_;
};

RomajiIndex const& romajiIndex() {
  static const RomajiIndex index;
  return index;
}

// Appends to a string through a pointer: the string is grown once to the
// most a stage can write, and cut back to what was written.
class Appender {
 public:
  Appender(std::u32string& s, std::size_t most) : s_(s), start_(s.size()) {
    s_.resize(start_ + most);
    p_ = s_.data() + start_;
  }
  ~Appender() { s_.resize(static_cast<std::size_t>(p_ - s_.data())); }
  Appender(Appender const&) = delete;
  Appender& operator=(Appender const&) = delete;

  void put(char32_t c) { *p_++ = c; }
  void put(std::u32string const& text) {
    for (char32_t c : text) *p_++ = c;
  }
  bool empty() const { return p_ == s_.data() + start_; }
  void pop() { --p_; }
  void replaceLast(char32_t c) { p_[-1] = c; }

 private:
  std::u32string& s_;
  std::size_t start_;
  char32_t* p_;
};

// Most characters one input character can become in a stage: ん before a
// vowel writes three for two, a syllable three for one, a pair four for two.
constexpr std::size_t kMostPerChar = 3;

void appendYouon(std::u32string_view run, RomajiIndex const& index, std::u32string& s) {
  Appender out(s, run.size() * kMostPerChar);
  char32_t prev = 0;
  for (char32_t c : run) {
    std::u32string const* pair = out.empty() ? nullptr : index.youon(prev, c);
    if (pair) {
      out.pop();
      out.put(*pair);
    } else {
      out.put(c);
    }
    prev = c;
  }
}

// A kana whose romaji starts with a vowel or y (や, ゅ, ぁ): after ん it
// needs the apostrophe, or n and the syllable read back as another kana.
bool readsAsVowelOrY(char32_t c, RomajiIndex const& index) {
  if (!ranges::kana(c)) return false;
  std::u32string const& text = index.single(c).text;
  return !text.empty() && std::u32string_view(U"aiueoy").find(text[0]) != std::u32string_view::npos;
}

// Single kana by table, with ん before a vowel or a y-syllable written n'.
void appendSingleKana(std::u32string_view y, RomajiIndex const& index, std::u32string& s) {
  Appender out(s, y.size() * kMostPerChar);
  for (std::size_t p = 0; p < y.size(); ++p) {
    char32_t c = y[p];
    if (!ranges::kana(c)) {
      out.put(c);  // letters and punctuation are keys of no table
      continue;
    }
    if (c == U'ん' || c == U'ン') {
      out.put(U'n');
      char32_t next = p + 1 < y.size() ? y[p + 1] : 0;
      if (char32_t vowel = vowels::latinOfFullVowel(next)) {
        out.put(U'\'');
        out.put(vowel);
        ++p;
      } else if (readsAsVowelOrY(next, index)) {
        out.put(U'\'');  // ンや of two scripts is n'ya, as ンヤ is: never nya
      }
      continue;
    }
    RomajiIndex::Single const& single = index.single(c);
    if (single.kind == RomajiIndex::kNone)
      out.put(c);
    else
      out.put(single.text);
  }
}

// The first letter a small tsu doubles: that of the Hepburn romanisation of
// the character after it, or none.
char32_t sokuonLetter(char32_t next) {
  char32_t first = untimed::romajiEnds(next).first;
  // Before ー or another kana no table holds there is no consonant to
  // double, and a kana mark must not be written into the romaji: ッー is ー.
  if (first == 0 || ranges::punctuation(first) || ranges::kana(first)) return 0;
  return first == U'c' ? U't' : first;
}

bool isSmallTsu(char32_t c) { return c == kSmallTsuHiragana || c == kSmallTsuKatakana; }

void appendSokuonUntimed(std::u32string_view text, std::u32string& s) {
  Appender out(s, text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (!isSmallTsu(c)) {
      out.put(c);
      continue;
    }
    if (i + 1 == text.size()) break;  // a small tsu that ends the text is dropped
    if (char32_t letter = sokuonLetter(text[i + 1])) out.put(letter);
  }
}

// A long vowel joins two morae only: the vowel and the vowel (or ー) that
// lengthens it. A further vowel starts anew, so ごうう is gōu and not gū, and a
// ー after a long vowel adds nothing to it.
void appendChouonHepburn(std::u32string_view text, std::u32string& s) {
  Appender out(s, text.size());
  char32_t p = 0;           // the vowel a next character may lengthen, or 0
  bool afterLong = false;   // the last character written is a long vowel
  for (char32_t c : text) {
    char32_t macronOfP = vowels::macronOf(p);
    bool lengthens = macronOfP && (c == p || c == kLongMark || (p == U'o' && c == U'u'));
    if (lengthens && !out.empty()) {
      out.replaceLast(macronOfP);
      p = 0;
      afterLong = true;
      continue;
    }
    if (c == kLongMark && afterLong) continue;
    out.put(c);
    p = c;
    afterLong = vowels::plainOfMacron(c) != 0;
  }
}

// One run of kana through the four stages, appended to `out`.
void appendRunRomaji(std::u32string_view run, RomajiIndex const& index, std::u32string& y,
                     std::u32string& work, std::u32string& out) {
  work.clear();
  appendYouon(run, index, work);
  y.clear();
  appendSingleKana(work, index, y);
  if (std::any_of(y.begin(), y.end(), isSmallTsu)) {
    work.clear();
    appendSokuonUntimed(y, work);
    appendChouonHepburn(work, out);
  } else {
    appendChouonHepburn(y, out);
  }
}

void checkHepburn(RomanizationType type) {
  if (type != Hepburn) throw std::invalid_argument("Only Hepburn romanization is supported");
}

// The code-point form's site: the UTF-8 and pointer forms record on it too,
// as the code-point form they call.
constinit Velra::Metrics::Site codePointSite{"toRomaji", __FILE__, __LINE__};

}  // namespace

namespace untimed {

Ends romajiEnds(char32_t c) {
  if (!ranges::kana(c)) return {c, c};  // a non-kana romanises to itself
  if (isSmallTsu(c)) return {};
  if (c == U'ん' || c == U'ン') return {U'n', U'n'};
  RomajiIndex::Single const& single = romajiIndex().single(c);
  if (single.kind == RomajiIndex::kNone) return {c, c};
  return {single.text.front(), single.text.back()};
}

void appendRomaji(std::u32string_view text, std::u32string& result) {
  RomajiIndex const& index = romajiIndex();
  thread_local std::u32string y, work;
  UnicodeConvert::freshScratch(y, text.size() * kMostPerChar);
  UnicodeConvert::freshScratch(work, text.size() * kMostPerChar);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    if (!ranges::kana(text[i])) {
      while (end < text.size() && !ranges::kana(text[end])) ++end;
      result.append(text.substr(i, end - i));
    } else {
      while (end < text.size() && ranges::kana(text[end])) ++end;
      appendRunRomaji(text.substr(i, end - i), index, y, work, result);
    }
    i = end;
  }
}

void appendSokuon(std::u32string_view text, std::u32string& out) { appendSokuonUntimed(text, out); }

}  // namespace untimed

std::u32string toRomaji(std::u32string const& text, RomanizationType type) {
  Velra::Metrics::ScopedTimer timer(codePointSite);
  checkHepburn(type);
  std::u32string result;
  result.reserve(text.size());
  untimed::appendRomaji(text, result);
  return result;
}

void utf8::toRomaji(std::string_view utf8, RomanizationType type, std::string& out) {
  VELRA_TIMER_AS(timer, "toRomaji");
  std::size_t start = out.size();
  {
    std::u32string_view text = untimed::decodeScratch(utf8);
    // The code-point form on its site, from this form's start: the gap is
    // the decoding above, and the encoding is done inside it.
    Velra::Metrics::ScopedTimer codePoints(codePointSite, Velra::Metrics::fromParentStart);
    checkHepburn(type);
    thread_local std::u32string romaji;
    UnicodeConvert::freshScratch(romaji, utf8.size() * kMostPerChar);
    untimed::appendRomaji(text, romaji);
    UnicodeConvert::detail::appendUtf32AsUtf8(romaji, out);
  }
  if (tinylog::is_enabled(tinylog::debug))
    VLOG_DEBUG("Transliterate to romaji:\n'{}'\n'{}'\n", utf8, std::string_view(out).substr(start));
  else
    timer.endWithLastChild();  // nothing was done since the code-point form ended
}

std::string toRomaji(std::string const& utf8, RomanizationType type) {
  std::string out;
  utf8::toRomaji(utf8, type, out);
  return out;
}

std::u32string toRomaji(char32_t const* text, RomanizationType type) {
  VELRA_TIMED();
  std::u32string copy(text);  // a null pointer throws std::logic_error here
  Velra::Metrics::ScopedTimer codePoints(codePointSite, Velra::Metrics::fromParentStart);
  checkHepburn(type);
  std::u32string result;
  result.reserve(copy.size());
  untimed::appendRomaji(copy, result);
  return result;
}

std::u32string handleYouonRomaji(std::u32string const& text) {
  std::u32string out;
  out.reserve(text.size());
  appendYouon(text, romajiIndex(), out);
  return out;
}

std::u32string addSokuonToRomajiKiriji(std::u32string_view text) {
  VELRA_TIMED();
  std::u32string out;
  out.reserve(text.size());
  appendSokuonUntimed(text, out);
  return out;
}

std::u32string addChouonHepburn(std::u32string const& text) {
  std::u32string out;
  out.reserve(text.size());
  appendChouonHepburn(text, out);
  return out;
}

bool isEndsWithA(char32_t c) {
  VELRA_TIMED();
  return untimed::endsWith(c, U'a');
}

bool isEndsWithI(char32_t c) {
  VELRA_TIMED();
  return untimed::endsWith(c, U'i');
}

bool isEndsWithU(char32_t c) {
  VELRA_TIMED();
  return untimed::endsWith(c, U'u');
}

bool isEndsWithE(char32_t c) {
  VELRA_TIMED();
  return untimed::endsWith(c, U'e');
}

bool isEndsWithO(char32_t c) {
  VELRA_TIMED();
  return untimed::endsWith(c, U'o');
}

}  // namespace KanaProc

#include "tokenizer/max_match_tokenizer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "razudud/kana/kana_classes.h"
#include "razudud/lexicon_particles.h"
#include "razudud/unicode/unicode_convert.h"

namespace Tokenizer {

namespace {

constexpr char32_t kWhiteSpace[] = {U'\t', U'\n', U'\r', U' ', U'\u3000'};

bool isWhiteSpace(char32_t c) { return std::find(std::begin(kWhiteSpace), std::end(kWhiteSpace), c) != std::end(kWhiteSpace); }

bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// This engine's classes, tested in order; the first that holds decides.
struct ClassTest {
  bool (*holds)(char32_t);
  int charClass;
};
constexpr ClassTest kClassTests[] = {
    {isAsciiDigit, kDigit},
    {KanaProc::isJKanji, kKanji},
    {KanaProc::isJHiragana, kHiragana},
    {KanaProc::isJKatakana, kKatakana},
    {KanaProc::isLatin, kLatin},
    {KanaProc::isJPunctuation, kPunctuation},
    {KanaProc::isLatinPunctuation, kPunctuation},
};

int classOf(char32_t c) {
  for (const ClassTest& test : kClassTests)
    if (test.holds(c)) return test.charClass;
  return kOther;
}

bool isJapaneseClass(int charClass) { return charClass <= kKatakana; }

// Code points that belong to the syllable before them, so that no token
// starts with one: small kana, the long mark and the voicing marks. ヵ and ヶ
// stand for 箇 and start words (ヶ月).
constexpr std::u32string_view kJoinsPrevious = U"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮー\u3099\u309A\u309B\u309C";

bool joinsPrevious(char32_t c) { return kJoinsPrevious.find(c) != std::u32string_view::npos; }

// A token before its text is encoded: a span of the decoded input. Segments
// of the re-check carry the morpheme's surface as their text.
struct Span {
  std::size_t start = 0, end = 0;
  bool known = false;
  std::optional<std::uint32_t> id;
  std::optional<std::string> text;
};

constexpr std::int64_t kNoPath = (std::int64_t{1} << 61) - 1;
constexpr std::int64_t kUnmatchedCost = 100000;

class Segmenter {
 public:
  Segmenter(const ITokenizerDict& dict, const Options& options, const Grammar::IUniDicSource* source,
            const std::u32string& text)
      : dict(dict), options(options), source(source), text(text) {}

  std::vector<Span> run() {
    std::vector<Span> spans;
    std::size_t p = 0;
    while (p < text.size()) {
      if (isWhiteSpace(text[p])) {
        ++p;
        continue;
      }
      const int runClass = classOf(text[p]);
      std::size_t end = p + 1;
      while (end < text.size() && !isWhiteSpace(text[end]) && sameRun(runClass, classOf(text[end]))) ++end;
      if (isJapaneseClass(runClass))
        segmentRun(p, end, spans);
      else
        spans.push_back({p, end, false, std::nullopt, std::nullopt});
      p = end;
    }
    if (options.morph_recheck && source) recheck(spans);
    return spans;
  }

  int classAt(std::size_t p) const { return classOf(text[p]); }

 private:
  static bool sameRun(int runClass, int next) {
    return isJapaneseClass(runClass) ? isJapaneseClass(next) : next == runClass;
  }

  std::u32string_view view(std::size_t start, std::size_t end) const {
    return std::u32string_view(text).substr(start, end - start);
  }

  bool contains(std::size_t start, std::size_t end) const { return dict.contains(view(start, end)); }

  Span known(std::size_t start, std::size_t end) const {
    Span span{start, end, true, std::nullopt, std::nullopt};
    if (!dict.keepsDefaultLookupId()) span.id = dict.lookupId(view(start, end));
    return span;
  }

  static Span unmatched(std::size_t start, std::size_t end) { return {start, end, false, std::nullopt, std::nullopt}; }

  // A token may start or end at p inside the run [a, b) unless the code
  // point at p belongs to the one before it.
  bool edgeAt(std::size_t p, std::size_t a, std::size_t b) const { return p == a || p == b || !joinsPrevious(text[p]); }

  // The end of the syllable that starts at p, and the start of the one that
  // ends at e: what a pass leaves unmatched when no word fits.
  std::size_t syllableEnd(std::size_t p, std::size_t b) const {
    do ++p;
    while (p < b && joinsPrevious(text[p]));
    return p;
  }
  std::size_t syllableStart(std::size_t e, std::size_t a) const {
    do --e;
    while (e > a && joinsPrevious(text[e]));
    return e;
  }

  // A match longer than one code point that ends in a particle is cut
  // before it when the rest is a word.
  std::size_t splitParticle(std::size_t p, std::size_t n) const {
    if (!options.split_trailing_particle || n < 2) return n;
    if (!trailingParticles().count(text[p + n - 1])) return n;
    return contains(p, p + n - 1) ? n - 1 : n;
  }

  std::vector<Span> forward(std::size_t a, std::size_t b) const {
    std::vector<Span> spans;
    std::size_t p = a;
    while (p < b) {
      std::size_t n = std::min(options.max_match_length, b - p);
      while (n > 0 && !(edgeAt(p + n, a, b) && contains(p, p + n))) --n;
      if (n == 0) {
        const std::size_t end = syllableEnd(p, b);
        spans.push_back(unmatched(p, end));
        p = end;
        continue;
      }
      n = splitParticle(p, n);
      spans.push_back(known(p, p + n));
      p += n;
    }
    return spans;
  }

  std::vector<Span> backward(std::size_t a, std::size_t b) const {
    std::vector<Span> spans;
    std::size_t e = b;
    while (e > a) {
      std::size_t n = std::min(options.max_match_length, e - a);
      while (n > 0 && !(edgeAt(e - n, a, b) && contains(e - n, e))) --n;
      if (n == 0) {
        const std::size_t start = syllableStart(e, a);
        spans.push_back(unmatched(start, e));
        e = start;
        continue;
      }
      spans.push_back(known(e - n, e));
      e -= n;
    }
    std::reverse(spans.begin(), spans.end());
    return spans;
  }

  std::uint64_t frequencySum(const std::vector<Span>& spans) const {
    std::uint64_t sum = 0;
    for (const Span& span : spans) {
      if (!span.known) continue;
      if (dict.keepsDefaultFrequency()) break;
      sum += dict.frequency(view(span.start, span.end));
    }
    return sum;
  }

  static std::size_t unmatchedCount(const std::vector<Span>& spans) {
    return static_cast<std::size_t>(std::count_if(spans.begin(), spans.end(), [](const Span& s) { return !s.known; }));
  }

  // Fewer unmatched tokens first: no frequency makes up for text that no
  // word covers.
  bool backwardWins(const std::vector<Span>& f, const std::vector<Span>& b) const {
    const std::size_t forwardUnmatched = unmatchedCount(f), backwardUnmatched = unmatchedCount(b);
    if (forwardUnmatched != backwardUnmatched) return backwardUnmatched < forwardUnmatched;
    if (options.prefer_frequency) {
      const std::uint64_t forwardSum = frequencySum(f), backwardSum = frequencySum(b);
      if (forwardSum != backwardSum) return backwardSum > forwardSum;
    }
    return b.size() < f.size();
  }

  void segmentRun(std::size_t a, std::size_t b, std::vector<Span>& out) const {
    std::vector<Span> f = forward(a, b);
    if (options.backward_pass || options.prefer_frequency) {
      std::vector<Span> bw = backward(a, b);
      if (backwardWins(f, bw)) f = std::move(bw);
    }
    out.insert(out.end(), std::make_move_iterator(f.begin()), std::make_move_iterator(f.end()));
  }

  bool qualifies(const Span& span) const {
    if (!span.known || span.end - span.start < 2) return false;
    for (std::size_t i = span.start; i < span.end; ++i)
      if (!KanaProc::isJHiragana(text[i])) return false;
    return true;
  }

  // The cheapest segmentation of one token by UniDic morphemes, each
  // uncovered syllable a segment of its own; no segment starts with a code
  // point that belongs to the one before it.
  std::vector<Span> cheapestSegments(const Span& token) const;

  // The token stays unless UniDic splits it into known morphemes only: a
  // dictionary word is never traded for unmatched pieces.
  void recheck(std::vector<Span>& spans) const {
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (!qualifies(spans[i])) continue;
      std::vector<Span> segments = cheapestSegments(spans[i]);
      if (segments.size() < 2 || unmatchedCount(segments) > 0) continue;
      const std::size_t count = segments.size();
      spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(i));
      spans.insert(spans.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(segments.begin()),
                   std::make_move_iterator(segments.end()));
      i += count - 1;
    }
  }

  const ITokenizerDict& dict;
  const Options& options;
  const Grammar::IUniDicSource* source;
  const std::u32string& text;
};

std::vector<Span> Segmenter::cheapestSegments(const Span& token) const {
  const std::size_t n = token.end - token.start;
  struct Best {
    std::int64_t cost = kNoPath;
    std::int32_t segments = 0;
    std::size_t back = 0;
    std::string text;
    bool unmatched = false;
  };
  std::vector<Best> best(n + 1);
  best[0].cost = 0;
  auto offer = [&](std::size_t p, std::size_t e, std::int64_t cost, std::string&& segment, bool unmatched) {
    const std::int32_t segments = best[p].segments + 1;
    if (cost < best[e].cost || (cost == best[e].cost && segments < best[e].segments))
      best[e] = {cost, segments, p, std::move(segment), unmatched};
  };
  const std::size_t a = token.start, b = token.end;
  for (std::size_t p = 0; p < n; ++p) {
    if (best[p].cost >= kNoPath) continue;
    const std::u32string rest(view(a + p, std::min(b, a + p + Grammar::kPrefixCodePoints)));
    for (Grammar::UniDicMorpheme& m : source->commonPrefixMorphemes(UnicodeConvert::detail::utf32ToUtf8(rest))) {
      const std::size_t length = UnicodeConvert::detail::utf8ToUtf32(m.surface).size();
      if (length == 0 || p + length > n || !edgeAt(a + p + length, a, b)) continue;
      offer(p, p + length, best[p].cost + static_cast<std::int64_t>(m.cost), std::move(m.surface), false);
    }
    const std::size_t e = syllableEnd(a + p, b) - a;
    offer(p, e, best[p].cost + kUnmatchedCost, UnicodeConvert::detail::utf32ToUtf8(std::u32string(view(a + p, a + e))),
          true);
  }
  std::vector<Span> segments;
  for (std::size_t e = n; e > 0; e = best[e].back)
    segments.push_back({token.start + best[e].back, token.start + e, !best[e].unmatched, std::nullopt,
                      std::move(best[e].text)});
  std::reverse(segments.begin(), segments.end());
  return segments;
}

}  // namespace

MaxMatchTokenizer::MaxMatchTokenizer(const ITokenizerDict& dict, Options options)
    : MaxMatchTokenizer(dict, options, nullptr) {}

MaxMatchTokenizer::MaxMatchTokenizer(const ITokenizerDict& dict, Options options,
                                     const Grammar::IUniDicSource* source)
    : dict(dict), options(options), source(source) {}

std::vector<Token> MaxMatchTokenizer::tokenize(std::string_view text) const {
  const std::u32string decoded = UnicodeConvert::detail::utf8ToUtf32(text);
  if (decoded.empty()) return {};
  Segmenter segmenter(dict, options, source, decoded);
  std::vector<Span> spans = segmenter.run();
  std::vector<Token> tokens;
  tokens.reserve(spans.size());
  for (Span& span : spans) {
    Token token;
    token.text = span.text ? std::move(*span.text)
                           : UnicodeConvert::detail::utf32ToUtf8(decoded.substr(span.start, span.end - span.start));
    token.start = span.start;
    token.end = span.end;
    token.dict_id = span.id;
    token.known = span.known;
    token.char_class = span.text ? kHiragana : segmenter.classAt(span.start);
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::vector<std::string> MaxMatchTokenizer::words(std::string_view text) const {
  std::vector<std::string> words;
  for (Token& token : tokenize(text)) words.push_back(std::move(token.text));
  return words;
}

}  // namespace Tokenizer

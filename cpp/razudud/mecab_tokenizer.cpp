#include "tokenizer/mecab_tokenizer.h"

#include <mecab.h>

#include <algorithm>
#include <deque>
#include <cstring>
#include <optional>

#include "razudud/lexicon_particles.h"
#include "razudud/mecab_models.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace Tokenizer {

namespace {

// This engine's classes by the first code point, ranges tested in order.
struct ClassRange {
  char32_t first, last;
  int charClass;
};
constexpr ClassRange kClassRanges[] = {
    {0x4E00, 0x9FFF, kKanji},       {0x3400, 0x4DBF, kKanji},       {0x3005, 0x3005, kKanji},
    {0x3040, 0x309F, kHiragana},    {0x30A0, 0x30FF, kKatakana},    {0x31F0, 0x31FF, kKatakana},
    {0xFF70, 0xFF70, kKatakana},    {U'A', U'Z', kLatin},           {U'a', U'z', kLatin},
    {0xFF21, 0xFF3A, kLatin},       {0xFF41, 0xFF5A, kLatin},       {U'0', U'9', kDigit},
    {0xFF10, 0xFF19, kDigit},       {0x3000, 0x303F, kPunctuation}, {0x0000, 0x007F, kPunctuation},
    {0xFF00, 0xFF0F, kPunctuation},
};

int classOf(std::u32string_view text) {
  if (text.empty()) return kOther;
  for (const ClassRange& range : kClassRanges)
    if (text[0] >= range.first && text[0] <= range.last) return range.charClass;
  return kOther;
}

// Code points that let a span merge: kanji and katakana.
constexpr ClassRange kMergeScripts[] = {
    {0x4E00, 0x9FFF, kKanji},    {0x3400, 0x4DBF, kKanji},    {0x3005, 0x3005, kKanji},
    {0x30A0, 0x30FF, kKatakana}, {0x31F0, 0x31FF, kKatakana}, {0xFF70, 0xFF70, kKatakana},
};

bool holdsMergeScript(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) {
    return std::any_of(std::begin(kMergeScripts), std::end(kMergeScripts),
                       [c](const ClassRange& r) { return c >= r.first && c <= r.last; });
  });
}

// Bytes a UTF-8 lead byte starts.
std::size_t leadWidth(unsigned char byte) {
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  if (byte >= 0xC0) return 2;
  return 1;
}

// Advances over `length` bytes from `at`, never past `size`; returns the
// number of code points counted by lead bytes.
std::size_t countCodePoints(std::string_view text, std::size_t& at, std::size_t length) {
  const std::size_t stop = std::min(text.size(), at + length);
  std::size_t count = 0;
  while (at < stop) {
    at = std::min(stop, at + leadWidth(static_cast<unsigned char>(text[at])));
    ++count;
  }
  return count;
}

// Text with nothing but the tokenizers' white space gives no tokens, though
// MeCab makes a morpheme of the ideographic space.
bool onlyWhiteSpace(std::string_view text) {
  static constexpr std::string_view kWhiteSpace[] = {"\t", "\n", "\r", " ", "\u3000"};
  while (!text.empty()) {
    auto space = std::find_if(std::begin(kWhiteSpace), std::end(kWhiteSpace),
                              [&](std::string_view s) { return text.substr(0, s.size()) == s; });
    if (space == std::end(kWhiteSpace)) return false;
    text.remove_prefix(space->size());
  }
  return true;
}

// The feature up to its first comma, without measuring the whole string
// (UniDic's run to some 150 bytes). A view into the node, valid until the
// tagger parses again.
std::string_view firstField(const char* feature) {
  if (!feature) return {};
  const char* comma = std::strchr(feature, ',');
  return comma ? std::string_view(feature, static_cast<std::size_t>(comma - feature)) : std::string_view(feature);
}

// The classes of the inflected parts of speech (UniDic POS1).
struct InflectedPos {
  std::string_view pos;
  WordClass wordClass;
};
constexpr InflectedPos kInflectedPos[] = {
    {"動詞", WordClass::Verb}, {"形容詞", WordClass::Adjective}, {"助動詞", WordClass::Auxiliary}};

// UniDic's feature fields of the lemma's reading, the lemma and the base
// form as written.
constexpr std::size_t kLemmaReadingField = 6;
constexpr std::size_t kLemmaField = 7;
constexpr std::size_t kWrittenBaseField = 10;

// The field of the feature at that index, up to its comma; none when a
// field before it is quoted (only symbols' fields are) or it is missing.
std::optional<std::string_view> featureField(const char* feature, std::size_t index) {
  std::string_view rest(feature);
  for (std::size_t i = 0; i < index; ++i) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(comma + 1);
  }
  if (rest.starts_with('"')) return std::nullopt;
  return rest.substr(0, rest.find(','));
}

// How MeCab read the node, when it is an inflected word or an auxiliary.
std::optional<LemmaReading> lemmaReadingOf(std::string_view pos, const char* feature) {
  if (!feature) return std::nullopt;
  const auto inflected = std::find_if(std::begin(kInflectedPos), std::end(kInflectedPos),
                                      [&](const InflectedPos& p) { return p.pos == pos; });
  if (inflected == std::end(kInflectedPos)) return std::nullopt;
  const auto reading = featureField(feature, kLemmaReadingField);
  auto lemma = featureField(feature, kLemmaField);
  if (!reading || !lemma || lemma->empty()) return std::nullopt;
  // UniDic tells homographs apart after a hyphen: 引く-他動詞, なり-断定.
  if (const std::size_t hyphen = lemma->find('-'); hyphen != std::string_view::npos && hyphen > 0)
    lemma = lemma->substr(0, hyphen);
  const auto written = featureField(feature, kWrittenBaseField);
  return LemmaReading{*lemma, written.value_or(std::string_view()), *reading, inflected->wordClass};
}

// Each token's code points once, in one buffer; a span of tokens is a view.
struct TokenText {
  std::u32string all;
  std::vector<std::size_t> begins;  // one per token, then the end
  std::u32string_view span(std::size_t h, std::size_t o) const {
    return std::u32string_view(all).substr(begins[h], begins[o + 1] - begins[h]);
  }
};

struct Tokens;

}  // namespace

class MeCabTokenizer::Impl {
 public:
  Impl(Options options, const ITokenizerDict* dict) : options(std::move(options)), dict(dict) {
    std::string reason;
    model = mecabModel(this->options.dicdir, reason);
    if (model) tagger = model->newTagger();
    if (tagger) return;
    error = "MeCab tagger creation failed: " + (reason.empty() ? std::string("unknown") : reason) +
            " (dicdir: " + this->options.dicdir + ")";
    VLOG_INFO("MeCabTokenizer: {}\n", error);
  }
  ~Impl() {
    if (tagger) mecab_destroy(tagger);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Without ids the tokens are those of tokenize with dict_id left empty,
  // all that words needs.
  std::vector<Token> tokenize(std::string_view text, bool withIds = true) const;
  void addNode(std::string_view text, const mecab_node_t* node, Tokens& built) const;
  void mergeCompounds(std::vector<Token>& tokens, const std::vector<std::string_view>& features,
                      const TokenText& decoded, std::vector<std::optional<LemmaReading>>& lemmas) const;
  void assignIds(std::vector<Token>& tokens, const std::vector<std::optional<LemmaReading>>& lemmas) const;

  Options options;
  const ITokenizerDict* dict;
  std::shared_ptr<MecabModel> model;  // shared with the other tokenizers of its folder
  mecab_t* tagger = nullptr;
  std::string error;

 private:
};

namespace {

// What tokenize builds over the whole text, piece after piece.
struct Tokens {
  std::vector<Token> tokens;
  std::vector<std::string_view> features;
  // Per token, how MeCab read it when it inflects; a merged token has none.
  std::vector<std::optional<LemmaReading>> lemmas;
  TokenText decoded;
  std::size_t at = 0;     // bytes of the text behind the last token
  std::size_t count = 0;  // code points of the text behind the last token
  // With more than one piece a node's feature is gone when the next piece
  // is parsed: the features are kept here (a deque does not move them).
  bool copyFeatures = false;
  std::deque<std::string> keptFeatures;
};

// Past this size a text is parsed in pieces of at most kPieceBytes: MeCab
// gives up on a text of a few MB. A piece ends after a line break, else
// after a sentence's end, else at a character's start.
constexpr std::size_t kWholeParseBytes = 256 * 1024;
constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr std::string_view kSentenceEnds[] = {"\u3002", "\uFF01", "\uFF1F", ". ", "! ", "? "};

std::size_t pieceEnd(std::string_view text, std::size_t from) {
  if (text.size() - from <= kPieceBytes) return text.size();
  const std::string_view window = text.substr(from, kPieceBytes);
  if (const std::size_t line = window.rfind('\n'); line != std::string_view::npos) return from + line + 1;
  std::size_t best = std::string_view::npos;
  for (std::string_view end : kSentenceEnds) {
    const std::size_t at = window.rfind(end);
    if (at != std::string_view::npos && (best == std::string_view::npos || at + end.size() > best))
      best = at + end.size();
  }
  if (best != std::string_view::npos) return from + best;
  std::size_t cut = from + kPieceBytes;
  while (cut > from && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut > from ? cut : from + kPieceBytes;
}

}  // namespace

std::vector<Token> MeCabTokenizer::Impl::tokenize(std::string_view text, bool withIds) const {
  if (!tagger || onlyWhiteSpace(text)) return {};
  // MeCab cuts characters of ill-formed text apart: such text gives nothing.
  if (UnicodeConvert::detail::utf8ToUtf32(text).empty()) return {};
  Tokens built;
  const bool whole = text.size() <= kWholeParseBytes;
  built.copyFeatures = !whole;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t to = whole ? text.size() : pieceEnd(text, from);
    const std::string_view piece = text.substr(from, to - from);
    from = to;
    if (!whole && onlyWhiteSpace(piece)) continue;
    const mecab_node_t* node = mecab_sparse_tonode2(tagger, piece.data(), piece.size());
    if (!node) {
      VLOG_DEBUG("MeCabTokenizer: parse failed\n");
      return {};
    }
    for (; node; node = node->next) {
      if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
      addNode(text, node, built);
    }
  }
  built.decoded.begins.push_back(built.decoded.all.size());
  if (!dict) return std::move(built.tokens);
  if (options.merge_compounds) mergeCompounds(built.tokens, built.features, built.decoded, built.lemmas);
  if (withIds) assignIds(built.tokens, built.lemmas);
  return std::move(built.tokens);
}

// The node's token, after a gap token for what MeCab skipped before it.
void MeCabTokenizer::Impl::addNode(std::string_view text, const mecab_node_t* node, Tokens& built) const {
  const std::size_t offset = std::min<std::size_t>(static_cast<std::size_t>(node->surface - text.data()), text.size());
  TokenText& decoded = built.decoded;
  if (built.at < offset) {
    Token gap;
    gap.text = std::string(text.substr(built.at, offset - built.at));
    gap.start = built.count;
    built.count += countCodePoints(text, built.at, offset - built.at);
    gap.end = built.count;
    gap.char_class = kPunctuation;
    decoded.begins.push_back(decoded.all.size());
    decoded.all += UnicodeConvert::detail::utf8ToUtf32(gap.text);
    built.tokens.push_back(std::move(gap));
    built.features.emplace_back();
    built.lemmas.emplace_back();
  }
  Token token;
  token.text = std::string(text.substr(offset, node->length));
  token.start = built.count;
  built.at = offset;
  built.count += countCodePoints(text, built.at, node->length);
  token.end = built.count;
  const std::size_t begin = decoded.all.size();
  decoded.begins.push_back(begin);
  decoded.all += UnicodeConvert::detail::utf8ToUtf32(token.text);
  const std::u32string_view own = std::u32string_view(decoded.all).substr(begin);
  token.char_class = classOf(own);
  if (dict) token.known = dict->contains(own);
  // The part of speech and the lemma's fields point into the feature: keep
  // it whole when the next piece's parse would take it away.
  const char* whole = node->feature;
  if (built.copyFeatures && whole) whole = built.keptFeatures.emplace_back(whole).c_str();
  const std::string_view feature = firstField(whole);
  built.lemmas.push_back(token.known ? lemmaReadingOf(feature, whole) : std::nullopt);
  built.tokens.push_back(std::move(token));
  built.features.push_back(feature);
}

// Ids come last, once per distinct known surface or reading: tokens that a
// compound swallows need none, and a sentence repeats its words. An
// inflected token takes its lemma's entry.
void MeCabTokenizer::Impl::assignIds(std::vector<Token>& tokens,
                                     const std::vector<std::optional<LemmaReading>>& lemmas) const {
  struct Seen {
    std::string_view text;
    std::optional<LemmaReading> lemma;
    std::optional<std::uint32_t> id;
  };
  auto same = [](const std::optional<LemmaReading>& a, const std::optional<LemmaReading>& b) {
    if (!a || !b) return !a && !b;
    return a->lemma == b->lemma && a->written == b->written && a->reading == b->reading &&
           a->wordClass == b->wordClass;
  };
  std::vector<Seen> seen;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Token& token = tokens[i];
    if (!token.known) continue;
    if (dict->keepsDefaultLookupId()) return;
    const std::optional<LemmaReading>& lemma = lemmas[i];
    auto hit = std::find_if(seen.begin(), seen.end(),
                            [&](const Seen& s) { return s.text == token.text && same(s.lemma, lemma); });
    if (hit != seen.end()) {
      token.dict_id = hit->id;
      continue;
    }
    const std::u32string text = UnicodeConvert::detail::utf8ToUtf32(token.text);
    token.dict_id = lemma ? dict->lookupLemmaId(text, *lemma) : dict->lookupId(text);
    seen.push_back({token.text, lemma, token.dict_id});
  }
}

void MeCabTokenizer::Impl::mergeCompounds(std::vector<Token>& tokens,
                                          const std::vector<std::string_view>& features,
                                          const TokenText& decoded,
                                          std::vector<std::optional<LemmaReading>>& lemmas) const {
  // Per token, once: whether its part of speech refuses to end a compound,
  // and whether it holds a code point that lets a span merge.
  const std::vector<std::string>& refused = mergeRefusedPos();
  std::vector<char> refusesEnd(tokens.size()), mergeScript(tokens.size());
  for (std::size_t o = 0; o < tokens.size(); ++o) {
    refusesEnd[o] = o < features.size() && std::find(refused.begin(), refused.end(), features[o]) != refused.end();
    mergeScript[o] = holdsMergeScript(decoded.span(o, o));
  }
  std::vector<Token> merged;
  std::vector<std::optional<LemmaReading>> mergedLemmas;
  merged.reserve(tokens.size());
  mergedLemmas.reserve(tokens.size());
  std::size_t h = 0;
  while (h < tokens.size()) {
    std::size_t best = h;
    const std::size_t limit = std::min(h + options.max_compound_tokens, tokens.size());
    bool script = mergeScript[h];
    for (std::size_t o = h + 1; o < limit; ++o) {
      script = script || mergeScript[o];
      if (refusesEnd[o]) continue;  // the span may still grow past the particle
      if (script && dict->contains(decoded.span(h, o))) best = o;
    }
    if (best == h) {
      merged.push_back(std::move(tokens[h]));
      mergedLemmas.push_back(lemmas[h]);
      ++h;
      continue;
    }
    Token joined;
    for (std::size_t i = h; i <= best; ++i) joined.text += tokens[i].text;
    joined.start = tokens[h].start;
    joined.end = tokens[best].end;
    joined.known = true;
    joined.char_class = tokens[h].char_class;
    merged.push_back(std::move(joined));
    mergedLemmas.emplace_back();
    h = best + 1;
  }
  tokens = std::move(merged);
  lemmas = std::move(mergedLemmas);
}

MeCabTokenizer::MeCabTokenizer(Options options, const ITokenizerDict* dict)
    : impl(std::make_unique<Impl>(std::move(options), dict)) {}
MeCabTokenizer::~MeCabTokenizer() = default;
MeCabTokenizer::MeCabTokenizer(MeCabTokenizer&&) noexcept = default;
MeCabTokenizer& MeCabTokenizer::operator=(MeCabTokenizer&&) noexcept = default;

// A moved-from tokenizer has no Impl: it is not ok() and tokenizes nothing.
bool MeCabTokenizer::ok() const { return impl && impl->tagger != nullptr; }
const std::string& MeCabTokenizer::error() const {
  static const std::string none;
  return impl ? impl->error : none;
}

std::vector<Token> MeCabTokenizer::tokenize(std::string_view text) const {
  return impl ? impl->tokenize(text) : std::vector<Token>{};
}

std::vector<std::string> MeCabTokenizer::words(std::string_view text) const {
  std::vector<std::string> words;
  if (!impl) return words;
  for (Token& token : impl->tokenize(text, false)) words.push_back(std::move(token.text));
  return words;
}

}  // namespace Tokenizer

#include "grammar/lemmatizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "razudud/unicode/unicode_convert.h"

namespace Grammar {

namespace {

// Parts of speech whose entries keep an empty lemma as it is.
constexpr std::array<std::string_view, 4> kKeepEmptyLemma = {"動詞", "形容詞", "形状詞", "助動詞"};

constexpr std::int64_t kNoPath = (std::int64_t{1} << 61) - 1;
constexpr std::int64_t kUnmatchedCost = 100000;

LemmaResult notFound(std::string_view word) {
  LemmaResult result;
  result.surface = std::string(word);
  result.lemma = std::string(word);
  return result;
}

}  // namespace

Lemmatizer::Lemmatizer(const IUniDicSource& source, Fallback fallback, Reader reader)
    : source(source), fallback(std::move(fallback)), reader(std::move(reader)) {}

LemmaResult Lemmatizer::lemmatize(std::string_view word) const {
  if (word.empty()) return {};
  // A row whose surface is the whole word is only the cheapest of its
  // surface: した is a surface of 下 and 舌 alone, while the costs of the
  // whole dictionary, connections included, read し|た, a form of する.
  if (reader)
    if (std::optional<LemmaResult> read = reader(word)) return *std::move(read);
  return byRows(word);
}

LemmaResult Lemmatizer::byRows(std::string_view word) const {
  if (auto entry = source.lookupFirst(word)) {
    LemmaResult result;
    result.lemma = entry->lemma.empty() ? entry->surface : std::move(entry->lemma);
    result.surface = std::move(entry->surface);
    result.reading = std::move(entry->lemma_reading);
    result.pos = std::move(entry->POS1);
    result.conj_type = std::move(entry->conjugation_type);
    result.conj_form = std::move(entry->conjugation_form);
    result.found = true;
    const bool keepsEmpty =
        std::find(kKeepEmptyLemma.begin(), kKeepEmptyLemma.end(), result.pos) != kKeepEmptyLemma.end();
    if (result.lemma.empty() && !keepsEmpty) result.lemma = std::string(word);
    return result;
  }
  if (fallback) {
    std::string lemma = fallback(word);
    if (!lemma.empty()) {
      LemmaResult result;
      result.surface = std::string(word);
      result.lemma = std::move(lemma);
      result.found = true;
      result.via_fallback = true;
      return result;
    }
  }
  return notFound(word);
}

std::vector<LemmaResult> Lemmatizer::analyze(std::string_view text) const {
  const std::u32string codePoints = UnicodeConvert::detail::utf8ToUtf32(text);
  const std::size_t n = codePoints.size();
  if (n == 0) return {};
  std::vector<std::int64_t> cost(n + 1, kNoPath);
  std::vector<std::int32_t> segments(n + 1, 0);
  std::vector<std::uint64_t> back(n + 1, 0);
  std::vector<UniDicMorpheme> best(n + 1);
  std::vector<bool> unmatched(n + 1, false);
  cost[0] = 0;
  // Takes the path through p to e when it is cheaper, or as cheap with
  // fewer segments; the first found keeps a tie.
  auto better = [&](std::size_t p, std::size_t e, std::int64_t c) {
    return c < cost[e] || (c == cost[e] && segments[p] + 1 < segments[e]);
  };
  // The source reads no more than kPrefixCodePoints of the rest: passing
  // the whole rest would make each position cost the length of the text.
  for (std::size_t p = 0; p < n && cost[p] <= kNoPath - 1; ++p) {
    const std::string head = UnicodeConvert::detail::utf32ToUtf8(codePoints.substr(p, kPrefixCodePoints));
    for (UniDicMorpheme& m : source.commonPrefixMorphemes(head)) {
      const std::size_t length = UnicodeConvert::detail::utf8ToUtf32(m.surface).size();
      if (length == 0 || p + length > n) continue;
      const std::size_t e = p + length;
      const std::int64_t c = cost[p] + static_cast<std::int64_t>(m.cost);
      if (!better(p, e, c)) continue;
      cost[e] = c;
      segments[e] = segments[p] + 1;
      back[e] = p;
      best[e] = std::move(m);
      unmatched[e] = false;
    }
    const std::size_t e = p + 1;
    const std::int64_t c = cost[p] + kUnmatchedCost;
    if (better(p, e, c)) {
      cost[e] = c;
      segments[e] = segments[p] + 1;
      back[e] = p;
      best[e] = UniDicMorpheme{};
      unmatched[e] = true;
    }
  }
  std::vector<LemmaResult> records;
  for (std::size_t e = n; e > 0;) {
    const std::size_t p = static_cast<std::size_t>(back[e]);
    if (unmatched[e]) {
      // One code point UniDic lacks: no inflected word for the reader.
      records.push_back(byRows(UnicodeConvert::detail::utf32ToUtf8(codePoints.substr(p, e - p))));
    } else {
      UniDicMorpheme& m = best[e];
      LemmaResult record;
      record.lemma = m.lemma.empty() ? m.surface : std::move(m.lemma);
      record.surface = std::move(m.surface);
      record.reading = std::move(m.lemmaReading);
      record.pos = std::move(m.pos);
      record.conj_type = std::move(m.conjugationType);
      record.conj_form = std::move(m.conjugationForm);
      record.found = true;
      records.push_back(std::move(record));
    }
    e = p;
  }
  std::reverse(records.begin(), records.end());
  return records;
}

}  // namespace Grammar

/*
 * Spreads the reading of a Japanese word over its written form, as pairs of written text and
 * reading in which an empty reading means there is nothing to show. Text is widened to UTF-32 so
 * that positions count characters, then cut into kana and non-kana runs. The kana runs are looked
 * up in the reading as anchors, and what lies between them goes to the non-kana runs. If the
 * anchors do not fit, one pair covers the whole word. An inflected form first cuts the dictionary
 * reading down to the shared stem and then takes the same path.
 */
#include "razudud/reading_aids/furigana.h"

#include <algorithm>
#include <optional>

#include "razudud/reading_aids/kana_fold.h"
#include "razudud/unicode/unicode_convert.h"

namespace Razudud {

namespace {

// A maximal stretch of the written form that is all kana or all not.
struct Run {
  std::u32string text;
  bool kana;
};

std::u32string toUtf32(std::string_view text) { return UnicodeConvert::detail::utf8ToUtf32(text, nullptr); }
std::string toUtf8(const std::u32string& text) { return UnicodeConvert::detail::utf32ToUtf8(text, nullptr); }

FuriganaSegments unread(std::string_view text) { return {{std::string(text), std::string()}}; }

std::vector<Run> splitRuns(const std::u32string& written) {
  std::vector<Run> runs;
  for (char32_t c : written) {
    const bool kana = isFuriganaKana(c);
    // A run ends only where the kind changes, so neighbours alternate between kana and non-kana;
    // distributeRuns() relies on this when it takes the run after a non-kana one as an anchor.
    if (runs.empty() || runs.back().kana != kana) runs.push_back({{}, kana});
    runs.back().text.push_back(c);
  }
  return runs;
}

// The shortest reading for every non-kana run that fits the kana around it;
// no backtracking, so an ambiguous word falls back to a whole-word reading.
std::optional<FuriganaSegments> distributeRuns(const std::vector<Run>& runs, const std::u32string& reading) {
  FuriganaSegments segments;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    if (run.kana) {
      // The kana must stand exactly at pos; a match further on would leave reading characters that
      // belong to no run.
      if (findKanaInsensitive(reading, run.text, pos) != pos) return std::nullopt;
      segments.emplace_back(toUtf8(run.text), std::string());
      pos += run.text.size();
      continue;
    }
    const bool last = i + 1 == runs.size();
    // For 食べ物 read たべもの, べ is found at 1, so 食 gets た; 物 is last and takes the rest, もの.
    const std::size_t end = last ? reading.size() : findKanaInsensitive(reading, runs[i + 1].text, pos);
    // A non-kana run may not end up without a reading. For 聞き手 read ききて, き is already found at 0,
    // so end equals pos and the caller falls back to the whole word.
    if (end == std::u32string::npos || end <= pos) return std::nullopt;
    segments.emplace_back(toUtf8(run.text), toUtf8(reading.substr(pos, end - pos)));
    pos = end;
  }
  // Only a closing kana run can leave reading over, since a closing non-kana run takes everything
  // up to the end.
  if (pos != reading.size()) return std::nullopt;
  return segments;
}

FuriganaSegments wholeWordFurigana(const std::u32string& written, const std::u32string& reading) {
  if (written.empty()) return {};
  return {{toUtf8(written), kanaInsensitiveEqual(written, reading) ? std::string() : toUtf8(reading)}};
}

std::size_t foldedCommonPrefix(const std::u32string& a, const std::u32string& b) {
  const std::size_t limit = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < limit && foldKana(a[i]) == foldKana(b[i])) ++i;
  return i;
}

// One past the last character that is not kana; 0 when all are kana.
std::size_t endOfLastNonKana(const std::u32string& text) {
  for (std::size_t i = text.size(); i > 0; --i)
    if (!isFuriganaKana(text[i - 1])) return i;
  return 0;
}

}  // namespace

FuriganaSegments distributeFurigana(std::string_view written, std::string_view reading) {
  const std::u32string w = toUtf32(written);
  const std::u32string r = toUtf32(reading);
  if (w.empty()) return {};
  if (r.empty()) return unread(written);
  const std::vector<Run> runs = splitRuns(w);
  // A word all in kana is its own reading, so the given reading is not consulted.
  if (std::all_of(runs.begin(), runs.end(), [](const Run& run) { return run.kana; })) return unread(written);
  if (auto segments = distributeRuns(runs, r)) return std::move(*segments);
  return wholeWordFurigana(w, r);
}

FuriganaSegments distributeFuriganaInflected(std::string_view surface, std::string_view dictionaryForm,
                                             std::string_view dictionaryReading) {
  const std::u32string s = toUtf32(surface);
  const std::u32string d = toUtf32(dictionaryForm);
  const std::u32string q = toUtf32(dictionaryReading);
  if (s.empty()) return {};
  if (d.empty() || q.empty()) return unread(surface);
  if (s == d) return distributeFurigana(surface, dictionaryReading);

  const std::size_t stemLength = foldedCommonPrefix(s, d);
  // The shared stem must reach past the last non-kana character of the surface, or that character
  // would land in the tail, which is shown without a reading.
  if (stemLength == 0 || stemLength < endOfLastNonKana(s)) return unread(surface);
  // The dictionary ending is kana, read one character for one character.
  const std::size_t ending = d.size() - stemLength;
  if (q.size() < ending) return unread(surface);

  // For 食べた from 食べる read たべる, the stem is 2 long and the ending 1, so 食べ is matched with たべ and た
  // is appended below without a reading.
  FuriganaSegments segments =
      distributeFurigana(toUtf8(s.substr(0, stemLength)), toUtf8(q.substr(0, q.size() - ending)));
  if (segments.empty()) return unread(surface);
  if (stemLength < s.size()) segments.emplace_back(toUtf8(s.substr(stemLength)), std::string());
  return segments;
}

FuriganaSegments distributeFuriganaForDisplay(std::string_view surface, std::string_view dictionaryForm,
                                              std::string_view dictionaryReading) {
  // An empty surface means the dictionary form itself is shown.
  if (surface.empty() || surface == dictionaryForm) return distributeFurigana(dictionaryForm, dictionaryReading);
  return distributeFuriganaInflected(surface, dictionaryForm, dictionaryReading);
}

}  // namespace Razudud

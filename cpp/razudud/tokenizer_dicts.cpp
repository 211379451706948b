#include "tokenizer/jmdict_tokenizer_dict.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "metrics/metrics.h"
#include "razudud/kana/kana_classes.h"
#include "razudud/surface_set.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace Tokenizer {

struct SurfaceIndex {
  SurfaceSet forms;
  bool hasForms = false;
};

namespace {

// The index of the corpus generation it was built under, shared by every
// tokenizer of the process; a tokenizer keeps its copy while the generation
// stays, so a probe takes no lock.
struct SharedSurfaceIndex {
  std::mutex mutex;
  std::shared_ptr<const SurfaceIndex> index;
  std::uint64_t generation = 0;
};

SharedSurfaceIndex& sharedSurfaceIndex() {
  static SharedSurfaceIndex shared;
  return shared;
}

void buildSurfaceIndex(SurfaceIndex& index, Search::DictSearch::JMDICT& jmdict) {
  VELRA_TIMED_AS("buildSurfaceIndex");
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::u32string> decoded;
  {
    const std::vector<std::string> all = jmdict.all_surface_forms();
    decoded.reserve(all.size());
    for (const std::string& form : all) decoded.push_back(UnicodeConvert::detail::utf8ToUtf32(form));
  }
  index.forms.assign(decoded);
  index.hasForms = !index.forms.empty();
  const double ms = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now() - started)
                                            .count()) /
                    1e6;
  VLOG_INFO("Tokenizer surface index: {} forms in {:.0f} ms{}\n", index.forms.size(), ms,
            index.hasForms ? "" : " (empty — falling back to per-probe SQL)");
}

// The span as UTF-8; a span that does not encode gives "".
std::string utf8Of(std::u32string_view text) {
  return UnicodeConvert::detail::utf32ToUtf8(std::u32string(text));
}

// Priority tags by band: any tag of a band adds the band's score once.
struct TagBand {
  const char* tags[4];
  unsigned score;
};
constexpr TagBand kTagBands[] = {
    {{"news1", "ichi1", "spec1", "gai1"}, 50},
    {{"news2", "ichi2", "spec2", "gai2"}, 20},
};
constexpr std::string_view kFrequencyTag = "nf";
constexpr unsigned kFrequencyRanks = 48;  // nf01 .. nf48 add 48 .. 1

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// JMdict's part-of-speech texts of each class. A noun that takes する
// ("...takes the aux. verb suru") is no verb.
constexpr std::string_view kVerbTexts[] = {"Ichidan verb", "Godan verb", "Yodan verb", "Nidan verb",
                                           "suru verb", "Kuru verb", "su verb", "nu verb", "ru verb",
                                           "verb unspecified", "auxiliary verb"};
constexpr std::string_view kAdjectiveTexts[] = {"adjective (keiyoushi)", "auxiliary adjective", "`ku' adjective",
                                                "`shiku' adjective"};
// だ, ます, た and ない are auxiliaries, copulas, expressions or suffixes
// there; whole texts, since "noun, used as a suffix" is no auxiliary.
constexpr std::string_view kAuxiliaryTexts[] = {"auxiliary", "auxiliary verb", "auxiliary adjective", "copula",
                                                "expressions (phrases, clauses, etc.)", "suffix"};

template <std::size_t N>
bool holdsAny(const std::string& pos, const std::string_view (&texts)[N]) {
  return std::any_of(std::begin(texts), std::end(texts),
                     [&](std::string_view t) { return pos.find(t) != std::string::npos; });
}

template <std::size_t N>
bool isAny(const std::string& pos, const std::string_view (&texts)[N]) {
  return std::find(std::begin(texts), std::end(texts), pos) != std::end(texts);
}

bool agrees(const std::vector<std::string>& pos, WordClass wordClass) {
  return std::any_of(pos.begin(), pos.end(), [&](const std::string& p) {
    switch (wordClass) {
      case WordClass::Verb: return holdsAny(p, kVerbTexts);
      case WordClass::Adjective: return holdsAny(p, kAdjectiveTexts);
      case WordClass::Auxiliary: return isAny(p, kAuxiliaryTexts);
    }
    return false;
  });
}

}  // namespace

namespace {

// The index for the corpus as it is now: built again once maintenance
// anywhere in the process (an update's merge, removed dictionaries) moved
// the generation. The generation is read before the build, so a step that
// ends during it makes the next probe build again.
std::shared_ptr<const SurfaceIndex> currentSurfaceIndex(Search::DictSearch::JMDICT& jmdict, std::uint64_t& generation) {
  SharedSurfaceIndex& shared = sharedSurfaceIndex();
  std::lock_guard lock(shared.mutex);
  const std::uint64_t now = Search::corpusGeneration();
  if (!shared.index || shared.generation != now) {
    auto index = std::make_shared<SurfaceIndex>();
    buildSurfaceIndex(*index, jmdict);
    shared.index = std::move(index);
    shared.generation = now;
  }
  generation = shared.generation;
  return shared.index;
}

}  // namespace

JMDictTokenizerDict::~JMDictTokenizerDict() = default;

bool JMDictTokenizerDict::contains(std::u32string_view text) const {
  if (!jmdict) return false;
  if (!index || indexGeneration != Search::corpusGeneration())
    index = currentSurfaceIndex(*jmdict, indexGeneration);
  if (index->hasForms) return index->forms.contains(text);
  const std::string word = utf8Of(text);
  if (word.empty()) return false;
  return !jmdict->id_by_kanji(word).empty() || !jmdict->id_by_reading(word).empty();
}

std::optional<std::uint32_t> JMDictTokenizerDict::lookupId(std::u32string_view text) const {
  if (!jmdict) return std::nullopt;
  const std::string word = utf8Of(text);
  if (word.empty()) return std::nullopt;
  auto ids = jmdict->id_by_kanji(word);
  if (ids.empty()) ids = jmdict->id_by_reading(word);
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

std::optional<std::uint32_t> JMDictTokenizerDict::lookupLemmaId(std::u32string_view,
                                                                const LemmaReading& reading) const {
  if (!jmdict) return std::nullopt;
  const std::string kana = KanaProc::katakanaToHiragana(std::string(reading.reading));
  // The lemma first, then the base form as written: 遣る may be listed
  // only as やる.
  for (std::string_view form : {reading.lemma, reading.written}) {
    if (form.empty()) continue;
    const std::string word(form);
    auto ids = jmdict->id_by_kanji(word);
    // Entries found by the reading itself need no check of it.
    bool readingKnown = kana.empty();
    if (ids.empty()) {
      ids = jmdict->id_by_reading(word);
      readingKnown = readingKnown || word == kana;
    }
    for (unsigned int id : ids) {
      if (!readingKnown) {
        const std::vector<std::string> readings = jmdict->reading_by_id(id);
        if (std::find(readings.begin(), readings.end(), kana) == readings.end()) continue;
      }
      if (agrees(jmdict->pos_by_id(id), reading.wordClass)) return id;
    }
  }
  return std::nullopt;
}

unsigned JMDictTokenizerDict::frequency(std::u32string_view text) const {
  if (!jmdict) return 0;
  const std::string word = utf8Of(text);
  if (word.empty()) return 0;
  unsigned best = 0;
  for (const std::string& tags : jmdict->priority_tags(word))
    if (!tags.empty()) best = std::max(best, scoreTags(tags));
  return best;
}

unsigned JMDictTokenizerDict::scoreTags(std::string_view tags) {
  unsigned score = 0;
  for (const TagBand& band : kTagBands) {
    for (const char* tag : band.tags) {
      if (tags.find(tag) != std::string_view::npos) {
        score += band.score;
        break;
      }
    }
  }
  for (std::size_t at = tags.find(kFrequencyTag); at != std::string_view::npos;
       at = tags.find(kFrequencyTag, at + kFrequencyTag.size())) {
    const std::size_t digits = at + kFrequencyTag.size();
    if (digits + 2 > tags.size()) continue;
    if (!isDigit(tags[digits]) || !isDigit(tags[digits + 1])) continue;
    const unsigned rank = static_cast<unsigned>((tags[digits] - '0') * 10 + (tags[digits + 1] - '0'));
    if (rank >= 1 && rank <= kFrequencyRanks) score += kFrequencyRanks + 1 - rank;
  }
  return score;
}

}  // namespace Tokenizer

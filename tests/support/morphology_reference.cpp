/*
 * Scores the library's Japanese morphology against MeCab's readings of example sentences. Worker
 * threads read the sentences into morphemes and tally them as inflected units and dictionary
 * words, which are then merged, ranked and cut to the most frequent. The analyzer, stemmer and
 * lemmatizer are asked about the units, the inflectors about the words and the tokenizer about a
 * sample of sentences, and the answers are added up as hits, totals and misses. A generated form
 * passes if it equals a table-built textbook form or if the reference reads it back as that form.
 */
#include "support/morphology_reference.h"

#include <mecab.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "grammar/inflector_base.h"
#include "grammar/lemmatizer.h"
#include "grammar/mecab_reading.h"
#include "grammar/stemmer.h"
#include "grammar/stemming_fallback.h"
#include "grammar/unidic_lemmatizer_source.h"
#include "grammar/word_analyzer.h"
#include "razudud/grammar/verb_inflectors.h"
#include "search/dict_search.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_unidict.h"
#include "support/lua_eval.h"
#include "support/sentence_corpus.h"
#include "support/unidic_lexicon.h"
#include "tokenizer/jmdict_tokenizer_dict.h"
#include "tokenizer/mecab_tokenizer.h"

namespace velra_test {

// Defined here so that the header can name the type without including mecab.h.
struct ReferenceReader::Tagger {
  mecab_t* mecab = nullptr;
};

ReferenceReader::ReferenceReader() : tagger_(new Tagger) {
  // mecab_new takes non-const char pointers, hence the writable strings. Naming /dev/null as the
  // resource file keeps a mecabrc on the machine from changing the results.
  std::string program = "reference", resource = "-r", devNull = "/dev/null", dicFlag = "-d", dir = kUniDicMecabDir;
  char* argv[] = {program.data(), resource.data(), devNull.data(), dicFlag.data(), dir.data()};
  tagger_->mecab = mecab_new(5, argv);
  if (!tagger_->mecab) {
    // A constructor that throws gets no destructor call, so the holder is freed here.
    delete tagger_;
    throw std::runtime_error(std::string("MeCab did not load ") + kUniDicMecabDir);
  }
}

ReferenceReader::~ReferenceReader() {
  mecab_destroy(tagger_->mecab);
  delete tagger_;
}

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the nine bytes of テスト give
// 3.
std::size_t codePoints(const char* from, const char* to) {
  std::size_t n = 0;
  for (const char* p = from; p < to; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++n;
  return n;
}

// UniDic's lemma of loanwords carries the source word: テスト-test.
std::string plainLemma(const std::string& lemma) {
  // A dash in first place is kept, since cutting there would leave an empty lemma.
  const std::size_t dash = lemma.find('-');
  return dash == std::string::npos || dash == 0 ? lemma : lemma.substr(0, dash);
}

}  // namespace

std::vector<ReferenceMorpheme> ReferenceReader::read(const std::string& text) const {
  std::vector<ReferenceMorpheme> out;
  // The nodes belong to the tagger and last only until its next parse, so their contents are
  // copied out below. For the same reason one reader must not serve two threads at once.
  const mecab_node_t* node = mecab_sparse_tonode2(tagger_->mecab, text.data(), text.size());
  if (!node) return out;
  for (; node; node = node->next) {
    // The sentence's begin and end markers carry no text.
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    ReferenceMorpheme m;
    m.surface.assign(node->surface, node->length);
    // The node's surface points into the bytes of text, so the distance from its beginning gives
    // the position. Skipped spaces count too: in "本 を" the を starts at 2.
    m.start = codePoints(text.data(), node->surface);
    m.end = m.start + codePoints(node->surface, node->surface + node->length);
    const std::vector<std::string> f = lexiconCells(node->feature);
    // A row with too few cells and UniDic's "*" both become "", so later code need only test for
    // empty.
    auto cell = [&](std::size_t i) { return i < f.size() && f[i] != "*" ? f[i] : std::string(); };
    m.pos1 = cell(0);
    m.pos2 = cell(1);
    m.ctype = cell(4);
    m.cform = cell(5);
    m.lemma = plainLemma(cell(7));
    m.base = cell(10);
    out.push_back(std::move(m));
  }
  return out;
}

namespace {

// Whether a morpheme can open an inflected unit. Without a conjugated form or a base there would
// be nothing to compare an answer with, so those are refused.
bool isHead(const ReferenceMorpheme& m) {
  if (m.pos1 != "動詞" && m.pos1 != "形容詞") return false;
  if (m.cform.empty() || m.base.empty()) return false;
  // The plain form itself, and a stem before さ or そう, are no inflection.
  return !m.cform.starts_with("終止形-一般") && !m.cform.starts_with("連体形-一般") && !m.cform.starts_with("語幹");
}

// Whether a morpheme extends the unit before it. Auxiliaries do, but of the conjunctive particles
// only て, で and ば; から, for instance, ends the unit.
bool follows(const ReferenceMorpheme& m) {
  if (m.pos1 == "助動詞") return true;
  return m.pos1 == "助詞" && m.pos2 == "接続助詞" && (m.surface == "て" || m.surface == "で" || m.surface == "ば");
}

// The counts of one worker: units maps a unit's text to the readings of its head, words counts
// verbs and adjectives by dictionary form. Both keep every reading apart, so the choice between
// readings can wait until all workers are merged.
struct Tally {
  struct Reading {
    std::string base, lemma;
    bool operator<(const Reading& o) const { return std::tie(base, lemma) < std::tie(o.base, o.lemma); }
  };
  std::unordered_map<std::string, std::map<Reading, std::size_t>> units;
  struct WordKey {
    std::string base, lemma, pos1, ctype;
    bool operator<(const WordKey& o) const {
      return std::tie(base, lemma, pos1, ctype) < std::tie(o.base, o.lemma, o.pos1, o.ctype);
    }
  };
  std::map<WordKey, std::size_t> words;

  void add(const std::vector<ReferenceMorpheme>& ms) {
    for (std::size_t i = 0; i < ms.size(); ++i) {
      const ReferenceMorpheme& head = ms[i];
      // Counted before the isHead test, so plain forms such as 食べる add to the words although they
      // open no unit.
      if ((head.pos1 == "動詞" || head.pos1 == "形容詞") && !head.base.empty())
        ++words[{head.base, head.lemma, head.pos1, head.ctype}];
      if (!isHead(head)) continue;
      std::string text = head.surface;
      std::size_t j = i + 1;
      // Follower spans must touch: 食べ (0 to 2) and た (2 to 3) join as 食べた, while a space between
      // them would end the unit.
      for (; j < ms.size() && follows(ms[j]) && ms[j].start == ms[j - 1].end; ++j) text += ms[j].surface;
      ++units[text][{head.base, head.lemma}];
      // Moves to the last morpheme taken in, and the loop's increment then steps past it. With no
      // follower j is i + 1, so i stays put.
      i = j - 1;
    }
  }
  void merge(Tally& other) {
    // A key new to this tally starts at zero through operator[], so the sums do not depend on
    // which worker met it first.
    for (auto& [text, readings] : other.units)
      for (auto& [reading, n] : readings) units[text][reading] += n;
    for (auto& [key, n] : other.words) words[key] += n;
  }
};

template <typename T>
void keepMostFrequent(std::vector<T>& items, std::size_t count) {
  // Equal counts are ordered by base and lemma, so the cut falls in the same place on each run.
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) {
    return a.count != b.count ? a.count > b.count : a.base + a.lemma < b.base + b.lemma;
  });
  if (items.size() > count) items.resize(count);
}

}  // namespace

MorphologyReference::MorphologyReference(const std::filesystem::path& sentencesBz2, std::size_t unitCount,
                                         std::size_t wordCount, std::size_t tokenStride) {
  const std::vector<std::string> sentences = tatoebaSentences(sentencesBz2, static_cast<std::size_t>(-1));
  sentenceCount_ = sentences.size();
  // tokenStride must be at least 1, because with zero this loop would not advance.
  for (std::size_t i = 0; i < sentences.size(); i += tokenStride) tokenSentences_.push_back(sentences[i]);
  // Sized before the workers start, so that each can fill its own slots without the vector moving
  // under the others.
  tokenReadings_.resize(tokenSentences_.size());
  // MeCab reads a quarter of a million sentences in some seconds per core.
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  // One tally per worker means that counting needs no lock. The clamp also covers
  // hardware_concurrency returning 0, which the standard allows when the number is unknown.
  std::vector<Tally> tallies(threads);
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      // Each worker loads its own MeCab, since a parse overwrites the nodes of the one before.
      const ReferenceReader reader;
      // Sentences are dealt out in turn: of four workers, worker 1 takes 1, 5, 9 and so on.
      for (std::size_t i = t; i < sentences.size(); i += threads) {
        std::vector<ReferenceMorpheme> ms = reader.read(sentences[i]);
        tallies[t].add(ms);
        // With a stride of 8, sentence 16 fills slot 2, matching tokenSentences_. The morphemes
        // are moved away, so the tally has to come first.
        if (i % tokenStride == 0) tokenReadings_[i / tokenStride] = std::move(ms);
      }
    });
  // The tallies may be read only after every worker has finished.
  for (std::thread& w : workers) w.join();
  for (std::size_t t = 1; t < threads; ++t) tallies[0].merge(tallies[t]);
  for (auto& [text, readings] : tallies[0].units) {
    ReferenceUnit unit{text, "", "", 0};
    std::size_t best = 0;
    for (const auto& [reading, n] : readings) {
      // The count covers every reading of the text, while base and lemma come from the commonest
      // one: readings seen 5 and 3 times give a count of 8 under the first.
      unit.count += n;
      // On a tie the earlier reading in base and lemma order stays, which keeps the result
      // repeatable.
      if (n > best) {
        best = n;
        unit.base = reading.base;
        unit.lemma = reading.lemma;
      }
    }
    units_.push_back(std::move(unit));
  }
  // The units come from an unordered map, so ties need the text as a second key for a stable
  // order.
  std::sort(units_.begin(), units_.end(), [](const ReferenceUnit& a, const ReferenceUnit& b) {
    return a.count != b.count ? a.count > b.count : a.text < b.text;
  });
  if (units_.size() > unitCount) units_.resize(unitCount);
  // One word per written base: its most frequent reading.
  std::map<std::string, ReferenceWord> byBase;
  for (const auto& [key, n] : tallies[0].words) {
    ReferenceWord& w = byBase[key.base];
    if (n > w.count) {
      // The assignment below overwrites the count gathered so far, so it is put aside and added
      // back: 4 and then 9 make 13.
      const std::size_t before = w.count;
      w = {key.base, key.lemma, key.pos1, key.ctype, n};
      w.count += before;
    } else {
      w.count += n;
    }
  }
  // Modern verbs and i-adjectives: a classical conjugation (文語) has no
  // textbook forms to generate.
  for (auto& [base, word] : byBase)
    if ((word.pos1 == "動詞" || (word.pos1 == "形容詞" && word.ctype.starts_with("形容詞"))) &&
        !word.ctype.starts_with("文語"))
      words_.push_back(std::move(word));
  // Cut after the filter above, so dropped words take no places from the ones that remain.
  keepMostFrequent(words_, wordCount);
}

// The weight goes into the total either way, and equal miss texts add up under one key.
void Share::add(bool hit, std::size_t weight, const std::string& miss) {
  total += weight;
  if (hit) {
    hits += weight;
  } else {
    misses[miss] += weight;
  }
}

// Builds two blocks, the percentages beside their targets and then the heaviest misses of each
// figure. The targets are only printed; nothing here passes or fails on them.
std::string MorphologyFigures::report(std::size_t missesEach) const {
  struct Row {
    const char* name;
    const Share* share;
    double target;
  } rows[] = {
      {"Grammar.analyzeWord dictionary form, distinct units", &analyzerUnits, 92},
      {"Grammar.analyzeWord dictionary form, weighted", &analyzerWeighted, 92},
      {"the stemmer's best plain form, distinct units", &stemmerUnits, 95},
      {"Morph.lemma, weighted", &lemmaWeighted, 92},
      {"generated forms the reference reads back", &generatedForms, 99.5},
      {"token entries of the reference lemma", &tokenEntries, 96},
  };
  std::string out = "Morphology against MeCab with UniDic\n";
  char line[256];
  for (const Row& r : rows) {
    std::snprintf(line, sizeof line, "  %-56s %6.1f%%  (%zu of %zu; target %.1f%%)\n", r.name, r.share->percent(),
                  r.share->hits, r.share->total, r.target);
    out += line;
  }
  for (const Row& r : rows) {
    // The map is ordered by text, so the misses are copied to be sorted by weight; the stable sort
    // keeps text order among equals.
    std::vector<std::pair<std::string, std::size_t>> misses(r.share->misses.begin(), r.share->misses.end());
    std::stable_sort(misses.begin(), misses.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    out += std::string("  misses of ") + r.name + ":";
    for (std::size_t i = 0; i < misses.size() && i < missesEach; ++i)
      out += " " + misses[i].first + " ×" + std::to_string(misses[i].second) + ";";
    out += "\n";
  }
  return out;
}

namespace {

// Either spelling counts, the base as written or UniDic's lemma. The empty test keeps a missing
// answer from matching an empty lemma.
bool sameWord(const std::string& answer, const std::string& base, const std::string& lemma) {
  return !answer.empty() && (answer == base || answer == lemma);
}

// For example 食べた→食べ(食べる), with ∅ where there was no answer.
std::string missText(const std::string& text, const std::string& answer, const std::string& expected) {
  return text + "→" + (answer.empty() ? "∅" : answer) + "(" + expected + ")";
}

// The godan rows by final kana: a, i, e, o and the sound-change stem.
struct GodanRow {
  const char* u;
  const char* a;
  const char* i;
  const char* e;
  const char* o;
  const char* onbin;
  bool voiced;  // だ/で after it
};

constexpr GodanRow kGodanRows[] = {
    {"う", "わ", "い", "え", "お", "っ", false}, {"く", "か", "き", "け", "こ", "い", false},
    {"ぐ", "が", "ぎ", "げ", "ご", "い", true},  {"す", "さ", "し", "せ", "そ", "し", false},
    {"つ", "た", "ち", "て", "と", "っ", false}, {"ぬ", "な", "に", "ね", "の", "ん", true},
    {"ぶ", "ば", "び", "べ", "ぼ", "ん", true},  {"む", "ま", "み", "め", "も", "ん", true},
    {"る", "ら", "り", "れ", "ろ", "っ", false},
};

constexpr std::size_t kKana = 3;  // bytes of one kana in UTF-8

// Replaces the final kana by a cell of its row and adds the ending: 読む splits into 読 and む, so the
// past is 読 + ん + だ and the potential 読 + め + る. An unknown final kana or form name gives "".
std::string godanForm(const std::string& base, const std::string& form) {
  if (base.size() < kKana) return "";
  const std::string stem = base.substr(0, base.size() - kKana), last = base.substr(base.size() - kKana);
  const GodanRow* row = nullptr;
  for (const GodanRow& r : kGodanRows)
    if (last == r.u) row = &r;
  if (!row) return "";
  // 行く leaves its row, whose sound change would give 行いた instead of 行った. The kanji spelling also
  // matches at the end of compounds, the kana one only as the whole word.
  const bool iku = base.ends_with("行く") || base == "いく";
  const std::string onbin = iku ? "っ" : row->onbin;
  const std::string ta = row->voiced ? "だ" : "た", te = row->voiced ? "で" : "て";
  if (form == "past") return stem + onbin + ta;
  // The row would give あらない, but the negative of ある is ない.
  if (form == "negative") return base == "ある" ? "ない" : stem + row->a + "ない";
  if (form == "te") return stem + onbin + te;
  if (form == "polite") return stem + row->i + "ます";
  if (form == "potential") return stem + row->e + "る";
  if (form == "passive") return stem + row->a + "れる";
  if (form == "causative") return stem + row->a + "せる";
  if (form == "volitional") return stem + row->o + "う";
  if (form == "imperative") return stem + row->e;
  if (form == "ba") return stem + row->e + "ば";
  return "";
}

// Cuts tailBytes from the end of the base and adds the ending listed for the form: 食べる less one
// kana, plus ない, is 食べない. A base that is too short or a form not listed gives "".
std::string tailForm(const std::string& base, std::size_t tailBytes,
                     const std::vector<std::pair<std::string, std::string>>& forms, const std::string& form) {
  if (base.size() < tailBytes) return "";
  for (const auto& [name, ending] : forms)
    if (name == form) return base.substr(0, base.size() - tailBytes) + ending;
  return "";
}

}  // namespace

// The prefix of the conjugation type picks the rule. Irregular verbs must also end as their table
// expects, so 論ずる, filed with the サ行変格 verbs but not ending in する, gets "".
std::string textbookForm(const ReferenceWord& word, const std::string& form) {
  const std::string& base = word.base;
  if (word.ctype.starts_with("五段")) return godanForm(base, form);
  if (word.ctype.starts_with("上一段") || word.ctype.starts_with("下一段"))
    return tailForm(base, kKana,
                    {{"past", "た"}, {"negative", "ない"}, {"te", "て"}, {"polite", "ます"},
                     {"potential", "られる"}, {"passive", "られる"}, {"causative", "させる"},
                     {"volitional", "よう"}, {"imperative", "ろ"}, {"ba", "れば"}},
                    form);
  // Two kana are cut because the stem changes as well: 勉強する loses する and takes した.
  if (word.ctype.starts_with("サ行変格") && base.ends_with("する"))
    return tailForm(base, 2 * kKana,
                    {{"past", "した"}, {"negative", "しない"}, {"te", "して"}, {"polite", "します"},
                     {"potential", "できる"}, {"passive", "される"}, {"causative", "させる"},
                     {"volitional", "しよう"}, {"imperative", "しろ"}, {"ba", "すれば"}},
                    form);
  if (word.ctype.starts_with("カ行変格") && base.ends_with("来る"))
    return tailForm(base, 2 * kKana,
                    {{"past", "来た"}, {"negative", "来ない"}, {"te", "来て"}, {"polite", "来ます"},
                     {"potential", "来られる"}, {"passive", "来られる"}, {"causative", "来させる"},
                     {"volitional", "来よう"}, {"imperative", "来い"}, {"ba", "来れば"}},
                    form);
  // In kana the changing vowel of the stem shows (きた, こない, くれば), which the spelling 来 hides, so
  // this needs a table of its own.
  if (word.ctype.starts_with("カ行変格") && base.ends_with("くる"))
    return tailForm(base, 2 * kKana,
                    {{"past", "きた"}, {"negative", "こない"}, {"te", "きて"}, {"polite", "きます"},
                     {"potential", "こられる"}, {"passive", "こられる"}, {"causative", "こさせる"},
                     {"volitional", "こよう"}, {"imperative", "こい"}, {"ba", "くれば"}},
                    form);
  if (word.ctype.starts_with("形容詞") && base.ends_with("い")) {
    // いい is inflected as よい, so its past becomes よかった and not いかった.
    const std::string adjective = base == "いい" ? "よい" : base;
    return tailForm(adjective, kKana, {{"past", "かった"}, {"negative", "くない"}, {"te", "くて"}, {"ba", "ければ"}},
                    form);
  }
  return "";
}

namespace {

// What follows the head when the reference reads a form of the word, by
// lemma; an empty list for the imperative, which is the head alone.
const std::vector<std::vector<std::string>>& followersOf(const std::string& form) {
  static const std::map<std::string, std::vector<std::vector<std::string>>> table = {
      {"past", {{"た"}}},
      {"negative", {{"ない"}, {"無い"}, {"ぬ"}}},
      {"te", {{"て"}}},
      {"polite", {{"ます"}}},
      {"potential", {{"られる"}, {"れる"}}},
      {"passive", {{"れる"}, {"られる"}}},
      {"causative", {{"せる"}, {"させる"}}},
      {"volitional", {{"う"}, {"よう"}}},
      {"imperative", {{}}},
      {"ba", {{"ば"}}},
  };
  // The result is returned by reference, so the answer for an unknown form has to be static as
  // well.
  static const std::vector<std::vector<std::string>> none;
  const auto it = table.find(form);
  return it == table.end() ? none : it->second;
}

}  // namespace

// The first morpheme must be the word itself and the rest must match what the form calls for. 食べない
// reads as 食べる and ない, which fits the negative; a further auxiliary such as た would make the lists
// differ.
bool readsAsForm(const ReferenceReader& reader, const ReferenceWord& word, const std::string& form,
                 const std::string& text) {
  const std::vector<ReferenceMorpheme> ms = reader.read(text);
  if (ms.empty() || ms[0].pos1 != word.pos1 || !sameWord(ms[0].base, word.base, word.lemma)) {
    // A head with another base or part of speech still passes on an equal lemma, which lets 書ける
    // through as a form of 書く for the potential test below.
    if (ms.empty() || !sameWord(ms[0].lemma, word.lemma, word.lemma)) return false;
  }
  std::vector<std::string> rest;
  for (std::size_t i = 1; i < ms.size(); ++i) rest.push_back(ms[i].lemma);
  // The -aru honorifics' imperative is their 連用形-イ音便 (なさい, ござい).
  if (form == "imperative")
    return rest.empty() && (ms[0].cform.starts_with("命令形") || ms[0].cform == "連用形-イ音便");
  // UniDic's volitional is one morpheme (愛そう, 信じよう), as older
  // dictionaries' う/よう after the 未然形 is not.
  if (form == "volitional" && rest.empty() && ms[0].cform == "意志推量形") return true;
  // A potential may be an ichidan verb of its own that UniDic files under the
  // verb's lemma (書ける, 愛せる); a godan verb has no other potential.
  if (form == "potential" && rest.empty() && ms[0].ctype.starts_with("下一段") && ms[0].lemma == word.lemma &&
      ms[0].base != word.base)
    return true;
  // Without this, the passive 書かれる, read as 書く and れる, would pass as a potential through the
  // table.
  if (form == "potential" && word.ctype.starts_with("五段")) return false;
  for (const auto& expected : followersOf(form))
    if (rest == expected) return true;
  return false;
}

namespace {

// Takes the text out of the quotes that the renderer puts around strings. An error, nil or a
// number does not start with a quote and gives "".
std::string luaText(const LuaOutcome& outcome) {
  if (!outcome.error.empty() || outcome.value.size() < 2 || outcome.value.front() != '"') return "";
  return outcome.value.substr(1, outcome.value.size() - 2);
}

// The ば form through the Lua class the picker chose; "" for the other classes.
std::string conditionalForm(const Grammar::BaseInflector& inflector, const std::string& plain) {
  const char* module = nullptr;
  // Leaves before the casts below are tried, so this class gets no form whatever they would match.
  if (dynamic_cast<const Grammar::detail::ZuruVerbInflector*>(&inflector)) return "";
  if (dynamic_cast<const Grammar::IchidanInflector*>(&inflector)) module = "IchidanInflector";
  if (dynamic_cast<const Grammar::GodanInflector*>(&inflector)) module = "GodanInflector";
  if (!module) return "";
  // The word is pasted into a Lua literal, so it must hold no quote or backslash. When new gives
  // nil, the chunk returns nil and luaText makes that "".
  return luaText(evalLua(std::string("local i = require('") + module + "'):new('" + plain +
                         "'); return i and i:conditionalForm()"));
}

using FormMethod = Grammar::BaseInflector& (Grammar::BaseInflector::*)();

// One form to generate; its name must be one that textbookForm and readsAsForm know, since it is
// passed to both.
struct GeneratedForm {
  const char* name;
  FormMethod method;  // null: through the Lua class
  bool adjective;     // an i-adjective has the form too
};

constexpr GeneratedForm kForms[] = {
    {"past", &Grammar::BaseInflector::pastPlain, true},
    {"negative", &Grammar::BaseInflector::presentNegative, true},
    {"te", &Grammar::BaseInflector::conjunctive, true},
    {"polite", &Grammar::BaseInflector::politeForm, false},
    {"potential", &Grammar::BaseInflector::potential, false},
    {"passive", &Grammar::BaseInflector::passive, false},
    {"causative", &Grammar::BaseInflector::causative, false},
    {"volitional", &Grammar::BaseInflector::presumptiveVolitional, false},
    {"imperative", &Grammar::BaseInflector::imperative, false},
    {"ba", nullptr, false},
};

// Asks an inflector for each form of each reference word and checks the result. Adjectives get
// their class directly, while verbs go through the library's own choice of inflector, so a wrong
// choice shows up as misses.
void measureGenerated(const MorphologyReference& reference, Share& share) {
  for (const ReferenceWord& word : reference.words()) {
    const bool adjective = word.pos1 == "形容詞";
    std::unique_ptr<Grammar::BaseInflector> inflector;
    try {
      if (adjective) {
        inflector = std::make_unique<Grammar::AdjectiveInflector>();
        inflector->plainForm(word.base);
      } else {
        inflector = Grammar::AnyInflector(word.base).createInflector();
      }
    } catch (const std::exception&) {
      // The word stays in the measure without an inflector: its texts are empty, so a verb adds
      // ten misses and an adjective three.
      inflector.reset();
    }
    for (const GeneratedForm& f : kForms) {
      if (adjective && !f.adjective) continue;
      std::string text;
      if (inflector && f.method) {
        text = ((*inflector).*f.method)().String();
      } else if (inflector) {
        text = conditionalForm(*inflector, word.base);
        // Skipped before share.add, so the form counts neither as a hit nor in the total.
        if (text.empty()) continue;  // no Lua class of that form
      }
      // Empty text is ruled out first, because textbookForm also answers "" when it has no form
      // and the two would match. MeCab is asked only when the table disagrees.
      const bool hit = !text.empty() &&
                       (text == textbookForm(word, f.name) || readsAsForm(reference.reader(), word, f.name, text));
      share.add(hit, 1, word.base + ":" + f.name + "→" + (text.empty() ? "∅" : text));
    }
  }
}

// Compares the tokenizer's dictionary entries with the reference, morpheme by morpheme. The
// dictionary is built on a raw pointer from search and the tokenizer is given the dictionary's
// address, so the three are declared in that order and destroyed in reverse.
void measureTokens(const MorphologyReference& reference, Share& share) {
  const std::shared_ptr<Search::DictSearch> search = Search::DictSearch::sharedInstance();
  const Tokenizer::JMDictTokenizerDict dict(search->jmdict.get());
  const Tokenizer::MeCabTokenizer tokenizer({kUniDicMecabDir, true, 6}, &dict);
  if (!tokenizer.ok()) throw std::runtime_error("the tokenizer did not load: " + tokenizer.error());
  // Keeps the spellings and readings of each entry, so a word that recurs is looked up once.
  std::unordered_map<std::uint32_t, std::vector<std::string>> forms;
  auto formsOf = [&](std::uint32_t id) -> const std::vector<std::string>& {
    auto it = forms.find(id);
    if (it != forms.end()) return it->second;
    std::vector<std::string> all = search->jmdict->kanji_by_id(id);
    const std::vector<std::string> readings = search->jmdict->reading_by_id(id);
    all.insert(all.end(), readings.begin(), readings.end());
    // References into an unordered_map survive later insertions, so the caller may hold this one.
    return forms.emplace(id, std::move(all)).first->second;
  };
  for (std::size_t k = 0; k < reference.tokenSentences().size(); ++k) {
    const std::string& sentence = reference.tokenSentences()[k];
    const std::vector<ReferenceMorpheme>& ms = reference.tokenReadings()[k];
    // Keyed by start and end in code points; the pointers lead into the reference's own readings,
    // which outlive the loop.
    std::map<std::pair<std::size_t, std::size_t>, const ReferenceMorpheme*> bySpan;
    for (const ReferenceMorpheme& m : ms) bySpan[{m.start, m.end}] = &m;
    for (const Tokenizer::Token& token : tokenizer.tokenize(sentence)) {
      if (!token.known) continue;
      const auto it = bySpan.find({token.start, token.end});
      // A token over 0 to 4 finds neither of the morphemes 0 to 2 and 2 to 4, so it is left out of
      // the total.
      if (it == bySpan.end()) continue;  // merged
      const ReferenceMorpheme& m = *it->second;
      // Used only in the miss text; the hit is decided by lemma or base below.
      const std::string expected = m.lemma.empty() ? m.surface : m.lemma;
      bool hit = false;
      std::string entry = "∅";
      // A known token without an entry still counts, as a miss shown with ∅.
      if (token.dict_id) {
        const std::vector<std::string>& texts = formsOf(*token.dict_id);
        hit = std::any_of(texts.begin(), texts.end(),
                          [&](const std::string& t) { return t == m.lemma || t == m.base; });
        if (!texts.empty()) entry = texts.front();
      }
      share.add(hit, 1, token.text + "→" + entry + "(" + expected + ")");
    }
  }
}

}  // namespace

// Puts each unit to the analyzer, the stemmer and the lemmatizer, then measures generated forms
// and tokens. The local search keeps the UniDic object alive while the lemmatizer's source uses
// its raw pointer.
MorphologyFigures measureMorphology(const MorphologyReference& reference) {
  MorphologyFigures figures;
  Grammar::WordAnalyzer analyzer;
  const std::shared_ptr<Search::DictSearch> search = Search::DictSearch::sharedInstance();
  const Grammar::UniDicLemmatizerSource source(search->unidict.get());
  // As Morph.lemma reads a word: MeCab first, then the rows and the stemmer.
  const Grammar::Lemmatizer lemmatizer(source, Grammar::stemmingFallback, Grammar::mecabReading);
  for (const ReferenceUnit& unit : reference.units()) {
    const std::string analyzed = analyzer.analyze(unit.text).dictionary_form;
    const bool analyzedHit = sameWord(analyzed, unit.base, unit.lemma);
    // The same answer is scored twice: a unit seen 40 times adds 1 here and 40 to the weighted
    // share.
    figures.analyzerUnits.add(analyzedHit, 1, missText(unit.text, analyzed, unit.base));
    figures.analyzerWeighted.add(analyzedHit, unit.count, missText(unit.text, analyzed, unit.base));
    const std::string stemmed = Grammar::Stemmer(unit.text).bestPlainForm();
    figures.stemmerUnits.add(sameWord(stemmed, unit.base, unit.lemma), 1, missText(unit.text, stemmed, unit.base));
    const std::string lemma = lemmatizer.lemmatize(unit.text).lemma;
    figures.lemmaWeighted.add(sameWord(lemma, unit.base, unit.lemma), unit.count, missText(unit.text, lemma, unit.base));
  }
  measureGenerated(reference, figures.generatedForms);
  measureTokens(reference, figures.tokenEntries);
  return figures;
}

}  // namespace velra_test

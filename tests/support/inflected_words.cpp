/*
 * Builds two lists of inflected Japanese words, each on first use, and hands out references to the
 * kept lists. One path groups the lexicon's verb and adjective rows by lemma, ranks the lemmas by
 * their cheapest row and joins endings to the surfaces. The other filters dictionary headwords by
 * tag and then by ending. In both, a set drops duplicates while a vector keeps the order in which
 * the words were found.
 */
#include "support/inflected_words.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string_view>

#include "razudud/unicode/unicode_convert.h"
#include "support/edict_words.h"
#include "support/unidic_lexicon.h"

namespace velra_test {
namespace {

struct Row {
  std::string surface, cType, cForm;
  bool adjective;
};

// The cost starts at the largest long so that the first row's cost replaces it through std::min.
struct Lemma {
  long cost = std::numeric_limits<long>::max();
  std::vector<Row> rows;
};

bool startsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::vector<std::string_view> endingsFor(const Row& row) {
  const std::string& form = row.cForm;
  if (row.adjective) {
    if (startsWith(form, "連用形") && endsWith(row.surface, "かっ")) return {"た"};
    if (startsWith(form, "連用形") && endsWith(row.surface, "く")) return {"ない", "て"};
    return {};
  }
  if (form == "連用形-一般") return {"ます", "ました", "ません", "ませんでした"};
  // This has to come before the plain イ音便 case: 泳い of a ガ行 verb gives 泳いだ, while 書い falls through
  // to 書いた.
  if (form == "連用形-撥音便" || (form == "連用形-イ音便" && row.cType.find("ガ行") != std::string::npos))
    return {"だ", "で"};
  if (form == "連用形-促音便" || form == "連用形-イ音便") return {"た", "て"};
  if (form == "未然形-一般") return {"ない", "なかった"};
  if (form == "仮定形-一般") return {"ば"};
  return {};
}

std::vector<std::string> buildUniDic() {
  std::ifstream in(kUniDicLexiconPath, std::ios::binary);
  std::map<std::string, Lemma> lemmas;
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = lexiconCells(line);
    // Skipping short rows keeps the cell reads below, up to index 11, in range.
    if (cells.size() < 13) continue;
    const bool adjective = cells[4] == "形容詞";
    if (!adjective && cells[4] != "動詞") continue;
    if (startsWith(cells[8], "文語") || cells[11].find('-') != std::string::npos) continue;
    Lemma& lemma = lemmas[cells[11]];
    lemma.cost = std::min(lemma.cost, std::stol(cells[3]));
    lemma.rows.push_back({cells[0], cells[8], cells[9], adjective});
  }
  std::vector<std::pair<long, std::string>> ranked;
  for (const auto& [name, lemma] : lemmas) ranked.emplace_back(lemma.cost, name);
  // Pairs sort by cost and then by name, so equal costs still give the same first 1,000 lemmas on
  // each run.
  std::sort(ranked.begin(), ranked.end());
  if (ranked.size() > 1000) ranked.resize(1000);
  std::vector<std::string> words;
  std::set<std::string> seen;
  for (const auto& [cost, name] : ranked) {
    std::u32string stem = UnicodeConvert::toUTF32(name);
    // A one-character lemma would leave an empty stem, which every surface starts with.
    if (stem.size() < 2) continue;
    // Working in UTF-32 removes one whole character and not one byte: 食べる leaves 食べ, so the
    // surface 食べ passes the check below and the kana surface たべ does not.
    stem.pop_back();
    const std::string written = UnicodeConvert::fromUTF32(stem);
    for (const Row& row : lemmas[name].rows) {
      if (!startsWith(row.surface, written)) continue;
      for (std::string_view ending : endingsFor(row)) {
        std::string word = row.surface + std::string(ending);
        if (seen.insert(word).second) words.push_back(std::move(word));
      }
    }
  }
  return words;
}

constexpr std::array<std::string_view, 24> kInflectedEndings = {
    "ました", "ます", "ません", "ましょう", "でした", "ている", "ていた", "ておく", "てある", "てしまう",
    "てくる", "ていく", "なかった", "ない", "った", "いた", "んだ", "した", "って", "いて", "んで",
    "ければ", "れば", "ください"};

bool hasWordClassTag(const std::string& tags) {
  std::string tag;
  // The loop goes one step past the end so that the last tag is tested like one followed by a
  // comma. With "n,v5k" the tag v5k gives true on that extra step, while "n,vt" gives false.
  for (std::size_t i = 0; i <= tags.size(); ++i) {
    if (i < tags.size() && tags[i] != ',') {
      tag += tags[i];
      continue;
    }
    if (tag == "exp" || tag == "adj-i" || (tag.size() >= 2 && tag[0] == 'v' && tag != "vt" && tag != "vi"))
      return true;
    tag.clear();
  }
  return false;
}

std::vector<std::string> buildEdict() {
  std::vector<std::string> words;
  std::set<std::string> seen;
  for (const EdictEntry& entry : edictEntries()) {
    if (!hasWordClassTag(entry.tags)) continue;
    const std::string word = UnicodeConvert::fromUTF32(entry.written);
    // The word must be longer than the ending, so the bare headword ない does not count as
    // inflected.
    const bool inflected = std::any_of(kInflectedEndings.begin(), kInflectedEndings.end(),
                                       [&](std::string_view e) { return word.size() > e.size() && endsWith(word, e); });
    if (inflected && seen.insert(word).second) words.push_back(word);
  }
  return words;
}

}  // namespace

const std::vector<std::string>& uniDicInflectedWords() {
  static const std::vector<std::string> words = buildUniDic();
  return words;
}

const std::vector<std::string>& edictInflectedWords() {
  static const std::vector<std::string> words = buildEdict();
  return words;
}

}  // namespace velra_test

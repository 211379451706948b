#include "grammar/mecab_reading.h"

#include <mecab.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "razudud/mecab_models.h"
#include "razudud/unicode/unicode_convert.h"
#include "tokenizer/tokenizer_factory.h"

namespace Grammar {

namespace {

// UniDic's feature fields, as the compiled dictionary's dicrc lists them.
enum Field : std::size_t { kPos1 = 0, kPos2 = 1, kConjType = 4, kConjForm = 5, kLemmaReading = 6, kLemma = 7 };
constexpr std::size_t kFieldsRead = kLemma + 1;

constexpr std::string_view kHeadPos[] = {"動詞", "形容詞"};

// The first fields of a feature; fewer when one of them is quoted (only
// symbols' are), so such a node reads as nothing.
std::vector<std::string_view> fieldsOf(const char* feature) {
  std::vector<std::string_view> fields;
  std::string_view rest = feature ? std::string_view(feature) : std::string_view();
  while (fields.size() < kFieldsRead && !rest.empty() && !rest.starts_with('"')) {
    const std::size_t comma = rest.find(',');
    fields.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return fields;
}

bool isHead(const std::vector<std::string_view>& f) {
  return f.size() == kFieldsRead && std::find(std::begin(kHeadPos), std::end(kHeadPos), f[kPos1]) != std::end(kHeadPos);
}

// What may follow the head inside one inflected word: auxiliaries, the
// conjunctive particles (て, で, ば), and verbs and adjectives that lean on
// the one before (いる, しまう, ない).
bool follows(const std::vector<std::string_view>& f) {
  if (f.size() < kFieldsRead) return false;
  if (f[kPos1] == "助動詞") return true;
  if (f[kPos1] == "助詞") return f[kPos2] == "接続助詞";
  return (f[kPos1] == "動詞" || f[kPos1] == "形容詞") && f[kPos2] == "非自立可能";
}

// One tagger for the process, made again when the folder's model changes.
struct Tagger {
  std::mutex mutex;
  std::shared_ptr<Tokenizer::MecabModel> model;
  mecab_t* tagger = nullptr;
};

Tagger& sharedTagger() {
  static Tagger* tagger = new Tagger;  // kept to the end: exit may still parse
  return *tagger;
}

}  // namespace

std::optional<LemmaResult> mecabReading(std::string_view word) {
  if (word.empty() || UnicodeConvert::detail::utf8ToUtf32(word).empty()) return std::nullopt;
  const std::string folder = Tokenizer::mecabDictionaryDir();
  if (folder.empty()) return std::nullopt;
  Tagger& shared = sharedTagger();
  std::lock_guard lock(shared.mutex);
  std::string error;
  std::shared_ptr<Tokenizer::MecabModel> model = Tokenizer::mecabModel(folder, error);
  if (!model) return std::nullopt;
  if (model != shared.model) {
    if (shared.tagger) mecab_destroy(shared.tagger);
    shared.tagger = model->newTagger();
    shared.model = shared.tagger ? model : nullptr;
  }
  if (!shared.tagger) return std::nullopt;
  const mecab_node_t* node = mecab_sparse_tonode2(shared.tagger, word.data(), word.size());
  std::optional<LemmaResult> head;
  for (; node; node = node->next) {
    if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE) continue;
    const std::vector<std::string_view> f = fieldsOf(node->feature);
    if (!head) {
      if (!isHead(f) || f[kLemma].empty()) return std::nullopt;
      head = LemmaResult{std::string(word), std::string(f[kLemma]), std::string(f[kLemmaReading]),
                         std::string(f[kPos1]), std::string(f[kConjType]), std::string(f[kConjForm]), true, false};
      continue;
    }
    if (!follows(f)) return std::nullopt;
  }
  return head;
}

}  // namespace Grammar

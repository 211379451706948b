/*
 * Chooses the tokenizer engine at run time and hands it out behind ITokenizer. makeTokenizer reads
 * the setting, looks for a dictionary folder beside the main database and tries MeCab with it; a
 * missing folder or a failed load ends in the max-match engine, so the caller gets a tokenizer
 * either way.
 */
#include "tokenizer/tokenizer_factory.h"

#include <filesystem>

#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "tinylog/tinylog.h"
#include "tokenizer/max_match_tokenizer.h"
#include "tokenizer/mecab_tokenizer.h"

namespace Tokenizer {

namespace {

constexpr char kMecabFolder[] = "unidic-mecab";
constexpr const char* kRequiredFiles[] = {"sys.dic", "matrix.bin"};

class MaxMatchAdapter : public ITokenizer {
 public:
  MaxMatchAdapter(const ITokenizerDict& dict, Options options, const Grammar::IUniDicSource* source)
      : engine(dict, options, source) {}
  std::vector<Token> tokenize(std::string_view text) const override { return engine.tokenize(text); }
  std::vector<std::string> words(std::string_view text) const override { return engine.words(text); }
  const char* name() const override { return "maxmatch"; }

 private:
  MaxMatchTokenizer engine;
};

class MeCabAdapter : public ITokenizer {
 public:
  MeCabAdapter(MeCabTokenizer::Options options, const ITokenizerDict* dict) : engine(std::move(options), dict) {}
  std::vector<Token> tokenize(std::string_view text) const override { return engine.tokenize(text); }
  std::vector<std::string> words(std::string_view text) const override { return engine.words(text); }
  const char* name() const override { return "mecab"; }
  // Lets makeTokenizer ask whether the dictionary loaded before the adapter is passed on as a
  // plain ITokenizer.
  const MeCabTokenizer& tokenizer() const { return engine; }

 private:
  MeCabTokenizer engine;
};

}  // namespace

std::string mecabDictionaryDir() {
  const std::filesystem::path folder =
      std::filesystem::path(Settings::getMainDatabasePath()).parent_path() / kMecabFolder;
  // Both files have to exist; a folder with only one of them counts as no dictionary and gives an
  // empty string.
  for (const char* file : kRequiredFiles) {
    // With the error code, a path that can't be examined reads as missing instead of throwing.
    std::error_code ec;
    if (!std::filesystem::exists(folder / file, ec)) return {};
  }
  return folder.string();
}

std::unique_ptr<ITokenizer> makeTokenizer(const ITokenizerDict& dict, Options options,
                                          const Grammar::IUniDicSource* source) {
  const std::string engine = Settings::SettingsManager::get().getString("tokenizer.engine", "auto");
  // Any value but "maxmatch" tries MeCab, even an unknown one. A missing folder is logged only for
  // "mecab", so "auto" falls back silently.
  if (engine != "maxmatch") {
    const std::string folder = mecabDictionaryDir();
    if (folder.empty()) {
      if (engine == "mecab")
        VLOG_INFO("Tokenizer: tokenizer.engine=mecab but no dictionary at <dict_dir>/unidic-mecab; "
                  "falling back to max-match\n");
    } else {
      auto mecab = std::make_unique<MeCabAdapter>(MeCabTokenizer::Options{folder, true, 6}, &dict);
      if (mecab->tokenizer().ok()) return mecab;
      VLOG_INFO("Tokenizer: MeCab dictionary at {} failed to load ({}); falling back to max-match\n", folder,
                mecab->tokenizer().error());
    }
  }
  // options and source take effect only here; the MeCab adapter gets neither.
  return std::make_unique<MaxMatchAdapter>(dict, options, source);
}

}  // namespace Tokenizer

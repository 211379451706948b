// The Tokenizer table: tokenize and words over the shared front door's JMdict
// and UniDic front ends, with the engine the settings choose on every call.
#include <SQLiteCpp/Database.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "corpus/corpus_base.h"
#include "corpus/presence_probe.h"
#include "dicts/dict_mgmt.h"
#include "grammar/unidic_lemmatizer_source.h"
#include "luabind/binding_kit.h"
#include "luabind/lua_value_pushers.h"
#include "luabind/registrations.h"
#include "search/dict_search.h"
#include "search/dict_search_jmdict.h"
#include "search/dict_search_unidict.h"
#include "razudud/mecab_models.h"
#include "settings/paths.h"
#include "settings/settings_manager.h"
#include "tokenizer/jmdict_tokenizer_dict.h"
#include "tokenizer/tokenizer_factory.h"

namespace {

// The shared front door, held for the call; released, it is a Lua error.
std::shared_ptr<Search::DictSearch> heldFrontDoor() {
  std::shared_ptr<Search::DictSearch> door = Search::DictSearch::acquire();
  if (!door) throw std::runtime_error("The search front door has been released");
  return door;
}

// Which file a path names now, as far as a commit can tell: a file renamed
// over it, or a commit by another process (it writes the file or its log).
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino, info.st_size,
          static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec};
}

// The last answer about UniDic and what it was given for: asking the
// connection costs a statement and a read transaction on every call.
struct UniDicAnswer {
  const void* connection = nullptr;
  std::uint64_t generation = 0;
  FileStamp file, log;
  bool empty = true;
};

std::mutex answerMutex;
std::optional<UniDicAnswer> lastAnswer;

// Whether UniDic is missing, asked on the front door's open connection while
// it is open on the main corpus of the settings (a probe of its own would
// open the file and read its schema), and remembered until a maintenance
// step of the process, a commit or another file moves it.
bool uniDicMissing(const Search::DictSearch& door) {
  const auto db = door.corpus ? door.corpus->database() : nullptr;
  if (!db || db->getFilename() != Settings::getMainDatabasePath()) return DictManagement::isUniDicEmpty();
  UniDicAnswer now;
  now.connection = db.get();
  now.generation = Razudud::CorpusBase::processGeneration();
  now.file = stampOf(db->getFilename());
  now.log = stampOf(db->getFilename() + "-wal");
  std::lock_guard lock(answerMutex);
  if (lastAnswer && lastAnswer->connection == now.connection && lastAnswer->generation == now.generation &&
      lastAnswer->file == now.file && lastAnswer->log == now.log)
    return lastAnswer->empty;
  now.empty = DictManagement::isUniDicEmptyOn(*db);
  lastAnswer = now;
  return now.empty;
}

// A tokenizer with what it borrows: the front door's JMdict and UniDic front
// ends, and the UniDic answer it was made for.
struct MadeTokenizer {
  MadeTokenizer(Search::DictSearch& door, bool uniDicEmpty)
      : dict(door.jmdict.get()),
        uniDicEmpty(uniDicEmpty),
        source(door.unidict.get()),
        tokenizer(Tokenizer::makeTokenizer(dict, {20, false, true, true, !uniDicEmpty},
                                           uniDicEmpty ? nullptr : &source)) {}

  Tokenizer::JMDictTokenizerDict dict;
  bool uniDicEmpty;
  Grammar::UniDicLemmatizerSource source;
  std::unique_ptr<Tokenizer::ITokenizer> tokenizer;
};

// The MeCab tokenizer of the last call, kept while every input of the
// factory's choice is the same: a new one per call made a tagger and its
// lattice afresh for every sentence. Any other engine is made per call.
struct KeptTokenizer {
  std::weak_ptr<Search::DictSearch> door;
  std::string folder;
  std::shared_ptr<Tokenizer::MecabModel> model;
  std::unique_ptr<MadeTokenizer> made;
};

std::mutex keptMutex;
KeptTokenizer kept;

// Where Tokenizer::mecabDictionaryDir looks: "unidic-mecab" beside the corpus.
std::string besideCorpus() {
  return (std::filesystem::path(Settings::getMainDatabasePath()).parent_path() / "unidic-mecab").string();
}

// Each call sees the current settings, MeCab folder and state of UniDic.
class CallTokenizer {
 public:
  CallTokenizer() : search(heldFrontDoor()) {
    const bool uniDicEmpty = uniDicMissing(*search);
    std::string folder;
    std::shared_ptr<Tokenizer::MecabModel> model;
    // Busy (another thread, or a call from inside a tokenize): one of its own.
    std::unique_lock lock(keptMutex, std::try_to_lock);
    if (Settings::SettingsManager::get().getString("tokenizer.engine", "auto") != "maxmatch") {
      std::string error;
      // The kept model, still loaded from the files there, answers for the
      // folder too: the model looks at the same two files.
      bool sameModel = false;
      if (lock && kept.made && kept.folder == besideCorpus()) {
        folder = kept.folder;
        model = Tokenizer::mecabModel(folder, error);
        sameModel = model && model == kept.model;
      }
      if (!sameModel) {
        if (lock) kept = {};  // not asked again while its files are gone
        folder = Tokenizer::mecabDictionaryDir();
        model = folder.empty() ? nullptr : Tokenizer::mecabModel(folder, error);
      }
    }
    if (model && lock && kept.made && kept.door.lock() == search && kept.folder == folder &&
        kept.model == model && kept.made->uniDicEmpty == uniDicEmpty) {
      hold = std::move(lock);
      tokenizer = kept.made->tokenizer.get();
      return;
    }
    own = std::make_unique<MadeTokenizer>(*search, uniDicEmpty);
    tokenizer = own->tokenizer.get();
    if (!model || !lock || std::string_view(tokenizer->name()) != "mecab") return;
    kept = {search, folder, model, std::move(own)};
    hold = std::move(lock);
  }

  const Tokenizer::ITokenizer* operator->() const { return tokenizer; }

 private:
  std::shared_ptr<Search::DictSearch> search;
  std::unique_ptr<MadeTokenizer> own;
  std::unique_lock<std::mutex> hold;  // the kept one serves one call at a time
  const Tokenizer::ITokenizer* tokenizer = nullptr;
};

int tokenize(lua_State* L) {
  const std::string text = LuaBinding::checkText(L, 1);
  const std::vector<Tokenizer::Token> tokens = CallTokenizer()->tokenize(text);
  lua_createtable(L, static_cast<int>(tokens.size()), 0);
  lua_Integer index = 0;
  for (const Tokenizer::Token& token : tokens) {
    lua_createtable(L, 0, 5);
    lua_pushlstring(L, token.text.data(), token.text.size());
    lua_setfield(L, -2, "text");
    lua_pushinteger(L, static_cast<lua_Integer>(token.start));
    lua_setfield(L, -2, "start");
    lua_pushinteger(L, static_cast<lua_Integer>(token.end));
    lua_setfield(L, -2, "end");
    lua_pushboolean(L, token.known);
    lua_setfield(L, -2, "known");
    if (token.dict_id) {
      lua_pushinteger(L, static_cast<lua_Integer>(*token.dict_id));
      lua_setfield(L, -2, "dict_id");
    }
    lua_rawseti(L, -2, ++index);
  }
  return 1;
}

int words(lua_State* L) {
  const std::string text = LuaBinding::checkText(L, 1);
  std::vector<std::string> found = CallTokenizer()->words(text);
  return luaPushVectorString(L, found);
}

}  // namespace

void registerTokenizer(lua_State* L) {
  luaL_checkversion(L);
  static const luaL_Reg kMembers[] = {
      {"tokenize", VELRA_LUA_BINDING("Tokenizer_tokenize", tokenize)},
      {"words", VELRA_LUA_BINDING("Tokenizer_words", words)},
      {nullptr, nullptr},
  };
  LuaBinding::setGlobalTable(L, "Tokenizer", kMembers);
}

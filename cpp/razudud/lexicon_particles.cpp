#include "razudud/lexicon_particles.h"

#include <atomic>
#include <mutex>

#include "luabind/lua_context.h"
#include "luabind/lua_table_facade.h"
#include "razudud/unicode/unicode_convert.h"

namespace Tokenizer {

namespace {

using LuaScripting::LuaTableFacade;

constexpr char kModule[] = "LexiconParticles";

// A list filled once from one member of the module. `ready` lets later
// callers skip the Lua mutex; the fill itself runs under it.
template <typename List>
struct LuaFilledList {
  std::atomic<bool> ready{false};
  bool built = false;  // guarded by the Lua mutex
  List list;

  template <typename Fill>
  const List& get(Fill fill) {
    if (ready.load(std::memory_order_acquire)) return list;
    auto& context = LuaScripting::LuaContextManager::getInstance();
    std::lock_guard lock(context.mutex);
    if (!built) {
      List filled = fill();  // a throw leaves the list unbuilt
      list = std::move(filled);
      built = true;
      ready.store(true, std::memory_order_release);
    }
    return list;
  }
};

std::vector<std::string> memberList(const char* member) {
  LuaTableFacade particles(kModule);
  return particles.callNoArgsForStringList(LuaTableFacade::Function, member);
}

}  // namespace

const std::unordered_set<char32_t>& trailingParticles() {
  static LuaFilledList<std::unordered_set<char32_t>> particles;
  return particles.get([] {
    std::unordered_set<char32_t> set;
    for (const std::string& entry : memberList("tokenizerSplit")) {
      const std::u32string decoded = UnicodeConvert::detail::utf8ToUtf32(entry);
      if (decoded.size() == 1) set.insert(decoded[0]);
    }
    return set;
  });
}

const std::vector<std::string>& mergeRefusedPos() {
  static LuaFilledList<std::vector<std::string>> refused;
  return refused.get([] { return memberList("mergeRefusesPos"); });
}

}  // namespace Tokenizer

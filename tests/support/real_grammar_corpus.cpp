/*
 * Builds a grammar corpus from real dictionary data and puts it where the settings look for the
 * main database. The source tables are loaded into a database of their own, merged, and the result
 * copied into place; the fixture does this before it touches the Lua state.
 */
#include "support/real_grammar_corpus.h"

#include <SQLiteCpp/Transaction.h>

#include <filesystem>

#include "luabind/lua_context.h"
#include "settings/paths.h"
#include "support/data_file.h"
#include "support/jmdict_xml_corpus.h"
#include "support/test_corpus.h"
#include "support/unidic_lexicon.h"

namespace velra_test {

bool installRealGrammarCorpus(const std::string& folder, const std::set<std::string>& words) {
  const std::filesystem::path xml = requireDataFile("jmdict/JMdict.gz");
  if (xml.empty()) return false;
  std::filesystem::create_directories(folder);
  const std::string built = folder + "/real-grammar-built.db3";
  {
    // Destroyed at the end of this block, before the merge is given its file.
    TestCorpus corpus(built);
    corpus.createTables();
    if (words.empty()) {
      // Every row: copied inside SQLite, out of no transaction of ours.
      loadJmdictXml(corpus.db(), words, xml.string());
    } else {
      // Rolls back if the load throws before the commit.
      SQLite::Transaction transaction(corpus.db());
      loadJmdictXml(corpus.db(), words, xml.string());
      transaction.commit();
    }
    loadUniDicLexicon(corpus.db(), words);
  }
  // Overwrites, so a corpus already at that path is replaced.
  std::filesystem::copy_file(mergeIntoMainCorpus(folder, built), Settings::getMainDatabasePath(),
                             std::filesystem::copy_options::overwrite_existing);
  return true;
}

void RealGrammarLua::SetUp() {
  // The fixture's env was constructed before this, so the main-database path already lies in its
  // temporary folder.
  if (!installRealGrammarCorpus(env.dir.file("source"), words_)) return;
  LuaScripting::LuaContextManager::getInstance();
}

}  // namespace velra_test

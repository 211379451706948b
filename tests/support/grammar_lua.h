// The shared Lua state over a main corpus of real grammar data, and a form of
// an inflector class instance evaluated in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "luabind/lua_context.h"
#include "support/grammar_corpus.h"
#include "support/lua_eval.h"
#include "support/settings_env.h"

namespace velra_test {

class GrammarLua : public ::testing::Test {
 protected:
  explicit GrammarLua(GrammarCorpusParts parts = {}) : parts_(parts) {}
  void SetUp() override {
    installGrammarCorpus(env.dir.file("source"), parts_);
    LuaScripting::LuaContextManager::getInstance();
  }

  SettingsEnv env;

 private:
  GrammarCorpusParts parts_;
};

// A class method's call on an instance: (module, word, method, expected).
struct FormCase {
  const char* module;
  const char* word;
  const char* method;
  const char* expected;  // the rendered result, e.g. "\"食べた\"" or "nil"
};

inline void expectForms(std::initializer_list<FormCase> cases) {
  for (const FormCase& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + c.word + " " + c.method);
    LuaOutcome got = evalLua(std::string("local i = assert(require('") + c.module + "'):new('" +
                             c.word + "')); return i:" + c.method + "()");
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.value, c.expected);
  }
}

}  // namespace velra_test

/*
 * Compares the table's size, then calls each member and expects a total of one, so the sites must
 * start without calls and no two members may share a site name.
 */
#include "support/timed_members.h"

#include <gtest/gtest.h>

#include "support/lua_eval.h"
#include "support/timed_calls.h"

namespace velra_test {

void expectTimedMembers(const std::string& table, const std::vector<TimedMember>& members) {
  const LuaOutcome count = evalLua("local n = 0 for _ in pairs(" + table +
                                   ") do n = n + 1 end return n");
  EXPECT_EQ(count.value, std::to_string(members.size())) << table << count.error;
  for (const TimedMember& m : members) {
    evalExpression(table + "." + m.call);
    EXPECT_EQ(timedCalls(m.site), 1u) << table << "." << m.call;
  }
}

}  // namespace velra_test

// Checks that a global Lua table has exactly the listed members and that
// calling each once records one call on its own timing site.
#pragma once

#include <string>
#include <vector>

namespace velra_test {

struct TimedMember {
  std::string call;  // the member with its arguments, as in "IDs()"
  std::string site;  // the timing site it records on
};

// Calls `table`.`call` for each member in turn (errors included) and reports
// gtest failures for a member count that differs or a site not called once.
void expectTimedMembers(const std::string& table, const std::vector<TimedMember>& members);

}  // namespace velra_test

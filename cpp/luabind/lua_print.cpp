/*
 * Walks the arguments once, sending each piece to the log and to standard output, and flushes at
 * the end of the line.
 */
#include "luabind/lua_print.h"

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "tinylog/tinylog.h"

int lua_print(lua_State* L) {
  int n = lua_gettop(L);
  for (int i = 1; i <= n; ++i) {
    // Only strings and numbers print; other values keep just their separator.
    if (lua_isstring(L, i)) {
      std::size_t len = 0;
      // The explicit length keeps zero bytes inside a string.
      const char* s = lua_tolstring(L, i, &len);
      VLOG_INFO("{}", std::string_view(s, len));
      std::fwrite(s, 1, len, stdout);
    }
    if (i < n) {
      VLOG_INFO("\t");
      std::fputc('\t', stdout);
    }
  }
  VLOG_INFO("\n");
  std::fputc('\n', stdout);
  std::fflush(stdout);
  return 0;
}

// Debian's EDICT word list (EUC-JP) decoded to UTF-8 by iconv(1); empty
// when the file or iconv is missing.
#pragma once

#include <cstdio>
#include <string>

namespace velra_test {

inline std::string edictUtf8() {
  std::string utf8;
  if (FILE* pipe = popen("iconv -f EUC-JP -t UTF-8 /usr/share/edict/edict 2>/dev/null", "r")) {
    char buf[1 << 16];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) utf8.append(buf, n);
    pclose(pipe);
  }
  return utf8;
}

}  // namespace velra_test

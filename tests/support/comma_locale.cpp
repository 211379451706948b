/*
 * Switches the whole process to a locale with a decimal comma, installed or compiled on demand; a
 * name counts only once localeconv confirms the comma.
 */
#include "support/comma_locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/process.h"

namespace velra_test {

namespace {

bool commaIsDecimalPoint() { return std::strcmp(std::localeconv()->decimal_point, ",") == 0; }

bool trySet(char const* name) { return std::setlocale(LC_ALL, name) && commaIsDecimalPoint(); }

}  // namespace

bool useCommaDecimalLocale(TempDir const& dir) {
  for (char const* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
    if (trySet(name)) return true;
  std::string target = dir.file("de_DE.UTF-8");
  if (runProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", target}) != 0) {
    restoreCLocale();
    return false;
  }
  // glibc searches LOCPATH for compiled locales, so it must be set before the next setlocale call.
  setenv("LOCPATH", dir.path().c_str(), 1);
  if (trySet("de_DE.UTF-8")) return true;
  restoreCLocale();
  return false;
}

void restoreCLocale() { std::setlocale(LC_ALL, "C"); }

}  // namespace velra_test

// Switches the process to a locale whose decimal point is a comma, to prove
// that number text does not follow the host's locale.
#pragma once

#include "support/temp_dir.h"

namespace velra_test {

// Tries the installed locales, else compiles de_DE into `dir` (LOCPATH).
// Returns false, leaving the "C" locale, when neither works.
bool useCommaDecimalLocale(TempDir const& dir);

// Back to the "C" locale.
void restoreCLocale();

}  // namespace velra_test

// The UTF-8 forms of the converters, each on its own timing site, reading a
// view and appending to a string the caller keeps: the public UTF-8 forms
// and the Lua bindings call these, so a call allocates nothing of its own.
#pragma once

#include <string>
#include <string_view>

#include "razudud/kana/kana_types.h"

namespace KanaProc::utf8 {

void toRomaji(std::string_view text, RomanizationType type, std::string& out);
void fromRomaji(std::string_view text, KanaType type, std::string& out);
void toKiriji(std::string_view text, std::string& out);
void fromKiriji(std::string_view text, KanaType type, std::string& out);

}  // namespace KanaProc::utf8

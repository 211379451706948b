// SQL identifiers for names read from a database's own catalogue: quoted, so
// a name never changes what a statement does.
#pragma once

#include <string>
#include <string_view>

namespace Razudud {

// "name" with every double quote inside doubled.
std::string quoteIdentifier(std::string_view name);

}  // namespace Razudud

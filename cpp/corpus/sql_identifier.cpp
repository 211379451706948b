/*
 * Copies the name between double quotes, writing each inner quote twice: a"b becomes "a""b".
 */
#include "corpus/sql_identifier.h"

namespace Razudud {

std::string quoteIdentifier(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += '"';
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace Razudud

// The score of a JMdict priority-tag text (ke_pri or re_pri): a tier for the
// ichi, news, spec1/spec2 and gai tags plus a bonus for the best nf band; 0 to 148.
#pragma once

#include <string>

namespace Search {

unsigned int priorityScore(const std::string& tags);

}  // namespace Search

#include "corpus/corpus_base.h"

#include <SQLiteCpp/Database.h>

namespace Razudud {

// Out of line so the vtable and the connection's destructor live here.
CorpusBase::~CorpusBase() = default;

std::atomic<std::uint64_t> CorpusBase::processGeneration_{0};

}  // namespace Razudud

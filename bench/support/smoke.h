// The CI smoke pass (the environment variable CI set) runs every benchmark
// once on small inputs: it proves they run, not how fast.
#pragma once

#include <cstdlib>

namespace velra_bench {

inline bool smokePass() { return std::getenv("CI") != nullptr; }

// `full` for a measuring run, a `divisor`-th of it for the smoke pass.
inline int smokeScaled(int full, int divisor = 10) { return smokePass() ? full / divisor : full; }

}  // namespace velra_bench

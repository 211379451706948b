// What the XML compiler benchmarks share: one compile(true) in a child
// process of its own under the tests' compiler environment, and the
// compile's counters, its time being the iteration's.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "child_step.h"
#include "dicts/base_dict_compiler.h"
#include "support/compiler_env.h"

namespace velra_bench {

// The compiler that make() returns, made in the child after the settings
// name `urls` as the sources of `dictionary`.
template <typename Make>
StepResult compileInChild(const std::string& dictionary, const std::vector<std::string>& urls, Make&& make) {
  return inChild([&] {
    velra_test::CompilerEnv env;
    env.setDictionary(dictionary, urls, true, 0);
    return make()->compile(true) == Compiled ? 0 : 1;
  });
}

inline void reportCompile(benchmark::State& state, const StepResult& compile) {
  state.SetIterationTime(compile.seconds);
  state.counters["compile_s"] = compile.seconds;
  state.counters["compile_peak_MiB"] = compile.peakMiB;
}

}  // namespace velra_bench

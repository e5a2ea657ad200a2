// The entry of kelvaro_bench. Every bench/*_bench.cpp registers its own
// benchmarks; only this file defines main, so none of them may.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();

// How fast the stage solver searches: distinct states searched per second,
// on one core and shared among threads on a fixed stage of twelve planets
// made here, and on one core on the shipped stages (scripts/bench-solver
// times the largest with many threads). The stage's model (the pulls asked
// of the game) is made once, out of the timing; each iteration is one whole
// search, timed by the search's own clock.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "tools/stage/sample_stages.h"
#include "tools/stage/solver.h"
#include "tools/stage/stage_game.h"
#include "tools/stage/stage_text.h"

namespace {

const char* const TwelvePlanets = TwelvePlanetsStage;

void RunSolver(benchmark::State& state, const TGameRecord& start, int threads) {
  const TStageModel model(start);
  TSolveOptions options;
  options.threads = threads;
  std::uint64_t states = 0, steps = 0;
  for (auto _ : state) {
    const TSolveResult result = Solve(model, options);
    if (result.verdict != TVerdict::Solved) {
      state.SkipWithError(("the stage was not solved: " + VerdictText(result.verdict)).c_str());
      return;
    }
    states += result.statesSearched;
    steps += result.stepsTaken;
    // The time is the search's own; choosing among the wins and measuring
    // their windows afterwards is left out.
    state.SetIterationTime(result.searchSeconds);
    benchmark::DoNotOptimize(result.presses.data());
  }
  state.counters["states/s"] = benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

// The argument is the number of threads.
void BM_SolveTwelvePlanets(benchmark::State& state) {
  RunSolver(state, GameAtStageStart(EncodeStageImage(ParseStageText(TwelvePlanets))), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SolveTwelvePlanets)->Arg(1)->Arg(2)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

// The shipped stages, each as the game loads it from data/.
void BM_SolveShippedStage(benchmark::State& state) {
  const std::string name = StageFileNames[static_cast<std::size_t>(state.range(0))];
  const std::filesystem::path file = std::filesystem::path(KELVARO_SOURCE_DIR) / "data" / name;
  if (!std::filesystem::exists(file)) {
    state.SkipWithError(("no " + file.string()).c_str());
    return;
  }
  state.SetLabel(name);
  RunSolver(state, GameAtStageStart(ReadStageBytes(file.string())), 1);
}
// The later stages search tens of millions of states (stage 11 most), so
// each is searched once.
BENCHMARK(BM_SolveShippedStage)
    ->DenseRange(0, LastStageIndex)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

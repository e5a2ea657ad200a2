// What one frame of each state costs: a whole turn of the loop through the
// real game form on the headless backend (sleeping is instant there), next
// to the floor that any frame must pay, clearing the back buffer and copying
// the playfield, and next to the crash screen drawn by pygame peers (the
// SDL peers are in peers_bench.cpp).
//
// Every benchmark keeps its state fixed across iterations and stops with an
// error if the game leaves it, so each figure is the state it names. No
// benchmark computes a ratio: scripts/bench runs them all as interleaved
// repetitions and takes every ratio from the medians of both sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_game.h"

namespace {

// The back buffer is the window's outer size; only its top-left 400 x 400
// reach the 450 x 450 client area, at (25, 25): the form's own layout.
constexpr int kFieldSide = PaintBox1Bounds.Width, kClientSide = KelvaroClientWidth, kFieldLeft = PaintBox1Bounds.Left;

// The floor: a memset of the whole back buffer and a row-by-row memcpy of
// the playfield into the client area, as the frame's clear and its copy.
void BM_Floor(benchmark::State& state) {
  const TSize outer = THeadlessBackend().outerSize;
  std::vector<TColor> buffer(static_cast<std::size_t>(outer.cx) * outer.cy);
  std::vector<TColor> client(static_cast<std::size_t>(kClientSide) * kClientSide);
  for (auto _ : state) {
    std::memset(buffer.data(), 0, buffer.size() * sizeof(TColor));
    benchmark::ClobberMemory();
    for (int y = 0; y < kFieldSide; ++y) {
      std::memcpy(client.data() + static_cast<std::size_t>(y + kFieldLeft) * kClientSide + kFieldLeft,
                  buffer.data() + static_cast<std::size_t>(y) * outer.cx, kFieldSide * sizeof(TColor));
    }
    benchmark::DoNotOptimize(client.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(outer.cx) + "x" + std::to_string(outer.cy) + " buffer");
}

// Runs frames of one state with `hold` putting the state back before each.
// Fails the benchmark when a frame ends in another state or presents
// anything outside the playfield. A frame whose picture is the one on the
// screen draws and presents nothing: that is what the title, "Ready?",
// "Complete!!" and the closing screen cost after their first frame.
template <class Hold>
void RunFrames(benchmark::State& state, bench::TBenchGame& game, std::int32_t expected, Hold hold) {
  TKelvaro& kelvaro = game.Game();
  hold(kelvaro);
  game.Frame();  // warms the glyph cache, as every frame after the first finds it
  for (auto _ : state) {
    hold(kelvaro);
    game.Frame();
    if (kelvaro.State != expected) {
      state.SkipWithError(("the frame left its state for " + std::to_string(kelvaro.State)).c_str());
      break;
    }
  }
  const TRect field{kFieldLeft, kFieldLeft, kFieldLeft + kFieldSide, kFieldLeft + kFieldSide};
  const TRect shown = game.Backend().lastPresentBox;
  if (shown.Left < field.Left || shown.Top < field.Top || shown.Right > field.Right || shown.Bottom > field.Bottom) {
    state.SkipWithError("a frame presented more than the playfield");
  }
}

// A state reached by setting the game record, as the presses and the pull
// step set it; nothing in the frame of these states changes it again.
void HoldState(benchmark::State& state, std::int32_t gameState, int planets = 5) {
  bench::TScratchDir dir;
  bench::TBenchGame game(bench::SpreadStage(planets));
  RunFrames(state, game, gameState, [gameState](TKelvaro& k) { k.State = gameState; });
}

void BM_FrameTitle(benchmark::State& state) { HoldState(state, gsTitle); }

// The countdown is put back each frame, so "Ready?" never runs out.
void BM_FrameReady(benchmark::State& state) {
  bench::TScratchDir dir;
  bench::TBenchGame game(bench::SpreadStage(5));
  RunFrames(state, game, gsReady, [](TKelvaro& k) {
    k.State = gsReady;
    k.Countdown = CountdownFrames;
  });
}

// One pull step each frame from the stage's start or from a place further
// in, in turn, so that the ball moves in every frame, as in play, and never
// reaches a planet, the edge or the goal.
void BM_FramePlay(benchmark::State& state) {
  bench::TScratchDir dir;
  bench::TBenchGame game(bench::SpreadStage(static_cast<int>(state.range(0))));
  TBody start = game.Game().Ball, further = start;
  further.X += 40, further.Y += 40;
  RunFrames(state, game, gsPlay, [start, further, frame = 0](TKelvaro& k) mutable {
    k.State = gsPlay;
    k.Ball = ++frame % 2 == 0 ? start : further;
  });
  state.SetLabel(std::to_string(game.Game().PlanetHigh + 1) + " planets");
}

// The clear, 3,321 bars, "Bomb!!" and the copy.
void BM_FrameCrashScreen(benchmark::State& state) { HoldState(state, gsBomb); }

void BM_FrameComplete(benchmark::State& state) { HoldState(state, gsComplete); }

void BM_FrameClosingScreen(benchmark::State& state) { HoldState(state, gsAllClear); }

}  // namespace

BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTitle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameReady)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePlay)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCrashScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameComplete)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameClosingScreen)->Unit(benchmark::kMicrosecond);

namespace {

// The pygame styles of bench/peer_crash_screen.py, by benchmark argument.
const char* const kPygameStyles[] = {"idiomatic", "careful", "numpy"};

// The same crash screen drawn by pygame, one child process of 300 frames a
// repetition; the child prints its CPU seconds per frame.
void BM_PeerCrashScreenPygame(benchmark::State& state) {
  const char* style = kPygameStyles[state.range(0)];
  const std::string command = "SDL_VIDEODRIVER=dummy PYGAME_HIDE_SUPPORT_PROMPT=1 /usr/bin/python3 '" +
                              std::string(KELVARO_SOURCE_DIR) + "/bench/peer_crash_screen.py' " + style + " 300 2>&1";
  for (auto _ : state) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, pipe) != nullptr) output += line;
      if (pclose(pipe) != 0) output = "failed: " + output;
    }
    double perFrame = 0;
    const std::size_t at = output.find("cpu_seconds_per_frame ");
    if (at == std::string::npos || std::sscanf(output.c_str() + at, "cpu_seconds_per_frame %lf", &perFrame) != 1 ||
        perFrame <= 0) {
      state.SkipWithError(
          ("the pygame peer gave no figure (are python3-pygame and python3-numpy installed?): " + output).c_str());
      break;
    }
    state.SetIterationTime(perFrame);
  }
  state.SetLabel(style);
}

}  // namespace

// Manual time: the child's own CPU seconds per frame, its start-up left out.
BENCHMARK(BM_PeerCrashScreenPygame)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

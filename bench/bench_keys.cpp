// Key decoder benchmarks: a long mixed terminal input (plain typing, cursor
// and function key sequences, Alt keys, UTF-8 umlauts and box characters,
// a character code page 437 lacks) decoded at once and in terminal-sized reads.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace {

// What a terminal sends, in UTF-8: these are terminal bytes, not program texts.
constexpr std::string_view kPieces[] = {
    "Dampflok BR 01 ", "1936", " ", "Kranwagen", "\r", "\t",  // plain typing
    "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D",                   // arrows
    "\x1b[5~", "\x1b[6~", "\x1b[H", "\x1b[F", "\x1b[2~", "\x1b[3~",
    "\x1bOP", "\x1bOQ", "\x1b[15~", "\x1b[24~",  // F1, F2, F5, F12
    "\x1b[1;5C", "\x1b[1;2A", "\x1b[Z",           // Ctrl+Right, Shift+Up, Shift+Tab
    "\x1bx", "\x1b" "e", "\x1b" "1",              // Alt+X, Alt+E, Alt+1
    "\x7f",                                       // Backspace
    "ä", "ö", "ü", "Ä", "ß", "é",                 // UTF-8 letters code page 437 has
    "─", "║", "€",                                // box characters; the euro sign it lacks
};

// About `size` bytes of mixed input, the same for every run.
std::string MixedInput(std::size_t size) {
  std::mt19937 gen(1999);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
  std::string s;
  s.reserve(size + 32);
  while (s.size() < size) s += kPieces[pick(gen)];
  return s;
}

// DecodeKeys over the whole input at once (a large paste).
void BM_DecodeKeys(benchmark::State& state) {
  const std::string input = MixedInput(static_cast<std::size_t>(state.range(0)));
  std::size_t keys = 0;
  for (auto _ : state) {
    const std::string out = plat::DecodeKeys(input);
    keys = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
  state.SetComplexityN(static_cast<int64_t>(input.size()));
  state.counters["key_bytes"] = static_cast<double>(keys);
}
BENCHMARK(BM_DecodeKeys)->RangeMultiplier(4)->Range(1 << 12, 1 << 18)->Complexity()->Unit(benchmark::kMicrosecond);

// One decoder fed 1 MiB in reads of range(0) bytes, as the terminal loop
// feeds it; the key bytes of each read are taken away before the next.
void BM_KeyDecoderFeed(benchmark::State& state) {
  const std::string input = MixedInput(1 << 20);
  const auto chunk = static_cast<std::size_t>(state.range(0));
  std::string out;
  out.reserve(4096);
  int refused = 0;
  for (auto _ : state) {
    plat::KeyDecoder decoder;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
      out.clear();
      decoder.Feed(std::string_view(input).substr(at, chunk), out);
      benchmark::DoNotOptimize(out.data());
    }
    out.clear();
    decoder.Timeout(out);
    refused = decoder.Refused();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
  state.counters["refused"] = refused;
}
BENCHMARK(BM_KeyDecoderFeed)->ArgName("read_bytes")->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

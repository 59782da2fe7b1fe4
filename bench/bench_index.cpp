// Index engine benchmarks on tables shaped like the model table: Index_On
// of one index with 16-byte keys over 100 000 and 1 000 000 models, against
// coreutils sort of the same keys in the same run; and appending 10 000
// models with the catalogue's five indexes open, with random and with
// ascending model numbers (insertion never rebalances the tree).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/model.h"
#include "app/modelindex.h"
#include "benchsupport.h"
#include "core/bytes.h"
#include "core/errors.h"
#include "index/index.h"
#include "modeltable.h"
#include "platform/backend.h"
#include "table/table.h"
#include "textui/textui.h"

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool Failed(benchmark::State& state, const char* what) {
  if (core::ErrorNr == 0) return false;
  state.SkipWithError((std::string(what) + ": " + core::ErrorText).c_str());
  return true;
}

// Model numbers in no order: record i gets a number scattered by a multiplicative hash.
int32_t ScatteredNumber(int32_t i) { return static_cast<int32_t>((static_cast<uint32_t>(i) * 2654435761u) % 1000000000u); }

// A model whose five key fields are all in no order.
void FillScattered(app::ModelRecordLayout& rec, int32_t i) {
  qxbench::FillRecord(rec, i);
  qxbench::PutNumber(rec.MODELLNR, ScatteredNumber(i));
  qxbench::PutNumber(rec.KENNUNG, ScatteredNumber(i + 1000003) % 100000);
  const int32_t day = ScatteredNumber(i + 2000003) % 3650;
  rec.ARCHIVIERT = textui::IntStr(day % 28 + 1, 2) + "." + textui::IntStr(day / 28 % 12 + 1, 2) + "." +
                   textui::IntStr(2000 + day / 336, 4);
  rec.BEZ = "Lok " + std::to_string(ScatteredNumber(i + 3000017) % 5000);
  qxbench::PutNumber(rec.KATNR, ScatteredNumber(i + 4000037) % 1000000);
}

// The index benchmarked: the model number folded and upper-cased as the
// catalogue's first order does, then six digits of the record number (the
// catalogue's key has the whole record number, which needs a seventh digit
// from record 1 000 000 on): 16 bytes.
std::string NumberKey() {
  return textui::Upper(idx::FoldUmlauts(app::ModelRecord.MODELLNR.str())) +
         textui::IntStr(table::RecNo() % 1000000, 6);
}

// Tables of n scattered models, built once per run and removed at exit.
class Tables {
 public:
  ~Tables() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  std::string Get(int32_t n) {
    if (auto it = made_.find(n); it != made_.end()) return it->second;
    if (dir_.empty()) {
      char tmpl[] = "/tmp/qxbench-tables-XXXXXX";
      if (::mkdtemp(tmpl) == nullptr) return {};
      dir_ = tmpl;
    }
    const std::string base = (dir_ / ("M" + std::to_string(n))).string();
    core::ErrorNr = 0;
    app::CreateModelTable(base + ".DBF");
    table::USE(base, &app::ModelRecord, sizeof app::ModelRecord);
    for (int32_t i = 1; i <= n && core::ErrorNr == 0; ++i) {
      qxbench::FillRecord(app::ModelRecord, i);
      qxbench::PutNumber(app::ModelRecord.MODELLNR, ScatteredNumber(i));
      table::Append();
    }
    const bool ok = core::ErrorNr == 0;
    table::CloseArea();
    if (!ok) return {};
    made_[n] = base;
    return base;
  }

 private:
  fs::path dir_;
  std::map<int32_t, std::string> made_;
};

Tables& ModelTables() {
  static Tables t;
  return t;
}

// Runs a shell command and returns its wall time in milliseconds.
double TimedCommand(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return MsSince(start);
}

// ---- Index_On ---------------------------------------------------------------

// One index over range(0) models per iteration. In the same run: the keys
// written to a file, one per line, and sorted by coreutils sort in byte
// order (LC_ALL=C) with its default threads and with --parallel=1; and the
// floor of reading every record and computing its key.
void BM_IndexOn(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const std::string base = ModelTables().Get(n);
  if (base.empty()) {
    state.SkipWithError("building the model table failed");
    return;
  }
  qxbench::ScratchDir dir;
  core::ErrorNr = 0;
  table::USE(base, &app::ModelRecord, sizeof app::ModelRecord);
  if (Failed(state, "USE")) return;

  auto start = Clock::now();
  {
    std::ofstream keys("keys.txt", std::ios::binary);
    for (int32_t r = 1; r <= n; ++r) {
      int32_t recNo = r;
      table::TableGoRecord(recNo);
      keys << NumberKey() << '\n';
    }
  }
  const double keysMs = MsSince(start);

  double indexMs = 0, sortMs = 0, sortOneMs = 0;
  for (auto _ : state) {
    start = Clock::now();
    idx::Index_On("BENCH", NumberKey);
    const double ms = MsSince(start);
    if (Failed(state, "Index_On")) break;
    indexMs += ms;
    state.SetIterationTime(ms / 1000);
    sortMs += TimedCommand("LC_ALL=C sort keys.txt -o sorted.txt");
    sortOneMs += TimedCommand("LC_ALL=C sort --parallel=1 keys.txt -o sorted.txt");
  }
  table::CloseArea();
  const double runs = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
  state.counters["index_ms"] = indexMs / runs;
  state.counters["sort_ms"] = sortMs / runs;
  state.counters["sort1_ms"] = sortOneMs / runs;
  state.counters["ratio_sort"] = indexMs / sortMs;
  state.counters["ratio_sort1"] = indexMs / sortOneMs;
  state.counters["keys_ms"] = keysMs;
  state.counters["rss_KiB"] = qxbench::ResidentKiB();
}
BENCHMARK(BM_IndexOn)
    ->ArgName("records")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// ---- Appending with the five model indexes ------------------------------------

// Depth of the deepest node and the mean depth of all nodes of an index
// file; nodes only appended always come after their parents.
std::pair<int32_t, double> TreeDepth(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (s.size() < 21) return {0, 0};
  const std::size_t R = static_cast<uint8_t>(s[10]) + 21u;
  const std::size_t nodes = s.size() / R - 1;
  std::vector<int32_t> depth(nodes + 1, 0);
  int32_t deepest = 0;
  double sum = 0;
  for (std::size_t k = 1; k <= nodes; ++k) {
    const auto parent = static_cast<int32_t>(core::GetU32(s.data() + R * k + 16));
    depth[k] = parent > 0 && static_cast<std::size_t>(parent) < k ? depth[static_cast<std::size_t>(parent)] + 1 : 1;
    deepest = std::max(deepest, depth[k]);
    sum += depth[k];
  }
  return {deepest, nodes ? sum / static_cast<double>(nodes) : 0};
}

// range(0) models appended to an empty catalogue with its five indexes
// open, all five key fields in no order; range(1) = 1 gives them ascending
// model numbers instead (each new key the greatest: index 1 grows into a
// chain that every insertion walks). Flush off, so that the index work is
// what is measured; depth_max and depth_mean describe index 1 afterwards.
void BM_AppendFiveIndexes(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const bool ascending = state.range(1) != 0;
  const char* const names[5] = {"QXMODEL0", "QXMODEL1", "QXMODEL2", "QXMODEL3", "QXMODEL4"};
  const table::KeyRoutine keys[5] = {app::ModelKey1, app::ModelKey2, app::ModelKey3, app::ModelKey4, app::ModelKey5};
  std::pair<int32_t, double> depth{};
  double appendMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    qxbench::ScratchDir dir;
    core::ErrorNr = 0;
    app::CreateModelTable(app::kModelTable);
    table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
    for (int k = 0; k < 5; ++k) idx::Index_On(names[k], keys[k]);
    for (int k = 0; k < 5; ++k) idx::Set_Index_To(k + 1, names[k], keys[k]);
    if (Failed(state, "opening the indexes")) break;
    state.ResumeTiming();
    const auto start = Clock::now();
    for (int32_t i = 1; i <= n; ++i) {
      FillScattered(app::ModelRecord, i);
      if (ascending) qxbench::PutNumber(app::ModelRecord.MODELLNR, 100000000 + i);
      table::Append();
    }
    appendMs += MsSince(start);
    state.PauseTiming();
    const bool failed = Failed(state, "Append");
    table::CloseArea();
    depth = TreeDepth("QXMODEL0.IND");
    state.ResumeTiming();
    if (failed) break;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
  state.counters["append_us"] = appendMs * 1000 / (static_cast<double>(state.iterations()) * n);
  state.counters["depth_max"] = depth.first;
  state.counters["depth_mean"] = depth.second;
}
BENCHMARK(BM_AppendFiveIndexes)
    ->ArgNames({"models", "ascending"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // As the catalogue runs after its start-up: headless screen, failures kept
  // in ErrorNr, German country settings.
  plat::StartHeadless();
  core::HaltOnError = false;
  core::ErrorNr = 0;
  table::StartTableEngine();
  idx::StartIndexEngine();
  textui::SetCountry(5);
  const int result = qxbench::RunBenchmarks(argc, argv);
  table::CloseDatabases();
  return result;
}

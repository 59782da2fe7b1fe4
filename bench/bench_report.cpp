// A list of the catalogue printed to a file, as the print command runs it
// ("QXMODEL.LST TO FILE"), over 100 000 models, on the headless back end.
// Floors measured in the same run: the same bytes written to a file in one
// loop (a write per line, as the report writes them, and one big write), and
// the walk over the table that any report of every model needs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model.h"
#include "benchsupport.h"
#include "core/errors.h"
#include "datetime/dates.h"
#include "modeltable.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/system.h"
#include "report/report.h"
#include "screen/windows.h"
#include "table/table.h"
#include "textui/textui.h"

namespace {

constexpr int32_t kModels = 100000;

app::ModelRecordLayout gRecord{};

bool OpenModels(benchmark::State& state) { return qxbench::OpenModelTable(state, gRecord, kModels, 0); }

// The headless back end answers endless polling with an Esc once its script
// is empty; a report polls at every line. A script that renews itself keeps
// the run going as a quiet keyboard would.
void QuietKeyboard() {
  static void (*renew)() = [] { plat::headless::Then(renew); };
  renew();
}

double Ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

template <typename Fn>
double BestMs(Fn&& work) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, Ms(start));
  }
  return best;
}

// The report's lines, each with its line end (and form feeds), as written.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return lines;
}

void WriteLines(const std::vector<std::string>& lines) {
  plat::FileHandle f = plat::kNoHandle;
  plat::Create("FLOOR.TXT", f);
  for (const std::string& line : lines) plat::WriteExact(f, line.data(), static_cast<uint32_t>(line.size()));
  plat::Close(f);
}

void WriteAtOnce(const std::string& bytes) {
  plat::FileHandle f = plat::kNoHandle;
  plat::Create("FLOOR.TXT", f);
  plat::WriteExact(f, bytes.data(), static_cast<uint32_t>(bytes.size()));
  plat::Close(f);
}

void BM_ListToFile(benchmark::State& state) {
  if (!OpenModels(state)) return;
  QuietKeyboard();
  double reportMs = 1e300;
  for (auto _ : state) {
    table::GoTop();
    const auto start = std::chrono::steady_clock::now();
    report::ReportForm("QXMODEL.LST TO FILE LISTE");
    reportMs = std::min(reportMs, Ms(start));
    if (report::ReportAborted != 0) {
      state.SkipWithError(("the report was aborted: " + core::ErrorText).c_str());
      return;
    }
  }
  // The run keeps one record and one line in memory, whatever the table's size.
  const double residentKiB = qxbench::ResidentKiB();
  uint32_t size = 0;
  std::string bytes;
  {
    plat::FileHandle f = plat::kNoHandle;
    plat::Open("LISTE.TXT", plat::kOpenRead, f);
    plat::FileSize(f, size);
    bytes.resize(size);
    plat::ReadExact(f, bytes.data(), size);
    plat::Close(f);
  }
  const std::vector<std::string> lines = SplitLines(bytes);
  const double perLineMs = BestMs([&] { WriteLines(lines); });
  const double atOnceMs = BestMs([&] { WriteAtOnce(bytes); });
  const double walkMs = BestMs([] {
    table::GoTop();
    while (!table::dEOF()) table::SKIP(1);
  });
  table::CloseArea();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["report_ms"] = reportMs;
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["write_lines_ms"] = perLineMs;
  state.counters["write_once_ms"] = atOnceMs;
  state.counters["walk_ms"] = walkMs;
  state.counters["x_write_lines"] = reportMs / perLineMs;
  state.counters["x_write_once"] = reportMs / atOnceMs;
  state.counters["x_walk_and_write"] = reportMs / (walkMs + perLineMs);
  state.counters["rss_KiB"] = residentKiB;
}

BENCHMARK(BM_ListToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // As the catalogue runs: headless screen, failures kept in ErrorNr,
  // German numbers and dates with the century.
  plat::StartHeadless();
  core::HaltOnError = false;
  core::ErrorNr = 0;
  datetime::SetCenturyOn();
  screen::StartWindows();
  report::StartReports();
  table::StartTableEngine();
  textui::StartFormsUtils();
  textui::SetCountry(5);
  ::setenv("QXMODELL_DATA", QX_BENCH_DATA_DIR, 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

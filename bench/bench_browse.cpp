// The table view as the catalogue runs it ("T": the framed window, twelve
// columns, 15 data rows, deleted records hidden) on the headless back end,
// over a table of 100 000 models with every tenth deleted. Each benchmark
// also measures its floor in the same run, the table engine's share of the
// same work, and reports the ratio: what the view adds over reading records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model.h"
#include "benchsupport.h"
#include "browse/browse.h"
#include "core/errors.h"
#include "datetime/dates.h"
#include "forms/gets.h"
#include "modeltable.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "screen/windows.h"
#include "table/table.h"
#include "textui/textui.h"

namespace {

constexpr int32_t kModels = 100000;
constexpr int kWalkKeys = 10000;
constexpr int kPages = 1000;
constexpr int kDataRows = 15;
constexpr const char* kCommand =
    "Fields [MODELLNR KENNUNG BEZ BAUJAHR ANTRIEB LEISTUNG GETRIEBE LAENGE BREITE FARBE "
    "HERSTELLER KATNR ] PLAIN";
constexpr const char* kColumns[] = {"MODELLNR", "KENNUNG",  "BEZ",        "BAUJAHR",
                                    "ANTRIEB",  "LEISTUNG", "GETRIEBE",   "LAENGE",
                                    "BREITE",   "FARBE",    "HERSTELLER", "KATNR"};

app::ModelRecordLayout gRecord{};

bool OpenModels(benchmark::State& state) { return qxbench::OpenModelTable(state, gRecord, kModels, 10); }

// The settings the catalogue gives the view at its start.
void CatalogueView() {
  textui::SetColors(0, 7, 7, 0);
  browse::BrowseWindow(3, 5, 78, 22, 65, "Beenden mit -ESC- oder -Enter- ");
  browse::BrowseColors(14, 4, 0, 7, 14, 0);
  textui::ExplodeDelay = 10;
}

std::string Keys(uint8_t scanCode, int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += plat::Ext(scanCode);
  return keys + "\x1b";
}


// One view from the first model per iteration with `keys` typed; the
// nanoseconds the views took, all iterations together. A view that does not
// end on `lastRecord` (0: any) stops the benchmark with an error.
double RunViews(benchmark::State& state, const std::string& keys, int32_t lastRecord) {
  double total = 0;
  for (auto _ : state) {
    table::GoTop();
    plat::headless::Type(keys);
    const auto start = std::chrono::steady_clock::now();
    browse::BROWSE(kCommand);
    total +=
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (lastRecord != 0 && table::RecNo() != lastRecord) {
      state.SkipWithError(("the view ended on record " + std::to_string(table::RecNo())).c_str());
      break;
    }
  }
  return total;
}

void Report(benchmark::State& state, int64_t stepsPerIteration, double floorNsPerStep,
            double viewNsPerStep) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * stepsPerIteration);
  state.counters["view_ns"] = viewNsPerStep;
  state.counters["floor_ns"] = floorNsPerStep;
  state.counters["ratio"] = viewNsPerStep / floorNsPerStep;
  state.counters["rss_KiB"] = qxbench::ResidentKiB();
}

// 10 000 Down keys from the first model: after the first page every key
// scrolls the rows and draws one new row. Floor: 10 000 SKIP(1).
void BM_BrowseDownWalk(benchmark::State& state) {
  if (!OpenModels(state)) return;
  CatalogueView();
  // Ten thousand visible models on from the first, with every tenth hidden.
  const double total =
      RunViews(state, Keys(plat::scan::Down, kWalkKeys), kWalkKeys + kWalkKeys / 9 + 1);
  const double floor = qxbench::FloorNs([] {
                         table::GoTop();
                         for (int i = 0; i < kWalkKeys; ++i) table::SKIP(1);
                       }) /
                       kWalkKeys;
  table::CloseArea();
  Report(state, kWalkKeys, floor, total / static_cast<double>(state.iterations()) / kWalkKeys);
}

// 1 000 PgDn keys: each shows a new page of 15 models by 12 columns. Floor:
// reading the 15 models of a page and the texts of their 12 shown fields.
void BM_BrowsePage(benchmark::State& state) {
  if (!OpenModels(state)) return;
  CatalogueView();
  const double total = RunViews(state, Keys(plat::scan::PgDn, kPages), 0);
  std::vector<uint8_t> fields;
  for (const char* name : kColumns) fields.push_back(table::FieldNo(name));
  const double floor = qxbench::FloorNs([&] {
                         table::GoTop();
                         for (int page = 0; page < kPages; ++page) {
                           for (int row = 0; row < kDataRows; ++row) {
                             for (uint8_t f : fields) benchmark::DoNotOptimize(table::FieldText(f));
                             table::SKIP(1);
                           }
                           table::SKIP(-1);  // a page starts on the last row of the one before
                         }
                       }) /
                       kPages;
  table::CloseArea();
  Report(state, kPages, floor, total / static_cast<double>(state.iterations()) / kPages);
}

BENCHMARK(BM_BrowseDownWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrowsePage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // As the catalogue runs: headless screen, failures kept in ErrorNr,
  // German dates with the century, deleted models hidden.
  plat::StartHeadless();
  core::HaltOnError = false;
  core::ErrorNr = 0;
  datetime::SetCenturyOn();
  screen::StartWindows();
  table::StartTableEngine();
  textui::StartFormsUtils();
  forms::StartGets();
  browse::StartBrowse();
  textui::SetCountry(5);
  table::HideDeleted = true;
  return qxbench::RunBenchmarks(argc, argv);
}

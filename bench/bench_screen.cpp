// Screen library benchmark: PopLib of the record screen "SCR1" from the
// built COLOR.LIB on the headless back end, with the library file kept open
// (as the program opens it) and reopened for every screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/bytes.h"
#include "benchsupport.h"
#include "core/errors.h"
#include "platform/backend.h"
#include "platform/headless.h"
#include "platform/system.h"
#include "screen/library.h"

namespace {

// Size of the screen's data from its directory entry, 0 when it is not there.
int ScreenDataSize(const screen::LibrarySlot& slot, const std::string& name) {
  const std::string key = screen::NormalizeScreenName(name);
  for (const auto& e : slot.Directory)
    if (std::string(reinterpret_cast<const char*>(e.data()), screen::kEntryNameSize) == key)
      return core::GetU16(e.data() + screen::kEntrySizeAt);
  return 0;
}

// range(0) = 1: OpenLibrary with keepOpen (the program's way); 0: the file
// is opened again for every PopLib.
void BM_PopLibRecordScreen(benchmark::State& state) {
  qxbench::ScratchDir dir;
  const std::string file = plat::FindDataFile("COLOR.LIB");
  if (!std::filesystem::exists(file)) {
    state.SkipWithError("COLOR.LIB not found: build the target screen_libraries or set QXMODELL_DATA");
    return;
  }
  screen::ShiftLibraryRows();  // as the program draws its screens
  const int waitsBefore = plat::headless::ExhaustedReads();
  screen::OpenLibrary(1, "COLOR.LIB", state.range(0) != 0);
  const screen::LibrarySlot* slot = screen::GetLibrarySlot(1);
  if (slot == nullptr || !slot->IsOpen) {
    state.SkipWithError("OpenLibrary(COLOR.LIB) failed");
    return;
  }
  const int size = ScreenDataSize(*slot, "SCR1");
  if (size == 0) {
    state.SkipWithError("COLOR.LIB holds no screen SCR1");
    screen::CloseLibrary(1);
    return;
  }
  for (auto _ : state) screen::PopLib(1, "SCR1");
  screen::CloseLibrary(1);
  // A notice would have waited for a key; the record screen carries no menu.
  if (plat::headless::ExhaustedReads() != waitsBefore)
    state.SkipWithError(("PopLib waited for a key: " + plat::headless::Row(1)).c_str());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["screen_bytes"] = size;
  state.counters["rss_KiB"] = qxbench::ResidentKiB();
}
BENCHMARK(BM_PopLibRecordScreen)->ArgName("keep_open")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The built libraries, unless the caller points elsewhere.
  ::setenv("QXMODELL_DATA", QX_BENCH_DATA_DIR, 0);
  plat::StartHeadless();
  core::HaltOnError = false;
  screen::ClearLibrarySlots();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

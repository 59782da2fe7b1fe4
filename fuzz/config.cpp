// The settings file Install.dat: its record 1 is read as it stands, the
// start-up picks its screen library from it, and writing the record back
// changes no byte. A file too short to hold record 1 ends the program with
// a run-time error by design, so such inputs are not run here.
#include <cstring>

#include "app/config.h"
#include "core/errors.h"
#include "fuzzing.h"
#include "screen/library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  constexpr std::size_t kRecordEnd = 2 * sizeof(app::ConfigRecordLayout);
  if (size < kRecordEnd) return 0;
  fuzzing::Reset();
  const std::string_view bytes = fuzzing::Bytes(data, size);
  fuzzing::WriteFile("Install.dat", bytes);
  app::ReadConfig();
  FUZZ_CHECK(std::memcmp(&app::ConfigRecord, data + kRecordEnd / 2, kRecordEnd / 2) == 0);
  app::WriteConfig();
  FUZZ_CHECK(fuzzing::ReadFile("Install.dat") == bytes);
  return 0;
}

#include "app/config.h"

#include <cstring>

#include "core/errors.h"
#include "platform/files.h"

namespace app {

ConfigRecordLayout ConfigRecord{};

namespace {

constexpr uint32_t kRecordSize = sizeof(ConfigRecordLayout);
constexpr uint32_t kRecordOffset = kRecordSize;  // record 1

constexpr ConfigRecordLayout kDefaults{4, 1, 0, 0, 1, 2, {'D', '-', 0, 0}};

// A failed step of the settings file ends the program, as a run-time error
// of a typed file would, naming the file.
void Check(uint16_t result, plat::FileHandle handle) {
  if (result == 0) return;
  if (handle != plat::kNoHandle) plat::Close(handle);
  core::RunTimeError(result, kConfigFile);
}

plat::FileHandle OpenForUpdate() {
  plat::FileHandle handle = plat::kNoHandle;
  Check(plat::Open(kConfigFile, plat::kOpenReadWrite, handle), handle);
  return handle;
}

// A new settings file with the defaults, created whole: a full disk leaves
// no file behind that would stop every later start. Record 0 is never used;
// it is written as zeros.
void CreateWithDefaults() {
  ConfigRecord = kDefaults;
  uint8_t bytes[2 * kRecordSize] = {};
  std::memcpy(bytes + kRecordOffset, &ConfigRecord, kRecordSize);
  Check(plat::CreateWhole(kConfigFile, bytes, sizeof bytes), plat::kNoHandle);
}

}  // namespace

void ReadConfig() {
  plat::FileHandle handle = plat::kNoHandle;
  if (plat::Open(kConfigFile, plat::kOpenReadWrite, handle) != 0) {
    CreateWithDefaults();
    handle = OpenForUpdate();
  }
  Check(plat::Seek(handle, kRecordOffset), handle);
  Check(plat::ReadExact(handle, &ConfigRecord, kRecordSize), handle);
  Check(plat::Close(handle), plat::kNoHandle);
}

void WriteConfig() {
  const plat::FileHandle handle = OpenForUpdate();
  Check(plat::Seek(handle, kRecordOffset), handle);
  Check(plat::WriteExact(handle, &ConfigRecord, kRecordSize), handle);
  Check(plat::Close(handle), plat::kNoHandle);
}

}  // namespace app

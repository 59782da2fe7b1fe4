#include "app/config.h"

#include "core/errors.h"
#include "platform/files.h"

namespace app {

ConfigRecordLayout ConfigRecord{};

namespace {

constexpr const char* kConfigFile = "Install.dat";
constexpr uint32_t kRecordSize = sizeof(ConfigRecordLayout);
constexpr uint32_t kRecordOffset = kRecordSize;  // record 1

constexpr ConfigRecordLayout kDefaults{4, 1, 0, 0, 1, 2, {'D', '-', 0, 0}};

// A failed step of the settings file ends the program, as a run-time error
// of a typed file would.
void Check(uint16_t result, plat::FileHandle handle) {
  if (result == 0) return;
  if (handle != plat::kNoHandle) plat::Close(handle);
  core::RunTimeError(result);
}

plat::FileHandle OpenForUpdate() {
  plat::FileHandle handle = plat::kNoHandle;
  Check(plat::Open(kConfigFile, plat::kOpenReadWrite, handle), handle);
  return handle;
}

}  // namespace

void ReadConfig() {
  plat::FileHandle handle = plat::kNoHandle;
  if (plat::Open(kConfigFile, plat::kOpenReadWrite, handle) != 0) {
    handle = plat::kNoHandle;
    Check(plat::Create(kConfigFile, handle), handle);
    ConfigRecord = kDefaults;
    // Record 0 is never used; it is written as zeros so the file has no hole.
    const ConfigRecordLayout unused{};
    Check(plat::WriteExact(handle, &unused, kRecordSize), handle);
    Check(plat::WriteExact(handle, &ConfigRecord, kRecordSize), handle);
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

// Screen library files: the directory, every screen it names, and screen
// data drawn on its own. The first input byte chooses: the rest is a whole
// library file, patches (fuzzing::Patch) to a shipped library (bit 1: the
// monochrome one), or one screen's data (bit 2). Every screen is asked for
// and its menu is given a few keys. A library's failures are notices that
// never set ErrorNr; screen data that is not a full screen writes only
// inside its own rectangle; nothing waits for keys that never come.
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "fuzzing.h"
#include "platform/console.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/system.h"
#include "screen/library.h"

namespace {

// The keys a menu gets: a move, a choice, and Esc for what a choice opens.
void MenuKeys() {
  plat::headless::Type(plat::Ext(plat::scan::Down) + plat::Ext(plat::scan::Right) + "\r\x1B\x1B");
}

void DrawScreenData(std::string_view data) {
  std::vector<uint8_t> bytes(data.begin(), data.end());
  uint8_t* mem = plat::VideoMemory();
  for (int i = 0; i < plat::kScreenBytes; ++i) mem[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> before(mem, mem + plat::kScreenBytes);
  MenuKeys();
  screen::DrawLibraryScreen(bytes.data(), static_cast<int>(bytes.size()));
  if (bytes.size() < 12 || bytes[0] != 'S' || bytes[1] != 3) return;
  const int top = bytes[2], left = bytes[3], bottom = bytes[4], right = bytes[5];
  const int cells = (right - left + 1) * (bottom - top + 1);
  if (right >= left && bottom >= top && (cells == 1920 || cells == 2000)) return;
  // A menu shows its highlight and may open notices: only the cells count.
  if (bytes[11] != 0) return;
  for (int row = 1; row <= plat::kScreenRows; ++row)
    for (int col = 1; col <= plat::kScreenCols; ++col) {
      const int at = plat::CellIndex(col, row) * 2;
      const bool changed = mem[at] != before[at] || mem[at + 1] != before[at + 1];
      const bool inside = col >= left && col <= right && row >= top && row <= bottom;
      FUZZ_CHECK(inside || !changed);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzzing::Reset();
  const std::string_view rest = fuzzing::Bytes(data + 1, size - 1);
  if (data[0] & 4) {
    DrawScreenData(rest);
    return 0;
  }
  if (data[0] & 1) {
    std::string file = fuzzing::ReadFile(plat::FindDataFile((data[0] & 2) ? "MONO.LIB" : "COLOR.LIB"));
    FUZZ_CHECK(!file.empty());
    fuzzing::Patch(file, rest);
    fuzzing::WriteFile("T.LIB", file);
  } else {
    fuzzing::WriteFile("T.LIB", rest);
  }
  if (data[0] & 8) screen::ShiftLibraryRows();
  screen::OpenLibrary(1, "T.LIB", (data[0] & 16) != 0);
  FUZZ_CHECK(core::ErrorNr == 0);
  const screen::LibrarySlot* slot = screen::GetLibrarySlot(1);
  if (slot == nullptr || !slot->IsOpen) return 0;
  FUZZ_CHECK(slot->Directory.size() <= screen::kLibMaxScreens);
  std::vector<std::string> names;
  for (const auto& entry : slot->Directory) names.emplace_back(reinterpret_cast<const char*>(entry.data()), 8);
  for (const std::string& name : names) {
    MenuKeys();
    screen::PopLib(1, name);
    FUZZ_CHECK(core::ErrorNr == 0);
  }
  screen::PopLib(1, "FEHLT");
  screen::CloseLibrary(1);
  FUZZ_CHECK(core::ErrorNr == 0);
  return 0;
}

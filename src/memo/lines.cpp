#include "memo/lines.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"

namespace memo {

namespace {

struct Defaults {
  uint16_t maxLines = kDefaultMaxLines;
  uint16_t lineCount = 1;
  bool viewOnly = false;
  bool softReturns = false;
  char softMark = static_cast<char>(174);
  uint32_t releasedCount = 0;
  bool memoryLow = false;
};
constexpr Defaults kDefaults;

// Invariant: empty while LinesReady is off, else MaxLines entries; a null
// entry is a line without storage.
std::vector<std::unique_ptr<std::string>>& Entries() {
  static std::vector<std::unique_ptr<std::string>> entries;
  return entries;
}
bool gReady = false;

bool InList(uint16_t n) { return gReady && n >= 1 && n <= Entries().size(); }

}  // namespace

uint16_t MaxLines = kDefaults.maxLines;
uint16_t LineCount = kDefaults.lineCount;
bool ViewOnly = kDefaults.viewOnly;
bool SoftReturns = kDefaults.softReturns;
char SoftMark = kDefaults.softMark;
uint32_t ReleasedCount = kDefaults.releasedCount;
bool MemoryLow = kDefaults.memoryLow;

bool LinesReady() { return gReady; }

void AllocateLines() {
  Entries().clear();
  Entries().resize(MaxLines);
  gReady = true;
  LineCount = 1;
}

void FreeLines(bool withArray) {
  for (auto& entry : Entries()) entry.reset();
  if (withArray) {
    Entries().clear();
    Entries().shrink_to_fit();
    gReady = false;
  }
}

void ClearLines() {
  FreeLines(false);
  LineCount = 1;
}

std::string_view Line(uint16_t n) {
  if (!InList(n) || !Entries()[n - 1]) return {};
  return *Entries()[n - 1];
}

bool HasStorage(uint16_t n) { return InList(n) && Entries()[n - 1] != nullptr; }

bool StoreLine(std::string_view text, uint16_t n) {
  if (!InList(n)) return false;
  if (plat::MaxAvail() <= kLineMemoryReserve) {
    MemoryLow = true;
    return false;
  }
  Entries()[n - 1] = std::make_unique<std::string>(text.substr(0, kMaxLineLength));
  return true;
}

void FreeLine(uint16_t n) {
  if (!InList(n)) return;
  Entries()[n - 1].reset();
  MemoryLow = plat::MaxAvail() < kLineMemoryReserve;
}

bool InsertLine(uint16_t n) {
  if (!gReady || LineCount >= Entries().size() || n < 1 || n > LineCount + 1) return false;
  auto& e = Entries();
  // The last entry is beyond LineCount and holds nothing of the text.
  e.pop_back();
  e.insert(e.begin() + (n - 1), nullptr);
  ++LineCount;
  return true;
}

void RemoveLine(uint16_t n) {
  if (!gReady || n < 1 || n > LineCount) return;
  auto& e = Entries();
  e.erase(e.begin() + (n - 1));
  e.push_back(nullptr);
  if (LineCount > 1) --LineCount;
}

void StartLines() {
  FreeLines(true);
  MaxLines = kDefaults.maxLines;
  LineCount = kDefaults.lineCount;
  ViewOnly = kDefaults.viewOnly;
  SoftReturns = kDefaults.softReturns;
  SoftMark = kDefaults.softMark;
  ReleasedCount = kDefaults.releasedCount;
  MemoryLow = kDefaults.memoryLow;
}

}  // namespace memo

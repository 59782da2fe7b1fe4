/*
 * Keeps the text as a vector of owned strings in which a null pointer is a line without storage,
 * next to shared settings that other code reads and writes directly. AllocateLines sizes the
 * vector and switches the list on; until then stores and inserts return false and reads give empty
 * text. StoreLine leaves LineCount alone, so a caller that fills the list sets it afterwards.
 * Inserting and removing rotate the pointers, so the strings themselves stay where they are.
 */
#include "memo/lines.h"

#include <algorithm>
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

// Tests the real vector size, because MaxLines can be changed after the array was made.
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
  // The copy is complete before the old string is freed, so `text` may be a view of this very
  // line.
  Entries()[n - 1] = std::make_unique<std::string>(text.substr(0, kMaxLineLength));
  return true;
}

void FreeLine(uint16_t n) {
  if (!InList(n)) return;
  Entries()[n - 1].reset();
  MemoryLow = plat::MaxAvail() < kLineMemoryReserve;
}

bool InsertLine(uint16_t n) { return InsertLines(n, 1); }

void RemoveLine(uint16_t n) { RemoveLines(n, 1); }

bool InsertLines(uint16_t n, uint16_t count) {
  auto& e = Entries();
  // gReady comes first: on an empty vector the unsigned subtraction would wrap. With 1024 entries
  // and 1000 lines, at most 24 fit.
  if (!gReady || n < 1 || n > LineCount + 1 || count > e.size() - LineCount) return false;
  // The last `count` entries are beyond LineCount and hold nothing of the
  // text: they move to n, everything from n on moves back once.
  std::rotate(e.begin() + (n - 1), e.end() - count, e.end());
  LineCount = static_cast<uint16_t>(LineCount + count);
  return true;
}

void RemoveLines(uint16_t n, uint16_t count) {
  if (!gReady || n < 1 || n > LineCount) return;
  count = std::min<uint16_t>(count, static_cast<uint16_t>(LineCount - n + 1));
  auto& e = Entries();
  for (uint16_t i = 0; i < count; ++i) e[n - 1 + i].reset();
  // The emptied entries go to the back, so the vector keeps its size.
  std::rotate(e.begin() + (n - 1), e.begin() + (n - 1 + count), e.end());
  LineCount = static_cast<uint16_t>(std::max(LineCount - count, 1));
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

// Navigation over the visible records, in file order or, through the index
// hooks, in the controlling index's order; and the services the index
// engine calls back.
#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "platform/cp437.h"
#include "table/internal.h"
#include "table/table.h"

namespace table {

namespace detail {

bool Indexed() { return IndexPresent && HasIndex && HasIndex(); }

// The area must be the current one, because RecordToFields fills the current area. ErrorNr is
// cleared first, so callers must test an earlier error before calling; after a failed read the
// field record keeps its old values.
bool ReadAt(WorkArea& a, int32_t recNo, const uint8_t* bytes) {
  core::ErrorNr = 0;
  if (bytes)
    TakeRecord(a, recNo, bytes);
  else
    GetDbfRecord(a, recNo);
  if (core::ErrorNr != 0) return false;
  RecordToFields();
  return true;
}

// ClearRecord blanks just the field record, so RecordBuffer still holds the last bytes read. Loops
// that call this must end by AtEof or a flag of their own, not by asking Hidden again.
void PastEnd(WorkArea& a, bool indexed) {
  ClearRecord();
  a.RecordNo = a.RecordCount + 1;
  a.AtEof = true;
  if (indexed && IndexSync) IndexSync();
}

bool Hidden(const WorkArea& a) {
  if (HideDeleted && a.RecordBuffer && a.RecordBuffer[0] == kDeletedFlag) return true;
  return a.Filter && !a.Filter();
}

}  // namespace detail

using namespace detail;

namespace {

// A hook that is missing although the index engine says it is present acts
// as "no further key".
int32_t Call(int32_t (*hook)(), int32_t fallback) { return hook ? hook() : fallback; }
bool Call(bool (*hook)()) { return hook && hook(); }
void Call(void (*hook)()) {
  if (hook) hook();
}

std::string GoText(const WorkArea& a, int32_t recNo, const char* op) {
  return "Ungültige Datensatznr. = "_cp + std::to_string(recNo) + " " + Datenbank(a) + " [" + op + "]";
}

}  // namespace

// An empty table returns without an error and with its flags as they were. Otherwise candidates
// are read from the top until one is visible; with three records, all hidden, in file order,
// candidate reaches 4 and PastEnd sets RecordNo to 4.
void GoTop() {
  core::ErrorNr = 0;
  if (NoTableOpen("GoTop")) return;
  WorkArea& a = *CurrentWorkArea();
  if (a.RecordCount == 0) return;
  const bool indexed = Indexed();
  int32_t candidate = indexed ? Call(IndexTop, 1) : 1;
  if (core::ErrorNr != 0 || !ReadAt(a, candidate)) return;
  while (!a.AtEof && core::ErrorNr == 0 && Hidden(a)) {
    if (indexed) {
      const int32_t next = Call(IndexNext, candidate);
      if (core::ErrorNr != 0) return;  // the index engine's error stands
      // The same number again means there is no next key.
      candidate = (Call(IndexEof) || next == candidate) ? a.RecordCount + 1 : next;
    } else {
      ++candidate;
    }
    if (candidate <= a.RecordCount) {
      if (!ReadAt(a, candidate)) return;
    } else {
      PastEnd(a, indexed);
    }
  }
  if (indexed) Call(IndexRememberKeys);
}

void GoBottom() {
  core::ErrorNr = 0;
  if (NoTableOpen("GoBottom")) return;
  WorkArea& a = *CurrentWorkArea();
  if (a.RecordCount == 0) return;
  const bool indexed = Indexed();
  int32_t candidate = indexed ? Call(IndexBottom, a.RecordCount) : a.RecordCount;
  if (core::ErrorNr != 0 || !ReadAt(a, candidate)) return;
  bool beginning = false;
  while (!beginning && Hidden(a)) {
    if (indexed) {
      const int32_t prev = Call(IndexPrev, candidate);
      if (core::ErrorNr != 0) return;
      // Without an IndexPrev hook prev equals candidate, so the search stops here instead of
      // reading the same record forever.
      beginning = Call(IndexBof) || prev == candidate;
      candidate = prev;
    } else {
      --candidate;
    }
    if (candidate > 0 && !beginning) {
      if (!ReadAt(a, candidate)) return;
    } else {
      // No visible record at all: end as past the last record.
      beginning = true;
      PastEnd(a, indexed);
    }
  }
  if (indexed) Call(IndexRememberKeys);
}

// Moves one record at a time and counts just the visible ones, with the sign of n. In file order,
// SKIP(2) from record 3 with record 4 hidden reads 4, 5 and 6 and stops on 6.
void SKIP(int32_t n) {
  core::ErrorNr = 0;
  if (NoTableOpen("SKIP()")) return;
  WorkArea& a = *CurrentWorkArea();
  // An empty table says so before "past EOF", although both flags are on.
  if (a.RecordCount == 0 && n != 0) {
    a.AtBof = a.AtEof = true;
    core::RaiseError(212, Datenbank(a) + " ist leer. [SKIP]");
    return;
  }
  if (a.AtEof && n >= 0) {
    core::RaiseError(212, Datenbank(a) + " is past EOF. [SKIP]");
    return;
  }
  if (n == 0) {
    if (a.RecordCount > 0) ReadAt(a, a.RecordNo);
    return;
  }
  if (a.AtBof && n < 0) return;
  a.AtBof = a.AtEof = false;
  const bool indexed = Indexed();
  int32_t counter = 0;
  bool end = false;
  while (counter != n && !end) {
    int32_t candidate = 0;
    if (n > 0) {
      if (indexed) {
        candidate = Call(IndexNext, a.RecordNo);
        end = candidate == a.RecordNo;
      } else {
        candidate = a.RecordNo + 1;
        // On the last of 5 records candidate becomes 6 and is set back to 5, so the read below
        // stays within the table. That read may bring counter to n, but end is tested after the
        // loop and still leads to PastEnd.
        if (candidate > a.RecordCount) {
          end = true;
          candidate = a.RecordCount;
        }
      }
    } else {
      if (indexed) {
        candidate = Call(IndexPrev, a.RecordNo);
        end = candidate == a.RecordNo;
      } else {
        candidate = a.RecordNo - 1;
        if (candidate < 1) {
          end = true;
          candidate = 1;
        }
      }
    }
    if (core::ErrorNr != 0 || !ReadAt(a, candidate)) return;
    if (!Hidden(a)) counter += n > 0 ? 1 : -1;
  }
  if (end) {
    if (n > 0) {
      PastEnd(a, indexed);
    } else {
      GoTop();
      // Set after GoTop, because reading a record clears AtBof.
      a.AtBof = true;
      // With an index in use dBOF asks the index engine instead of AtBof, so the engine has to be
      // told as well.
      if (indexed) Call(IndexSetBof);
    }
  }
  if (indexed) Call(IndexRememberKeys);
}

void GO(int32_t recNo) { detail::GoToRecord(recNo, nullptr); }

// Neither HideDeleted nor Filter is consulted, so a hidden record can be reached by its number.
void detail::GoToRecord(int32_t recNo, const uint8_t* bytes) {
  core::ErrorNr = 0;
  if (NoTableOpen("GO()")) return;
  WorkArea& a = *CurrentWorkArea();
  if (a.RecordCount == 0) {
    a.AtBof = a.AtEof = true;
    ClearRecord();
    core::RaiseError(212, GoText(a, recNo, "GO"));
    return;
  }
  a.AtBof = a.AtEof = false;
  if (recNo < 1 || recNo > a.RecordCount) {
    a.RecordNo = a.RecordCount + 1;
    a.AtEof = true;
    core::RaiseError(212, GoText(a, recNo, "GO"));
    return;
  }
  const bool indexed = Indexed();
  if (ReadAt(a, recNo, bytes) && indexed) {
    Call(IndexSync);
    Call(IndexRememberKeys);
  }
}

bool dEOF() {
  if (NoTableOpen("dEOF")) return false;
  return Indexed() ? Call(IndexEof) : CurrentWorkArea()->AtEof;
}

bool dBOF() {
  if (NoTableOpen("dBOF")) return false;
  return Indexed() ? Call(IndexBof) : CurrentWorkArea()->AtBof;
}

int32_t RecNo() {
  if (NoTableOpen("RecNo")) return 0;
  return CurrentWorkArea()->RecordNo;
}

int32_t RecCount() {
  if (NoTableOpen("RecCount")) return 0;
  return CurrentWorkArea()->RecordCount;
}

// A null pointer removes the filter. The current record is not tested here, so one that the new
// filter hides stays current until the next move.
void Set_Filter_To(bool (*filter)()) {
  if (NoTableOpen("Set_Filter_To")) return;
  CurrentWorkArea()->Filter = filter;
}

int32_t TableRecNo() { return RecNo(); }
int32_t TableRecCount() { return RecCount(); }
std::string TableFileName() { return CurrentDbf(); }

bool RecordVisible() {
  const WorkArea* a = CurrentWorkArea();
  return a && !Hidden(*a);
}

// For a number past the table this does the steps of PastEnd itself, without its IndexSync call;
// recNo is not changed.
void TableGoRecord(int32_t& recNo) {
  if (NoTableOpen("TableGoRecord")) return;
  WorkArea& a = *CurrentWorkArea();
  if (recNo > a.RecordCount) {
    ClearRecord();
    a.RecordNo = a.RecordCount + 1;
    a.AtEof = true;
  } else if (recNo >= 1) {
    ReadAt(a, recNo);
  } else {
    core::RaiseError(212, GoText(a, recNo, "TableGoRecord"));
  }
}

// Visits hidden records too and leaves the area on the last record read, so a caller that needs
// its old position must save it. A false from visit stops the walk.
void TableVisitRecords(int32_t first, int32_t last, bool (*visit)(int32_t recNo, void* context),
                       void* context) {
  if (NoTableOpen("TableVisitRecords")) return;
  WorkArea& a = *CurrentWorkArea();
  first = std::max(first, 1);
  last = std::min(last, a.RecordCount);
  if (first > last) return;
  constexpr uint32_t kBlockBytes = 64 * 1024;
  // Records of 100 bytes come 655 at a time; a record longer than the block still gets room for
  // one.
  const int32_t perRead = static_cast<int32_t>(std::max<uint32_t>(1, kBlockBytes / a.RecordLength));
  std::vector<uint8_t> block(static_cast<std::size_t>(perRead) * a.RecordLength);
  for (int32_t r = first; r <= last;) {
    core::ErrorNr = 0;
    const int32_t wanted = std::min(perRead, last - r + 1);
    // A short block is dropped whole: the records that did arrive are not visited.
    if (detail::ReadRecords(a, r, wanted, block.data()) < wanted) return;
    for (int32_t i = 0; i < wanted; ++i, ++r) {
      if (!ReadAt(a, r, block.data() + static_cast<std::size_t>(i) * a.RecordLength)) return;
      if (!visit(r, context)) return;
    }
  }
}

}  // namespace table

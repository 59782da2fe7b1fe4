// Record updates of the current area: append, replace, delete, recall,
// pack, and the last-update date.
#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/restore.h"
#include "datetime/dates.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "table/internal.h"
#include "table/table.h"

namespace table {

using namespace detail;

void Append() {
  core::ErrorNr = 0;
  if (NoTableOpen("Append")) return;
  WorkArea& a = *CurrentWorkArea();
  FieldsToRecord();
  const bool indexed = Indexed();
  PutDbfRecord(a, a.RecordCount + 1);
  // A failed append left the table as it was; the field record keeps what
  // the caller put there, so that the append can be tried again.
  if (core::ErrorNr != 0) return;
  RecordToFields();
  if (indexed) {
    if (IndexAppend) IndexAppend();
    if (IndexRememberKeys) IndexRememberKeys();
  }
  a.RecordNo = a.RecordCount;
  a.AtEof = a.AtBof = false;
}

void Replace() {
  core::ErrorNr = 0;
  if (NoTableOpen("Replace")) return;
  WorkArea& a = *CurrentWorkArea();
  if (a.RecordNo < 1) {
    core::RaiseError(212, Datenbank(a) + " ist leer. [REPLACE]");
    return;
  }
  if (a.RecordNo > a.RecordCount) {
    core::RaiseError(212, Datenbank(a) + " beim EOF angelangt. [REPLACE]");
    return;
  }
  const bool indexed = Indexed();
  if (indexed && IndexPrepareReplace) {
    IndexPrepareReplace();
    if (core::ErrorNr != 0) return;
  }
  const std::vector<uint8_t> before(a.RecordBuffer, a.RecordBuffer + a.RecordLength);
  FieldsToRecord();
  KeepUnchangedFields(a, before);
  PutDbfRecord(a, a.RecordNo);
  if (core::ErrorNr != 0) {
    // The record goes back as it was, on disk if the disk lets it; the field
    // record keeps the caller's values for another try.
    const core::Restore<uint16_t> error(core::ErrorNr);
    const core::Restore<std::string> text(core::ErrorText);
    std::copy(before.begin(), before.end(), a.RecordBuffer);
    if (plat::Seek(a.DbfFile, static_cast<uint32_t>(a.HeaderLength) +
                                  static_cast<uint32_t>(a.RecordNo - 1) * a.RecordLength) == 0)
      plat::WriteExact(a.DbfFile, a.RecordBuffer, a.RecordLength);
    return;
  }
  RecordToFields();
  if (indexed) {
    if (IndexReplace) IndexReplace();
    if (IndexRememberKeys) IndexRememberKeys();
  }
}

namespace {

void SetDeleted(const char* op, bool deleted) {
  core::ErrorNr = 0;
  if (NoTableOpen(op)) return;
  WorkArea& a = *CurrentWorkArea();
  if (a.RecordNo < 1 || a.RecordNo > a.RecordCount) return;
  if (a.FieldBuffer) a.FieldBuffer[0] = deleted ? 1 : 0;
  a.RecordBuffer[0] = deleted ? kDeletedFlag : kLiveFlag;
  PutDeletedFlag(a, a.RecordNo);
}

}  // namespace

void DeleteRec() { SetDeleted("DeleteRec", true); }
void RecallRec() { SetDeleted("RecallRec", false); }

std::string LUpdate() {
  if (NoTableOpen("LUpdate")) return {};
  const WorkArea& a = *CurrentWorkArea();
  if (a.LastUpdate.size() < 8) return {};
  std::string yy = a.LastUpdate.substr(6, 2);
  if (datetime::CenturyOn) yy = std::to_string(a.LastUpdateYear / 100) + yy;
  return datetime::ArrangeDate(a.LastUpdate.substr(0, 2), a.LastUpdate.substr(3, 2), yy);
}

}  // namespace table

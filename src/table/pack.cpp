// Pack: removing the records marked deleted, in place, so that no failure or
// interruption (a failed write, a full disk, a killed process) loses or
// doubles a record.
//
// Live records move down over the gaps, keeping their order. A move writes
// only below the source recorded in the pack note, so the records from that
// source on are untouched originals: from the note (next target, next source)
// the moves can always be made again with the same result. The note is
// written before a move would reach the noted source, before the file is
// cut, and cleared when the pack is complete; a table opened with a note in
// its header has its pack completed first (OpenDbf). The file never grows,
// so a pack also works on a full disk.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/errors.h"
#include "core/restore.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "table/internal.h"
#include "table/table.h"
#include "textui/textui.h"

namespace table {
namespace {

constexpr uint8_t kNoteSignature[4] = {'Q', 'X', 'P', 'K'};

// Where the next live record goes and the first record not yet looked at.
struct PackNote {
  int32_t target = 0;
  int32_t source = 0;
};

bool CanHoldNote(const WorkArea& a) { return a.Header[0] != kVersion2; }

uint16_t WriteNoteBytes(WorkArea& a) {
  uint16_t rc = plat::Seek(a.DbfFile, dbf3::kPackNoteAt);
  if (rc == 0) rc = plat::WriteExact(a.DbfFile, a.Header + dbf3::kPackNoteAt, dbf3::kPackNoteSize);
  return rc;
}

uint16_t WriteNote(WorkArea& a, const PackNote& n) {
  uint8_t* note = a.Header + dbf3::kPackNoteAt;
  std::memcpy(note, kNoteSignature, sizeof kNoteSignature);
  core::PutU32(note + 4, static_cast<uint32_t>(n.target));
  core::PutU32(note + 8, static_cast<uint32_t>(n.source));
  return WriteNoteBytes(a);
}

uint16_t ClearNote(WorkArea& a) {
  std::memset(a.Header + dbf3::kPackNoteAt, 0, dbf3::kPackNoteSize);
  return WriteNoteBytes(a);
}

void RaisePackError(const WorkArea& a, uint16_t rc) {
  core::RaiseError(rc, "Fehler beim Packen von " + a.FileName);
}

// Esc was pressed: true when the user answers "j".
bool UserAbandons() {
  plat::GotoXY(1, textui::RowColMode ? textui::MessageRow + 1 : textui::MessageRow);
  plat::WriteLn();
  plat::Write("Packen abbrechen? [j/n] ");
  for (;;) {
    const uint8_t key = core::WaitKeyDroppingScan();
    if (key == 'j' || key == 'J') return true;
    if (key == 'n' || key == 'N') return false;
  }
}

// A waiting key during the pack: Esc offers to abandon it while nothing has
// moved yet; every other key, and Esc later, is swallowed.
bool AbandonAsked(bool moved) {
  if (!textui::EscapeEnabled) return false;
  // Records now come a block at a time: without this the keyboard test of
  // every record would count as idle polling, which the console slows down.
  plat::Pump();
  if (!core::KeyReady()) return false;
  return core::WaitKeyDroppingScan() == 27 && !moved && UserAbandons();
}

// Records move in blocks of about this many bytes: one read and one write
// each, where a record at a time cost a read and a write per record.
constexpr uint32_t kMoveBytes = 64 * 1024;

// The live records read but not yet written, and where they go.
class PendingMoves {
 public:
  explicit PendingMoves(const WorkArea& a)
      : length_(a.RecordLength), capacity_(std::max<uint32_t>(1, kMoveBytes / a.RecordLength)),
        bytes_(static_cast<std::size_t>(capacity_) * length_) {}

  bool Empty() const { return count_ == 0; }
  bool Full() const { return count_ == capacity_; }
  int32_t Count() const { return static_cast<int32_t>(count_); }
  int32_t FirstSource() const { return firstSource_; }
  const uint8_t* Bytes() const { return bytes_.data(); }

  void Add(int32_t source, const uint8_t* record) {
    if (count_ == 0) firstSource_ = source;
    std::memcpy(bytes_.data() + static_cast<std::size_t>(count_) * length_, record, length_);
    ++count_;
  }
  void Clear() { count_ = 0; }

 private:
  uint32_t length_, capacity_;
  std::vector<uint8_t> bytes_;
  uint32_t count_ = 0;
  int32_t firstSource_ = 0;
};

// Moves the live records from `state.source` on down to `state.target` on,
// a block at a time. `state` ends past the last record. False when a read,
// write or note write failed (raised) or, with `offerAbandon`, the user
// abandoned before a move.
//
// A block goes to `state.target` only below the noted source. When it would
// reach it, a new note comes first: the target, and the source of the
// block's first record. Nothing at or after the target was written yet, so
// the records from that source on are untouched originals, and every live
// record before it is in place below the target. The most a block can then
// hold is the number of deleted records passed (source - target).
bool MoveRecords(WorkArea& a, PackNote& state, bool offerAbandon, bool& abandoned, bool& moved) {
  PackNote noted = state;
  bool noteWritten = false;
  PendingMoves pending(a);
  const auto flush = [&]() {
    if (pending.Empty()) return true;
    if (CanHoldNote(a) && (!noteWritten || state.target + pending.Count() > noted.source)) {
      noted = {state.target, pending.FirstSource()};
      if (const uint16_t rc = WriteNote(a, noted)) {
        RaisePackError(a, rc);
        return false;
      }
      noteWritten = true;
    }
    if (!detail::RewriteRecords(a, state.target, pending.Count(), pending.Bytes())) return false;
    state.target += pending.Count();
    pending.Clear();
    return true;
  };
  // Room for another record in the block without breaking the rule above.
  const auto roomFor = [&](int32_t next) {
    if (!CanHoldNote(a)) return true;
    const int32_t first = pending.Empty() ? next : pending.FirstSource();
    const int32_t room = std::max(noteWritten ? noted.source - state.target : 0, first - state.target);
    return pending.Count() < room;
  };
  std::vector<uint8_t> block(kMoveBytes + a.RecordLength);
  const int32_t perRead = static_cast<int32_t>(block.size() / a.RecordLength);
  while (state.source <= a.RecordCount) {
    core::ErrorNr = 0;
    const int32_t wanted = std::min(perRead, a.RecordCount - state.source + 1);
    const int32_t got = detail::ReadRecords(a, state.source, wanted, block.data());
    const bool readFailed = got < wanted;
    for (int32_t i = 0; i < got; ++i, ++state.source) {
      if (offerAbandon && AbandonAsked(moved)) {
        abandoned = true;
        return false;
      }
      const uint8_t* record = block.data() + static_cast<std::size_t>(i) * a.RecordLength;
      detail::TakeRecord(a, state.source, record);
      if (record[0] == kDeletedFlag) continue;
      if (pending.Full() || !roomFor(state.source)) {
        if (!flush()) return false;
      }
      pending.Add(state.source, record);
      moved = true;  // on its way: from here on Esc no longer abandons the pack
    }
    if (readFailed) {
      // What was read whole still moves; the error stands.
      const core::Restore<uint16_t> error(core::ErrorNr);
      const core::Restore<std::string> text(core::ErrorText);
      flush();
      return false;
    }
  }
  return flush();
}

// Notes that every move is made, cuts the file behind the kept records and
// puts the end mark into the byte after them (the file never grows), writes
// the header and clears the note.
bool FinishPack(WorkArea& a, const PackNote& state, bool noted) {
  const int32_t kept = state.target - 1;
  const uint32_t end = static_cast<uint32_t>(a.HeaderLength) + static_cast<uint32_t>(kept) * a.RecordLength;
  uint16_t rc = noted ? WriteNote(a, {state.target, a.RecordCount + 1}) : 0;
  // The moved records reach the disk before the tail that still holds their
  // old copies is cut, or a crash in between could keep the cut and lose them.
  if (rc == 0 && noted) rc = plat::Commit(a.DbfFile);
  if (rc == 0) rc = plat::Seek(a.DbfFile, end + 1);
  if (rc == 0) rc = plat::Truncate(a.DbfFile);
  if (rc == 0) rc = plat::Seek(a.DbfFile, end);
  if (rc == 0) rc = plat::WriteExact(a.DbfFile, &kEndOfFile, 1);
  if (rc != 0) {
    RaisePackError(a, rc);
    return false;
  }
  a.RecordCount = kept;
  a.UpdateState = UpdateStateCode::Appended;
  FlushDbf(a);
  rc = core::ErrorNr;
  if (rc == 0 && noted) rc = ClearNote(a);
  if (rc != 0) {
    RaisePackError(a, rc);
    return false;
  }
  return true;
}

// The first deleted record, 0 when there is none. False on a read error or
// when the user abandoned.
bool FindFirstDeleted(WorkArea& a, int32_t& first, bool& abandoned) {
  first = 0;
  for (int32_t i = 1; i <= a.RecordCount; ++i) {
    if (AbandonAsked(false)) {
      abandoned = true;
      return false;
    }
    core::ErrorNr = 0;
    GetDbfRecord(a, i);
    if (core::ErrorNr != 0) return false;
    if (a.RecordBuffer[0] == kDeletedFlag) {
      first = i;
      return true;
    }
  }
  return true;
}

// The area on its first record after a pack, or empty.
void ShowFirstRecord(WorkArea& a) {
  if (a.RecordCount > 0) {
    detail::ReadAt(a, 1);
    a.RecordNo = 1;
    a.AtEof = a.AtBof = false;
  } else {
    ClearRecord();
    a.AtEof = a.AtBof = true;
    a.RecordNo = 0;
  }
}

}  // namespace

namespace detail {

bool HasPackNote(const WorkArea& a) {
  return CanHoldNote(a) &&
         std::memcmp(a.Header + dbf3::kPackNoteAt, kNoteSignature, sizeof kNoteSignature) == 0;
}

bool CompletePack(WorkArea& a) {
  if (!HasPackNote(a)) return true;
  PackNote state;
  state.target = static_cast<int32_t>(core::GetU32(a.Header + dbf3::kPackNoteAt + 4));
  state.source = static_cast<int32_t>(core::GetU32(a.Header + dbf3::kPackNoteAt + 8));
  // The target never passes the records the file holds (after the cut it is
  // the one past them); a note that says otherwise is damage, and following
  // it would stretch the file to the target.
  if (state.target < 1 || state.source < state.target || state.target > a.RecordCount + 1) {
    core::RaiseError(210, core::TrimRight(a.FileName) + " ist keine dBASE Datei.");
    return false;
  }
  const core::Restore<bool> flush(FlushAfterWrite, false);
  bool abandoned = false, moved = false;
  return MoveRecords(a, state, false, abandoned, moved) && FinishPack(a, state, true);
}

}  // namespace detail

void Pack() {
  core::ErrorNr = 0;
  if (NoTableOpen("Pack")) return;
  WorkArea& a = *CurrentWorkArea();
  if (a.RecordCount == 0) return;
  bool done = false, abandoned = false, moved = false;
  {
    const core::Restore<bool> flush(FlushAfterWrite, false);
    int32_t first = 0;
    if (FindFirstDeleted(a, first, abandoned)) {
      PackNote state{first != 0 ? first : a.RecordCount + 1, first != 0 ? first : a.RecordCount + 1};
      // dBASE II headers have no room for the note: their pack cannot be resumed.
      done = MoveRecords(a, state, true, abandoned, moved) && FinishPack(a, state, moved && CanHoldNote(a));
    }
    if (!done && !abandoned && detail::HasPackNote(a)) {
      // Try once to complete what the failure left; the error stands, and
      // what still cannot be done the next open completes.
      const core::Restore<uint16_t> error(core::ErrorNr);
      const core::Restore<std::string> text(core::ErrorText);
      if (detail::CompletePack(a)) ShowFirstRecord(a);
    }
  }
  if (abandoned) {
    GoBottom();
    return;
  }
  if (!done) return;
  ShowFirstRecord(a);
  uint16_t memoError = 0;
  std::string memoErrorText;
  if (a.HasMemo && PackMemo) {
    core::ErrorNr = 0;
    PackMemo();
    memoError = core::ErrorNr;
    memoErrorText = core::ErrorText;
  }
  // The records have moved whatever the memo pack met: the indexes must
  // follow them, and the memo pack's error is still the one told.
  if (detail::Indexed() && IndexReindex) {
    core::ErrorNr = 0;
    IndexReindex();
  }
  if (memoError != 0) {
    core::ErrorNr = memoError;
    core::ErrorText = memoErrorText;
  }
}

}  // namespace table

// The memo file of a work area, reading and writing memo texts, editing a
// memo in the editor, the share in use, and the memo layer's start-up.
#include "memo/memo.h"

#include <algorithm>
#include <map>
#include <memory>

#include "core/bytes.h"
#include "core/errors.h"
#include "forms/gets.h"
#include "memo/internal.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "screen/messages.h"
#include "table/table.h"
#include "textui/textui.h"

namespace memo {

EditOutcome EditResult = EditOutcome::Save;
bool MemoEditing = false;

namespace {

using detail::kEndMark;
// The header block plus one byte. WriteMemo recognises a file without memos by this exact size.
constexpr uint32_t kNewFileSize = kBlockSize + 1;
constexpr uint8_t kCarriageReturn = 13, kLineFeed = 10, kSoftReturn = 141;

// The memo state of one work area (its WorkArea::MemoInfo points here).
struct MemoState {
  plat::FileHandle file = plat::kNoHandle;
  std::string name;
};

// Every memo state, keyed by its work area, so that none is lost when the
// table engine lets go of an area without closing it (at its start-up).
std::map<const table::WorkArea*, std::unique_ptr<MemoState>>& States() {
  static std::map<const table::WorkArea*, std::unique_ptr<MemoState>> states;
  return states;
}

// Null when no area is selected or the area has no memo file open; the other functions take that
// as "no memo".
MemoState* Current() {
  const table::WorkArea* a = table::CurrentWorkArea();
  return a ? static_cast<MemoState*>(a->MemoInfo) : nullptr;
}

// Works from the map alone and does not dereference the area keys, since those areas may already
// be gone.
void CloseAll() {
  for (auto& [area, state] : States()) plat::Close(state->file);
  States().clear();
}

EditorProc gEditor = nullptr;
uint16_t (*gWindowRows)() = nullptr;
// Set while LineCutter drops text, cleared at the start of ReadMemo.
bool gReadCut = false;

std::string WithReason(std::string_view name, std::string_view reason) {
  return std::string(name) + " " + std::string(reason);
}

// One piece of a memo read: bytes into lines, as ReadMemo says.
class LineCutter {
 public:
  // False when a line could not be stored (no memory).
  bool Take(uint8_t c) {
    // Only a line feed directly after a carriage return is dropped; elsewhere it is text. The flag
    // is a member so that a pair split between two pieces still counts as one line end.
    if (afterReturn_) {
      afterReturn_ = false;
      if (c == kLineFeed) return true;
    }
    if (c == kCarriageReturn) {
      afterReturn_ = true;
      return EndLine();
    }
    if (line_.size() < kMaxLineLength)
      line_ += static_cast<char>(c);
    else
      gReadCut = true;
    return true;
  }
  // The text's last line, when it has no line end of its own.
  bool Finish() { return line_.empty() || EndLine(); }
  uint16_t Lines() const { return lines_; }

 private:
  bool EndLine() {
    // Past MaxLines the line is dropped and the read goes on, so false is left for a line that
    // could not be stored.
    if (lines_ >= MaxLines) {
      gReadCut = true;
    } else if (StoreLine(line_, static_cast<uint16_t>(lines_ + 1))) {
      ++lines_;
    } else {
      return false;
    }
    line_.clear();
    return true;
  }

  std::string line_;
  uint16_t lines_ = 0;
  bool afterReturn_ = false;
};

uint16_t ViewRows() {
  return gWindowRows ? gWindowRows() : static_cast<uint16_t>(textui::ScreenRows());
}

uint16_t ReadHeader(plat::FileHandle file, uint8_t (&header)[detail::kHeaderBytes]) {
  // A file shorter than the header is no error here: the bytes not read stay zero.
  std::fill(std::begin(header), std::end(header), 0);
  uint32_t got = 0;
  uint16_t rc = plat::Seek(file, 0);
  if (rc == 0) rc = plat::Read(file, header, sizeof header, got);
  return rc;
}

// The memo text of the line list in file form, with its end mark.
std::string TextBytes() {
  std::string out;
  for (uint16_t n = 1; n <= LineCount; ++n) {
    std::string line(Line(n));
    char end = static_cast<char>(kCarriageReturn);
    if (SoftReturns) {
      // Only the first mark in the line is taken out, and the line end becomes 141, 10 instead of
      // 13, 10. Without SoftReturns the mark is written as ordinary text.
      if (const auto mark = line.find(SoftMark); mark != std::string::npos) {
        line.erase(mark, 1);
        end = static_cast<char>(kSoftReturn);
      }
    }
    out += line;
    out += end;
    out += static_cast<char>(kLineFeed);
  }
  // Two end marks: dBASE III and the readers that follow it look for both.
  out += static_cast<char>(kEndMark);
  out += static_cast<char>(kEndMark);
  return out;
}

// The user chooses how to open a text that was read cut: true to edit it
// (and lose the rest when saving), false to read it only.
bool WantsToEditCutText() {
  const std::string text =
      "Dieser Text ist länger, als der Editor fassen kann: Zeilen über;"_cp +
      "255 Zeichen oder mehr als " + std::to_string(MaxLines) +
      " Zeilen sind abgeschnitten. Wer ihn so;"_cp +
      "speichert, verliert den Rest.;"_cp +
      "J = trotzdem bearbeiten    N = nur lesen CENTERTEXT"_cp;
  // Any answer but J, Escape included, means reading only.
  return screen::MessageBox(text, "JN\x1b") == 'J';
}

void TellSaveFailed(uint16_t error) {
  screen::MessageBox("Der Text konnte nicht gespeichert werden (Fehler "_cp + std::to_string(error) +
                         ").;Der bisherige Text bleibt erhalten.;Taste drücken... CENTERTEXT"_cp,
                     "");
}

}  // namespace

namespace detail {

plat::FileHandle CurrentFile() {
  const MemoState* s = Current();
  return s ? s->file : plat::kNoHandle;
}

// Reads piece by piece until a mark, the file's end or an error. For a 700-byte text the first
// 512-byte piece has no mark and counts whole; the second has it at index 188, which gives 700.
// After an error the result is just the bytes counted so far, so check `rc` first.
uint32_t TextLength(plat::FileHandle file, uint32_t offset, uint32_t fileSize, uint16_t& rc) {
  uint8_t piece[kBlockSize];
  uint32_t length = 0;
  rc = plat::Seek(file, offset);
  while (rc == 0 && offset + length < fileSize) {
    uint32_t got = 0;
    rc = plat::Read(file, piece, sizeof piece, got);
    if (rc != 0 || got == 0) break;
    const uint8_t* end = std::find(piece, piece + got, kEndMark);
    length += static_cast<uint32_t>(end - piece);
    if (end != piece + got) break;
  }
  return length;
}

}  // namespace detail

void MemoOpen(const std::string& baseName) {
  const std::string name = baseName + ".DBT";
  const std::string text = WithReason(name, "[USE or PACK]");
  if (table::NoTableOpen("MemoOpen")) return;
  table::WorkArea& a = *table::CurrentWorkArea();
  uint8_t attributes = 0;
  if (plat::GetAttributes(name, attributes) != 0 || (attributes & plat::kAttrDirectory) != 0) {
    core::RaiseError(plat::doserr::FileNotFound, text);
    return;
  }
  if (a.MemoInfo != nullptr) {
    core::RaiseError(1007, text);
    return;
  }
  if (plat::MaxAvail() < sizeof(MemoState)) {
    core::RaiseError(217, text);
    return;
  }
  // The state is attached to the area only once the file is open; on failure it is freed here and
  // MemoInfo stays null.
  auto state = std::make_unique<MemoState>();
  state->name = name;
  if (const uint16_t rc = plat::Open(name, plat::kOpenReadWrite, state->file)) {
    core::RaiseError(rc, text);
    return;
  }
  // The area gets a plain pointer and the map owns the state. Moving the unique_ptr does not move
  // the object, so the pointer stays valid until MemoClose or CloseAll erases the entry.
  a.MemoInfo = state.get();
  States()[&a] = std::move(state);
}

void MemoClose() {
  table::WorkArea* a = table::CurrentWorkArea();
  MemoState* state = Current();
  if (!state) return;
  // Copied because erasing the map entry destroys the state, and the error text still needs the
  // name.
  const std::string name = state->name;
  const uint16_t rc = plat::Close(state->file);
  // The area is detached even when closing failed; the error is raised only afterwards.
  a->MemoInfo = nullptr;
  States().erase(a);
  if (rc != 0) core::RaiseError(rc, WithReason(name, "[USE, CloseDatabases]"));
}

// True means the error has already been raised and the caller must stop.
bool NoMemoField(std::string_view operation) {
  if (Current()) return false;
  core::RaiseError(1019, table::CurrentDbf() + " No Memo Field [" + std::string(operation) + "]");
  return true;
}

std::string MemoFileName() {
  const table::WorkArea* a = table::CurrentWorkArea();
  return a ? table::MemoBaseName(a->FileName) + ".DBT" : std::string();
}

bool HasMemoFile() { return Current() != nullptr; }

// Loads a memo into the line list, replacing what was there. On failure the error has been raised
// and LineCount is still 1, even if some lines were already stored.
bool ReadMemo(int32_t block) {
  if (!LinesReady()) AllocateLines();
  ClearLines();
  ReleasedCount = 0;
  gReadCut = false;
  // Block 0 stands for "no memo": one empty line and success, without needing a memo file.
  if (block == 0) return true;
  if (NoMemoField("ReadMemo")) return false;
  const plat::FileHandle file = detail::CurrentFile();
  const std::string name = MemoFileName();
  uint32_t size = 0;
  uint16_t rc = plat::FileSize(file, size);
  // The product is taken in 64 bits so that a large block number cannot wrap. In a 1024-byte file
  // block 1 is accepted, while block 2 would start at the file's end and is refused.
  if (rc == 0 && (block < 0 || static_cast<uint64_t>(block) * kBlockSize >= size)) {
    core::RaiseError(1003, name);
    return false;
  }
  if (rc == 0) rc = plat::Seek(file, static_cast<uint32_t>(block) * kBlockSize);
  LineCutter cutter;
  const uint16_t viewRows = ViewRows();
  bool ended = false;
  while (rc == 0 && !ended) {
    uint8_t piece[kBlockSize];
    uint32_t got = 0;
    rc = plat::Read(file, piece, sizeof piece, got);
    if (rc != 0 || got == 0) break;
    // Counts each piece read, a short last one too. WriteMemo later adds this count to the
    // header's released blocks.
    ++ReleasedCount;
    for (uint32_t i = 0; i < got && !ended; ++i) {
      if (piece[i] == kEndMark) {
        ended = true;
        // The second end mark opens a block of its own: it belongs to the copy.
        uint8_t next = 0;
        // A 511-byte text and its first mark fill one block exactly, so the second mark lies in
        // the next block and the count becomes 2. If this extra read fails, the memo still loads.
        uint32_t one = 0;
        if (i + 1 == got && plat::Read(file, &next, 1, one) == 0 && one == 1 && next == kEndMark)
          ++ReleasedCount;
      } else if (!cutter.Take(piece[i])) {
        core::RaiseError(217, "Attempting to read memo " + name);
        return false;
      }
    }
    // With ViewOnly, reading stops after the piece that brings more lines than the window has
    // rows; the rest is neither loaded nor counted.
    if (ViewOnly && cutter.Lines() > viewRows) break;
  }
  if (rc != 0) {
    core::RaiseError(rc, name);
    return false;
  }
  if (!cutter.Finish()) {
    core::RaiseError(217, "Attempting to read memo " + name);
    return false;
  }
  LineCount = std::max<uint16_t>(cutter.Lines(), 1);
  return true;
}

bool ReadWasCut() { return gReadCut; }

// Writes the lines as a new memo at the file's end and returns its first block; the old memo's
// bytes stay untouched. 0 means either an empty text or an error, which callers tell apart by
// core::ErrorNr.
int32_t WriteMemo() {
  if (NoMemoField("WriteMemo")) return 0;
  // An upper bound for the empty test: one empty line gives 1 + 2 = 3 and no memo, a single
  // character gives 4 and is written.
  uint64_t size = 1;
  for (uint16_t n = 1; n <= LineCount; ++n) size += Line(n).size() + 2;
  if (size < 4) return 0;  // one empty line: no memo
  const std::string name = MemoFileName();
  if (plat::DiskFree() <= size) {
    core::RaiseError(1004, name);
    return 0;
  }
  const plat::FileHandle file = detail::CurrentFile();
  uint32_t fileSize = 0;
  uint16_t rc = plat::FileSize(file, fileSize);
  // A new file's end mark is overwritten by the first memo; any other file
  // is filled with zeros up to the next block.
  const uint32_t start =
      fileSize == kNewFileSize ? kBlockSize : static_cast<uint32_t>(detail::BlockCeil(std::max(fileSize, kBlockSize)));
  // In a 513-byte new file both `start` and `from` are 512, so the lone mark is overwritten. In a
  // 1300-byte file `start` is 1536 and `from` 1300: 236 zeros go first and the memo becomes block
  // 3.
  const uint32_t from = std::min(fileSize, start);
  const std::string bytes = std::string(start - from, '\0') + TextBytes();
  if (rc == 0) rc = plat::Seek(file, from);
  if (rc == 0) rc = plat::WriteExact(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  uint8_t header[detail::kHeaderBytes];
  // The header is changed only after the text is written, so a failed text write leaves the next
  // free block as it was.
  if (rc == 0) rc = ReadHeader(file, header);
  if (rc == 0) {
    const uint64_t newSize = static_cast<uint64_t>(from) + bytes.size();
    core::PutU32(header, static_cast<uint32_t>(detail::BlockCeil(newSize) / kBlockSize));
    // These are the blocks of the memo last read, which this copy replaces; the memo being
    // replaced must therefore be the last one passed to ReadMemo.
    if (ReleasedCount > 0)
      core::PutU32(header + detail::kReleasedAt, core::GetU32(header + detail::kReleasedAt) + ReleasedCount);
    rc = plat::Seek(file, 0);
    if (rc == 0) rc = plat::WriteExact(file, header, sizeof header);
  }
  if (rc != 0) {
    core::RaiseError(rc, name);
    return 0;
  }
  return static_cast<int32_t>(start / kBlockSize);
}

// Reports failure by its return code and raises no error. `got` can be less than `count` near the
// file's end.
uint16_t ReadMemoBytes(uint32_t offset, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  const plat::FileHandle file = detail::CurrentFile();
  if (file == plat::kNoHandle) return plat::doserr::InvalidHandle;
  uint16_t rc = plat::Seek(file, offset);
  if (rc == 0) rc = plat::Read(file, buffer, count, got);
  return rc;
}

uint16_t MemoFileSize(uint32_t& size) {
  size = 0;
  const plat::FileHandle file = detail::CurrentFile();
  return file == plat::kNoHandle ? plat::doserr::InvalidHandle : plat::FileSize(file, size);
}

// Must run after StartMemo, which clears both pointers.
void RegisterEditor(EditorProc run, uint16_t (*windowRows)()) {
  gEditor = run;
  gWindowRows = windowRows;
}

bool EditorPresent() { return gEditor != nullptr; }

// Runs one whole edit: load, editor, save. `blockNo` changes only when a save succeeds or the
// editor asks for removal; saving an empty text also makes it 0.
void EditMemo(int32_t& blockNo, const std::string& command) {
  if (NoMemoField("EditMemo")) return;
  // With 1024 lines this asks for more than 14096 free bytes. It comes before AllocateLines, so
  // this return has nothing to free.
  if (plat::MaxAvail() <= static_cast<uint32_t>(MaxLines) * 4 + 10000) {
    core::RaiseError(217, MemoFileName() + " [EditMemo]");
    return;
  }
  AllocateLines();
  // Must be set before ReadMemo, which reads less of the text when it is on.
  ViewOnly = textui::Upper(command).find("SHOW") != std::string::npos;
  const bool read = ReadMemo(blockNo);
  if (read && !gEditor) {
    core::RaiseError(220, "Editor-Unit EDIT ist nicht eingebunden. [EditMemo]");
  } else if (read) {
    // A text that was read cut would lose its rest when saved: the user
    // decides first, and reading only cannot save.
    const bool readOnly = !ViewOnly && ReadWasCut() && !WantsToEditCutText();
    // An editor that reports nothing therefore saves nothing.
    EditResult = EditOutcome::Unchanged;
    MemoEditing = true;
    gEditor(readOnly ? command + " NOEDIT" : command);
    MemoEditing = false;
    // Overrides whatever the editor reported, a removal included, so a cut text opened for reading
    // cannot change the field.
    if (readOnly) EditResult = EditOutcome::Unchanged;
    if (EditResult == EditOutcome::Save) {
      // Cleared so that a nonzero value after WriteMemo can only come from that call.
      core::ErrorNr = 0;
      const int32_t saved = WriteMemo();
      if (core::ErrorNr != 0) {
        const uint16_t error = core::ErrorNr;
        EditResult = EditOutcome::Unchanged;
        TellSaveFailed(error);
        // Put back after the message box so that the caller sees the write's error, whatever the
        // box did to it.
        core::ErrorNr = error;
      } else {
        blockNo = saved;
      }
    } else if (EditResult == EditOutcome::Remove) {
      blockNo = 0;
    }
  }
  FreeLines(true);
}

// The share of memo blocks still in use, from 0 to 1. It is also 1 when there is no memo file or
// the header cannot be read.
double ActiveMemos() {
  if (NoMemoField("ActiveMemos")) return 1;
  uint8_t header[detail::kHeaderBytes];
  if (const uint16_t rc = ReadHeader(detail::CurrentFile(), header)) {
    core::RaiseError(rc, MemoFileName());
    return 1;
  }
  // Block 0 is the header and does not count. With next free block 11 and 4 released, 10 are used
  // and the result is 1 - 4 / 10 = 0.6.
  const double used = static_cast<double>(core::GetU32(header)) - 1;
  const double released = core::GetU32(header + detail::kReleasedAt);
  // Keeps a file without memos from dividing by zero.
  if (used < 1) return 1;
  return std::clamp(1 - released / used, 0.0, 1.0);
}

// Closes files left from an earlier run before resetting the state, then hooks the memo functions
// into the table and forms layers, which call them through these pointers.
void StartMemo() {
  CloseAll();
  StartLines();
  EditResult = EditOutcome::Save;
  MemoEditing = false;
  gEditor = nullptr;
  gWindowRows = nullptr;
  gReadCut = false;
  table::MemoOpen = MemoOpen;
  table::MemoClose = MemoClose;
  table::PackMemo = PackMemoFile;
  forms::MemoEditProc = EditMemo;
  PackProgress = nullptr;
}

}  // namespace memo

// Table files of the dBASE III layout (read, written, created) and of the
// older dBASE II layout (read and updated only): the in-memory field
// descriptor, the WorkArea record that describes one open table, and the
// routines that work on whole files (open, create, close, header write).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace table {

// ---- File format --------------------------------------------------------------
// All numbers little-endian; n = number of fields.
//
// dBASE III (version 3, or 131 when a field is of type M):
//   offset      size  content
//   0           1     version: 3, or 131 with memo fields
//   1           1     year of the last update - 1900 (2026 -> 126)
//   2           1     month, 1..12
//   3           1     day, 1..31
//   4           4     record count (not trusted on open: the file size decides)
//   8           2     header length: 32 * (n + 1) + 1
//   10          2     record length: 1 + sum of the field lengths
//   12          20    reserved, zero
//   32 + 32k    32    field descriptor k + 1 (k = 0 .. n-1)
//   32 + 32n    1     header terminator 13
//   header len  ...   the records, record 1 first, record length bytes each
//   end         1     end-of-file mark 26
//
// Field descriptor (32 bytes):
//   0   11  name, upper case, at most 10 characters, zero-filled
//   11  1   type letter C, D, L, M or N
//   12  4   reserved, zero
//   16  1   field length
//   17  1   decimal count (0 but for N)
//   18  14  reserved, zero
//
// Record: byte 0 deleted flag (blank live, "*" deleted), then the fields in
// descriptor order, each exactly its length, as text. C left-aligned padded
// with blanks; N right-aligned; D eight digits YYYYMMDD or 8 blanks (length
// 8); L "T"/"F" (length 1); M first memo block, right-aligned (length 10),
// or blanks for no memo (as dBASE III leaves it; "0" reads as no memo too).
//
// dBASE II (version 2): header length always 521; bytes 1..2 record count
// (16-bit), 3 month, 4 day, 5 year - 1900, 6..7 record length; 16-byte
// descriptors from offset 8 up to a byte 13 (name 0..10, type 11, length 12,
// decimals 15). No memo fields.
//
// Memo file as created: one 512-byte block whose first 4 bytes hold 1 (the
// next free block), the rest zero, then one byte 26 (513 bytes).

// Offsets of the dBASE III header and field descriptor.
namespace dbf3 {
inline constexpr int kVersion = 0, kYear = 1, kMonth = 2, kDay = 3, kRecordCount = 4,
                     kHeaderLength = 8, kRecordLength = 10, kFirstField = 32, kFieldSize = 32;
inline constexpr int kFieldType = 11, kFieldLength = 16, kFieldDecimals = 17;
// In the reserved bytes: the note of a pack in progress (pack.cpp), 4 bytes
// "QXPK", then the next target and the next source record, 32-bit each.
inline constexpr int kPackNoteAt = 16, kPackNoteSize = 12;
}  // namespace dbf3
// Offsets of the dBASE II header and field descriptor.
namespace dbf2 {
inline constexpr int kRecordCount = 1, kMonth = 3, kDay = 4, kYear = 5, kRecordLength = 6,
                     kFirstField = 8, kFieldSize = 16;
inline constexpr int kFieldType = 11, kFieldLength = 12, kFieldDecimals = 15;
}  // namespace dbf2
inline constexpr int kFieldNameSize = 11;  // at most 10 characters and a zero
inline constexpr uint8_t kVersion2 = 2, kVersion3 = 3, kVersion3Memo = 131;
inline constexpr uint8_t kHeaderEnd = 13, kEndOfFile = 26;
inline constexpr char kDeletedFlag = '*', kLiveFlag = ' ';

inline constexpr int kMaxFields = 128;
inline constexpr int32_t kMaxRecords = 0x7FFFFFFE;
inline constexpr int kMaxHeader = 32 + kMaxFields * 32 + 1;  // 4129
inline constexpr int kDbase2HeaderLength = 521;

// The stored form of a memo field that refers to `block`: the number
// right-aligned in `width`, blanks for block 0 (no memo). Other dBASE readers
// take a stored "0" for a reference to block 0, which holds the file header.
std::string MemoFieldText(uint32_t block, std::size_t width);

// One field in memory; also the entry type of the list handed to CreateDbf.
struct FieldDesc {
  std::string Name;    // at most 10 characters
  char Type = ' ';     // C, D, L, M or N
  uint8_t Length = 0;
  uint8_t Decimals = 0;
  uint16_t Offset = 0;  // first byte in the record; the deleted flag is byte 0
};

// What CloseDbf and FlushDbf still have to write for an open table.
enum class UpdateStateCode : uint8_t { Closed, Clean, Changed, Appended };

// One open table. The table-file fields come first; the work-area fields
// (alias, field record, filter, memo link) follow.
struct WorkArea {
  std::string FileName;  // with extension; the full path is kept (up to 255)
  uint8_t Header[32] = {};
  bool HasMemo = false;
  int16_t HeaderLength = 0;
  uint16_t RecordLength = 0;
  uint8_t NumFields = 0;
  std::vector<FieldDesc> Fields;  // NumFields entries, file order
  UpdateStateCode UpdateState = UpdateStateCode::Closed;
  std::string LastUpdate;         // "MM/DD/YY"
  uint8_t* RecordBuffer = nullptr;  // RecordLength bytes, one record in file form
  int32_t RecordCount = 0;
  int32_t RecordNo = 0;  // 0: no current record; RecordCount + 1: past the end
  bool AtEof = false;
  bool AtBof = false;
  // The open completed a pack that was interrupted: record numbers changed,
  // so indexes of the table must be rebuilt.
  bool PackCompletedAtOpen = false;
  plat::FileHandle DbfFile = plat::kNoHandle;

  uint8_t* FieldBuffer = nullptr;  // the field record (caller's or owned)
  uint16_t FieldBufferSize = 0;
  bool OwnsFieldBuffer = false;
  bool (*Filter)() = nullptr;  // true: the record is shown
  std::string Alias;           // upper case, at most 10 characters
  void* MemoInfo = nullptr;    // owned by the memo layer

  // Four-digit year of LastUpdate, from the header's years-since-1900 byte
  // at open (LastUpdate keeps only two digits).
  int LastUpdateYear = 0;
  // Storage behind RecordBuffer and an owned FieldBuffer.
  std::vector<uint8_t> recordStore;
  std::vector<uint8_t> fieldStore;
  // The field record as RecordToFields last filled it from RecordBuffer: the
  // fields a caller left as they were keep their stored bytes on Replace.
  std::vector<uint8_t> fieldsAsRead;

  WorkArea() = default;
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
};

// Pre: area.FileName holds the name (".DBF" is added when it has no
// extension). Opens the file and loads its header; on failure ErrorNr is set
// (DOS error, 210 not a table file / damaged header, 211 bad field type,
// 217 no memory) and the area holds nothing open.
void OpenDbf(WorkArea& area);

// Writes a new empty table file with fields[0 .. fieldCount-1] (normalised in
// place: upper-case names and types, fixed lengths of D, L, M, zero decimals
// but for N) and, with a field of type M, a new memo file (".DBT"). `area` is
// scratch; on return it holds nothing open. Errors: DOS errors, 211 bad type,
// 220 more than 128 fields, 217 no memory. Nothing is written for 211/220.
void CreateDbf(WorkArea& area, std::string_view fileName, uint8_t fieldCount, FieldDesc* fields);

// Writes the header (and the end mark after appends) when the table changed,
// closes the file and releases the buffers. On a file error it raises
// "Datei:  name [CloseDbf(name)]" and keeps the file open.
void CloseDbf(WorkArea& area);

// Stores today's date and RecordCount into Header and writes its first 8
// bytes at offset 0. The outcome is left in ErrorNr (nothing is raised).
void WriteDbfHeader(WorkArea& area);

// The memo file's base name: FileName without its extension ("X.DBF" -> "X").
std::string MemoBaseName(std::string_view fileName);

}  // namespace table

#include "table/dbf.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "core/country.h"
#include "core/errors.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "table/internal.h"

namespace table {

namespace {

constexpr std::size_t kMaxName = 255;

std::string TwoDigits(int v) {
  v %= 100;
  if (v < 0) v += 100;
  return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

std::string WithExtension(std::string_view name) {
  std::string full = core::DefaultExtension(name, "DBF");
  if (full.size() > kMaxName) full.resize(kMaxName);
  return full;
}

// Gives back everything an open or create had taken, so the area holds nothing.
void Release(WorkArea& a) {
  if (a.DbfFile != plat::kNoHandle) plat::Close(a.DbfFile);
  a.DbfFile = plat::kNoHandle;
  a.recordStore.clear();
  a.recordStore.shrink_to_fit();
  a.RecordBuffer = nullptr;
  a.Fields.clear();
  a.NumFields = 0;
  a.UpdateState = UpdateStateCode::Closed;
}

// Gives back what a failed open had taken when it goes out of scope, unless
// the open came through: every failure path then only raises its error.
class ReleaseOnFailure {
 public:
  explicit ReleaseOnFailure(WorkArea& area) : area_(area) {}
  ~ReleaseOnFailure() {
    if (!opened_) Release(area_);
  }
  void Opened() { opened_ = true; }

 private:
  WorkArea& area_;
  bool opened_ = false;
};

void NotATable(const WorkArea& a) {
  core::RaiseError(210, core::TrimRight(a.FileName) + " ist keine dBASE Datei.");
}

void NoMemoryToOpen(const WorkArea& a) {
  core::RaiseError(217, "Speicher ungenügend zum Öffnen von "_cp + a.FileName);
}

bool ValidType(char t) { return t == 'C' || t == 'D' || t == 'L' || t == 'M' || t == 'N'; }

// One descriptor (dBASE III: 32 bytes, dBASE II: 16 bytes) into a FieldDesc.
bool ConvertDescriptor(const uint8_t* d, bool dbase2, uint16_t& offset, FieldDesc& f,
                       const std::string& fileName) {
  std::size_t n = 1;
  while (n < kFieldNameSize && d[n] != 0) ++n;
  f.Name.assign(reinterpret_cast<const char*>(d), std::min<std::size_t>(n, kFieldNameSize - 1));
  f.Type = static_cast<char>(d[dbase2 ? dbf2::kFieldType : dbf3::kFieldType]);
  f.Length = d[dbase2 ? dbf2::kFieldLength : dbf3::kFieldLength];
  f.Decimals = d[dbase2 ? dbf2::kFieldDecimals : dbf3::kFieldDecimals];
  f.Offset = offset;
  offset = static_cast<uint16_t>(offset + f.Length);
  if (ValidType(f.Type)) return true;
  core::RaiseError(211, "Field: " + f.Name + " [" + std::string(1, f.Type) + "] in " + fileName +
                      " is not a valid field type.");
  return false;
}

bool EnoughMemoryFor(std::size_t bytes) { return bytes < plat::MaxAvail(); }

// ---- Opening a table, stage by stage ----------------------------------------
// Each stage fills its part of the area or raises its error and returns false.

// What the fixed part of a header says about the rest.
struct HeaderLayout {
  bool dbase2 = false;
  uint32_t headerLength = 0;
  uint16_t recordLength = 0;
};

bool OpenTableFile(WorkArea& a) {
  const uint16_t rc = plat::Open(a.FileName, plat::kOpenReadWrite, a.DbfFile);
  if (rc == 0) return true;
  a.DbfFile = plat::kNoHandle;
  core::RaiseError(rc, "Fehler beim Öffnen von "_cp + a.FileName + " [OpenDbf]");
  return false;
}

// The header's first bytes (up to the largest header there can be).
bool ReadHeaderBytes(WorkArea& a, std::vector<uint8_t>& buf, uint32_t& got) {
  const uint16_t rc = plat::Read(a.DbfFile, buf.data(), kMaxHeader, got);
  if (rc == 0) return true;
  core::RaiseError(rc, "Fehler beim Lesen von " + a.FileName);
  return false;
}

// Version, last update, header and record length; refuses what cannot be a
// table of either layout.
bool ReadFixedHeader(WorkArea& a, const std::vector<uint8_t>& buf, uint32_t got,
                     HeaderLayout& h) {
  const uint8_t version = got >= 1 ? buf[0] : 0;
  if (version != kVersion2 && version != kVersion3 && version != kVersion3Memo) {
    NotATable(a);
    return false;
  }
  h.dbase2 = version == kVersion2;
  if (h.dbase2) {
    if (got < kDbase2HeaderLength) {
      NotATable(a);
      return false;
    }
    a.LastUpdate = TwoDigits(buf[dbf2::kMonth]) + "/" + TwoDigits(buf[dbf2::kDay]) + "/" +
                   TwoDigits(buf[dbf2::kYear]);
    a.LastUpdateYear = 1900 + buf[dbf2::kYear];
    a.RecordCount = core::GetU16(buf.data() + dbf2::kRecordCount);
    h.headerLength = kDbase2HeaderLength;
    h.recordLength = core::GetU16(buf.data() + dbf2::kRecordLength);
    a.HasMemo = false;
  } else {
    if (got < dbf3::kFirstField) {
      NotATable(a);
      return false;
    }
    a.HasMemo = version == kVersion3Memo;
    a.LastUpdate = TwoDigits(buf[dbf3::kMonth]) + "/" + TwoDigits(buf[dbf3::kDay]) + "/" +
                   TwoDigits(buf[dbf3::kYear]);
    a.LastUpdateYear = 1900 + buf[dbf3::kYear];
    h.headerLength = core::GetU16(buf.data() + dbf3::kHeaderLength);
    h.recordLength = core::GetU16(buf.data() + dbf3::kRecordLength);
    // A header must hold the 32 fixed bytes and the terminator.
    if (got < h.headerLength || h.headerLength < dbf3::kFirstField + 1) {
      NotATable(a);
      return false;
    }
  }
  // A record holds at least the deleted flag; 0 would divide by zero later.
  if (h.recordLength == 0) {
    NotATable(a);
    return false;
  }
  a.HeaderLength = static_cast<int16_t>(h.headerLength);
  a.RecordLength = h.recordLength;
  return true;
}

bool AllocateRecordBuffer(WorkArea& a, const std::vector<uint8_t>& buf) {
  if (!EnoughMemoryFor(a.RecordLength)) {
    NoMemoryToOpen(a);
    return false;
  }
  a.recordStore.assign(a.RecordLength, ' ');
  a.RecordBuffer = a.recordStore.data();
  a.UpdateState = UpdateStateCode::Clean;
  a.NumFields = 0;
  std::memcpy(a.Header, buf.data(), sizeof a.Header);
  return true;
}

// Descriptors up to the terminator, each wholly before it and inside the
// header; more than 128 of them, or no terminator, is a damaged header. The
// fields must fill the record exactly, or conversions would run past it.
bool ReadDescriptors(WorkArea& a, const std::vector<uint8_t>& buf, const HeaderLayout& h) {
  const uint32_t size = h.dbase2 ? dbf2::kFieldSize : dbf3::kFieldSize;
  uint32_t pos = h.dbase2 ? dbf2::kFirstField : dbf3::kFirstField;
  uint16_t offset = 1;
  std::vector<FieldDesc> fields;
  for (;;) {
    if (pos >= h.headerLength) {
      NotATable(a);
      return false;
    }
    if (buf[pos] == kHeaderEnd) break;
    if (fields.size() == kMaxFields || pos + size >= h.headerLength) {
      NotATable(a);
      return false;
    }
    FieldDesc f;
    if (!ConvertDescriptor(buf.data() + pos, h.dbase2, offset, f, a.FileName)) return false;
    fields.push_back(std::move(f));
    pos += size;
  }
  if (offset != h.recordLength) {
    NotATable(a);
    return false;
  }
  if (!EnoughMemoryFor(fields.size() * 16)) {
    NoMemoryToOpen(a);
    return false;
  }
  a.Fields = std::move(fields);
  a.NumFields = static_cast<uint8_t>(a.Fields.size());
  return true;
}

// A pack that was interrupted is completed before the table is used.
bool CompleteInterruptedPack(WorkArea& a) {
  if (!detail::HasPackNote(a)) return true;
  if (!detail::CompletePack(a)) return false;
  a.PackCompletedAtOpen = true;
  a.RecordNo = a.RecordCount > 0 ? 1 : 0;
  a.AtBof = a.AtEof = a.RecordCount == 0;
  return true;
}

// The record count that the file's size gives (the header's count is not
// trusted), and the position on the first record.
bool CountRecords(WorkArea& a, const HeaderLayout& h) {
  uint32_t fileSize = 0;
  const uint16_t rc = plat::FileSize(a.DbfFile, fileSize);
  if (rc != 0) {
    core::RaiseError(rc, "Fehler beim Lesen von " + a.FileName);
    return false;
  }
  const uint32_t count =
      fileSize > h.headerLength ? (fileSize - h.headerLength) / h.recordLength : 0;
  a.RecordCount = static_cast<int32_t>(std::min<uint32_t>(count, kMaxRecords));
  a.RecordNo = a.RecordCount > 0 ? 1 : 0;
  a.AtBof = a.AtEof = a.RecordCount == 0;
  return true;
}

}  // namespace

std::string MemoFieldText(uint32_t block, std::size_t width) {
  if (block == 0) return std::string(width, ' ');
  const std::string digits = std::to_string(block);
  return std::string(digits.size() < width ? width - digits.size() : 0, ' ') + digits;
}

std::string MemoBaseName(std::string_view fileName) {
  const int slash = std::max(core::LastPos('\\', fileName), core::LastPos('/', fileName));
  const int dot = core::LastPos('.', fileName);
  if (dot > slash) return std::string(fileName.substr(0, static_cast<std::size_t>(dot - 1)));
  return std::string(fileName);
}

void OpenDbf(WorkArea& a) {
  core::ErrorNr = 0;
  a.FileName = WithExtension(a.FileName);
  if (!OpenTableFile(a)) return;
  ReleaseOnFailure guard(a);
  std::vector<uint8_t> buf(kMaxHeader + 1, 0);
  uint32_t got = 0;
  HeaderLayout h;
  if (!ReadHeaderBytes(a, buf, got) || !ReadFixedHeader(a, buf, got, h) ||
      !AllocateRecordBuffer(a, buf) || !ReadDescriptors(a, buf, h) || !CountRecords(a, h) ||
      !CompleteInterruptedPack(a))
    return;
  guard.Opened();
}

void WriteDbfHeader(WorkArea& a) {
  const plat::DateTime now = plat::Now();
  const auto count = static_cast<uint32_t>(a.RecordCount);
  if (a.Header[0] == kVersion2) {
    a.Header[dbf2::kYear] = static_cast<uint8_t>(now.year - 1900);
    a.Header[dbf2::kMonth] = static_cast<uint8_t>(now.month);
    a.Header[dbf2::kDay] = static_cast<uint8_t>(now.day);
    core::PutU16(a.Header + dbf2::kRecordCount, static_cast<uint16_t>(count));
  } else {
    a.Header[dbf3::kYear] = static_cast<uint8_t>(now.year - 1900);
    a.Header[dbf3::kMonth] = static_cast<uint8_t>(now.month);
    a.Header[dbf3::kDay] = static_cast<uint8_t>(now.day);
    core::PutU32(a.Header + dbf3::kRecordCount, count);
  }
  core::ErrorNr = plat::Seek(a.DbfFile, 0);
  if (core::ErrorNr == 0) core::ErrorNr = plat::WriteExact(a.DbfFile, a.Header, 8);
}

void CloseDbf(WorkArea& a) {
  core::ErrorNr = 0;
  if (a.UpdateState == UpdateStateCode::Closed && a.DbfFile == plat::kNoHandle) return;
  uint16_t rc = 0;
  if (a.UpdateState == UpdateStateCode::Changed || a.UpdateState == UpdateStateCode::Appended) {
    WriteDbfHeader(a);
    rc = core::ErrorNr;
    if (rc == 0 && a.UpdateState == UpdateStateCode::Appended) {
      rc = plat::Seek(a.DbfFile, static_cast<uint32_t>(a.HeaderLength) +
                                     static_cast<uint32_t>(a.RecordCount) * a.RecordLength);
      if (rc == 0) rc = plat::WriteExact(a.DbfFile, &kEndOfFile, 1);
    }
  }
  if (rc == 0) rc = plat::Close(a.DbfFile);
  if (rc != 0) {
    core::RaiseError(rc, "Datei:  " + a.FileName + " [CloseDbf(" + a.FileName + ")]");
    return;
  }
  a.DbfFile = plat::kNoHandle;
  Release(a);
}

namespace {

// The header of a new table: descriptors normalised in place (upper-case
// names and types, fixed lengths of D, L and M, no decimals but for N),
// today's date, no records. False with 211 raised for an invalid type.
bool BuildHeader(std::vector<uint8_t>& buf, uint8_t fieldCount, FieldDesc* fields,
                 const std::string& fileName, std::vector<FieldDesc>& list, bool& hasMemo,
                 uint32_t& headerLength, uint32_t& recordLength) {
  hasMemo = false;
  headerLength = dbf3::kFirstField + dbf3::kFieldSize * fieldCount;
  buf[headerLength] = kHeaderEnd;
  ++headerLength;
  core::PutU16(buf.data() + dbf3::kHeaderLength, static_cast<uint16_t>(headerLength));
  recordLength = 1;
  for (int k = 1; k <= fieldCount; ++k) {
    FieldDesc& f = fields[k - 1];
    uint8_t* d = buf.data() + dbf3::kFirstField + dbf3::kFieldSize * (k - 1);
    f.Name = plat::UpCaseAscii(f.Name.substr(0, kFieldNameSize - 1));
    std::memcpy(d, f.Name.data(), f.Name.size());
    f.Type = plat::UpCaseAscii(f.Type);
    if (!ValidType(f.Type)) {
      core::RaiseError(211, "Field: " + f.Name + " [" + std::string(1, f.Type) + "] in " + fileName +
                                " is not a valid field type.");
      return false;
    }
    d[dbf3::kFieldType] = static_cast<uint8_t>(f.Type);
    if (f.Type == 'L') f.Length = 1;
    if (f.Type == 'M') f.Length = 10;
    if (f.Type == 'D') f.Length = 8;
    if (f.Type != 'N') f.Decimals = 0;
    d[dbf3::kFieldLength] = f.Length;
    d[dbf3::kFieldDecimals] = f.Decimals;
    f.Offset = static_cast<uint16_t>(recordLength);
    recordLength += f.Length;
    if (f.Type == 'M') hasMemo = true;
    list.push_back(f);
  }
  buf[dbf3::kVersion] = hasMemo ? kVersion3Memo : kVersion3;
  core::PutU16(buf.data() + dbf3::kRecordLength, static_cast<uint16_t>(recordLength));
  const plat::DateTime now = plat::Now();
  buf[dbf3::kYear] = static_cast<uint8_t>(now.year - 1900);
  buf[dbf3::kMonth] = static_cast<uint8_t>(now.month);
  buf[dbf3::kDay] = static_cast<uint8_t>(now.day);
  buf[headerLength] = kEndOfFile;  // the file: the header, then the end mark
  return true;
}

// An empty memo file: block 0 holds the next free block, 1.
std::vector<uint8_t> EmptyMemoFile() {
  std::vector<uint8_t> memo(513, 0);
  core::PutU32(memo.data(), 1);
  memo[512] = kEndOfFile;
  return memo;
}

}  // namespace

void CreateDbf(WorkArea& a, std::string_view fileName, uint8_t fieldCount, FieldDesc* fields) {
  core::ErrorNr = 0;
  const std::string given(fileName);
  if (fieldCount > kMaxFields) {
    core::RaiseError(220, "Zu viele Felder (höchstens 128) [CreateDbf]"_cp);
    return;
  }
  std::vector<uint8_t> buf(kMaxHeader + 1, 0);
  std::vector<FieldDesc> list;
  bool hasMemo = false;
  uint32_t headerLength = 0, recordLength = 0;
  if (!BuildHeader(buf, fieldCount, fields, WithExtension(given), list, hasMemo, headerLength,
                   recordLength))
    return;
  if (!EnoughMemoryFor(recordLength) || !EnoughMemoryFor(list.size() * 16)) {
    core::RaiseError(217, "Speicher ungenügend zum Erstellen von "_cp + given + " [CreateDbf]");
    return;
  }
  a.FileName = WithExtension(given);
  // Both files are created whole, the memo file first: a failure leaves no
  // table behind, so the next start creates both again.
  if (hasMemo) {
    const std::string memoName = MemoBaseName(a.FileName) + ".DBT";
    const std::vector<uint8_t> memo = EmptyMemoFile();
    if (const uint16_t rc = plat::CreateWhole(memoName, memo.data(), static_cast<uint32_t>(memo.size()))) {
      core::RaiseError(rc, "Erstellung unmöglich für Memo-Datei "_cp + memoName + " [CreateDbf]");
      return;
    }
  }
  if (const uint16_t rc = plat::CreateWhole(a.FileName, buf.data(), headerLength + 1)) {
    core::RaiseError(rc, "Fehler beim Schreiben von " + given + ". [CreateDbf]");
    return;
  }
  a.HasMemo = hasMemo;
  a.HeaderLength = static_cast<int16_t>(headerLength);
  a.RecordLength = static_cast<uint16_t>(recordLength);
  a.RecordCount = 0;
  a.RecordNo = 0;
  std::memcpy(a.Header, buf.data(), sizeof a.Header);
  a.UpdateState = UpdateStateCode::Closed;
}

}  // namespace table

#include "table/dbf.h"

#include <algorithm>
#include <cstring>

#include "core/country.h"
#include "core/errors.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/system.h"

namespace table {

namespace {

constexpr std::size_t kMaxName = 255;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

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

void NotATable(WorkArea& a) {
  Release(a);
  core::RaiseError(210, core::TrimRight(a.FileName) + " ist keine dBASE Datei.");
}

bool ValidType(char t) { return t == 'C' || t == 'D' || t == 'L' || t == 'M' || t == 'N'; }

// One descriptor (dBASE III: 32 bytes, dBASE II: 16 bytes) into a FieldDesc.
bool ConvertDescriptor(const uint8_t* d, bool dbase2, uint16_t& offset, FieldDesc& f,
                       const std::string& fileName) {
  std::size_t n = 1;
  while (n < 11 && d[n] != 0) ++n;
  f.Name.assign(reinterpret_cast<const char*>(d), std::min<std::size_t>(n, 10));
  f.Type = static_cast<char>(d[11]);
  f.Length = dbase2 ? d[12] : d[16];
  f.Decimals = dbase2 ? d[15] : d[17];
  f.Offset = offset;
  offset = static_cast<uint16_t>(offset + f.Length);
  if (ValidType(f.Type)) return true;
  core::RaiseError(211, "Field: " + f.Name + " [" + std::string(1, f.Type) + "] in " + fileName +
                      " is not a valid field type.");
  return false;
}

bool EnoughMemoryFor(std::size_t bytes) { return bytes < plat::MaxAvail(); }

}  // namespace

std::string MemoBaseName(std::string_view fileName) {
  const int slash = std::max(core::LastPos('\\', fileName), core::LastPos('/', fileName));
  const int dot = core::LastPos('.', fileName);
  if (dot > slash) return std::string(fileName.substr(0, static_cast<std::size_t>(dot - 1)));
  return std::string(fileName);
}

void OpenDbf(WorkArea& a) {
  core::ErrorNr = 0;
  a.FileName = WithExtension(a.FileName);
  plat::FileHandle h = plat::kNoHandle;
  uint16_t rc = plat::Open(a.FileName, plat::kOpenReadWrite, h);
  if (rc != 0) {
    core::RaiseError(rc, "Fehler beim Öffnen von "_cp + a.FileName + " [OpenDbf]");
    return;
  }
  a.DbfFile = h;

  std::vector<uint8_t> buf(kMaxHeader + 1, 0);
  uint32_t got = 0;
  rc = plat::Read(h, buf.data(), kMaxHeader, got);
  if (rc != 0) {
    Release(a);
    core::RaiseError(rc, "Fehler beim Lesen von " + a.FileName);
    return;
  }

  const bool dbase2 = got >= 1 && buf[0] == 2;
  if (got < 1 || (buf[0] != 2 && buf[0] != 3 && buf[0] != 131)) return NotATable(a);
  uint32_t headerLength = 0;
  uint16_t recordLength = 0;
  if (dbase2) {
    if (got < kDbase2HeaderLength) return NotATable(a);
    a.LastUpdate = TwoDigits(buf[3]) + "/" + TwoDigits(buf[4]) + "/" + TwoDigits(buf[5]);
    a.LastUpdateYear = 1900 + buf[5];
    a.RecordCount = U16(buf.data() + 1);
    headerLength = kDbase2HeaderLength;
    recordLength = U16(buf.data() + 6);
    a.HasMemo = false;
  } else {
    if (got < 32) return NotATable(a);
    a.HasMemo = buf[0] == 131;
    a.LastUpdate = TwoDigits(buf[2]) + "/" + TwoDigits(buf[3]) + "/" + TwoDigits(buf[1]);
    a.LastUpdateYear = 1900 + buf[1];
    headerLength = U16(buf.data() + 8);
    // A header must hold the 32 fixed bytes and the terminator.
    if (got < headerLength || headerLength < 33) return NotATable(a);
    recordLength = U16(buf.data() + 10);
  }
  // A record holds at least the deleted flag; 0 would divide by zero below.
  if (recordLength == 0) return NotATable(a);
  a.HeaderLength = static_cast<int16_t>(headerLength);
  a.RecordLength = recordLength;

  if (!EnoughMemoryFor(recordLength)) {
    Release(a);
    core::RaiseError(217, "Speicher ungenügend zum Öffnen von "_cp + a.FileName);
    return;
  }
  a.recordStore.assign(recordLength, ' ');
  a.RecordBuffer = a.recordStore.data();
  a.UpdateState = UpdateStateCode::Clean;
  a.NumFields = 0;
  std::memcpy(a.Header, buf.data(), 32);

  // Descriptors up to the terminator, each wholly before it and inside the
  // header; more than 128 of them, or no terminator, is a damaged header.
  const uint32_t size = dbase2 ? 16 : 32;
  uint32_t pos = dbase2 ? 8 : 32;
  uint16_t offset = 1;
  std::vector<FieldDesc> fields;
  for (;;) {
    if (pos >= headerLength) return NotATable(a);
    if (buf[pos] == 13) break;
    if (fields.size() == kMaxFields || pos + size >= headerLength) return NotATable(a);
    FieldDesc f;
    if (!ConvertDescriptor(buf.data() + pos, dbase2, offset, f, a.FileName)) {
      Release(a);
      return;
    }
    fields.push_back(std::move(f));
    pos += size;
  }
  // The fields must fill the record exactly, or conversions would run past it.
  if (offset != recordLength) return NotATable(a);

  if (!EnoughMemoryFor(fields.size() * 16)) {
    Release(a);
    core::RaiseError(217, "Speicher ungenügend zum Öffnen von "_cp + a.FileName);
    return;
  }
  a.Fields = std::move(fields);
  a.NumFields = static_cast<uint8_t>(a.Fields.size());

  uint32_t fileSize = 0;
  rc = plat::FileSize(h, fileSize);
  if (rc != 0) {
    Release(a);
    core::RaiseError(rc, "Fehler beim Lesen von " + a.FileName);
    return;
  }
  const uint32_t count = fileSize > headerLength ? (fileSize - headerLength) / recordLength : 0;
  a.RecordCount = static_cast<int32_t>(std::min<uint32_t>(count, 0x7FFFFFFE));
  if (a.RecordCount > 0) {
    a.RecordNo = 1;
    a.AtBof = a.AtEof = false;
  } else {
    a.RecordNo = 0;
    a.AtBof = a.AtEof = true;
  }
}

void WriteDbfHeader(WorkArea& a) {
  const plat::DateTime now = plat::Now();
  const auto count = static_cast<uint32_t>(a.RecordCount);
  if (a.Header[0] == 2) {
    a.Header[5] = static_cast<uint8_t>(now.year - 1900);
    a.Header[3] = static_cast<uint8_t>(now.month);
    a.Header[4] = static_cast<uint8_t>(now.day);
    PutU16(a.Header + 1, count);
  } else {
    a.Header[1] = static_cast<uint8_t>(now.year - 1900);
    a.Header[2] = static_cast<uint8_t>(now.month);
    a.Header[3] = static_cast<uint8_t>(now.day);
    PutU16(a.Header + 4, count);
    PutU16(a.Header + 6, count >> 16);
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
      const uint8_t mark = 26;
      rc = plat::Seek(a.DbfFile, static_cast<uint32_t>(a.HeaderLength) +
                                     static_cast<uint32_t>(a.RecordCount) * a.RecordLength);
      if (rc == 0) rc = plat::WriteExact(a.DbfFile, &mark, 1);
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

void CreateDbf(WorkArea& a, std::string_view fileName, uint8_t fieldCount, FieldDesc* fields) {
  core::ErrorNr = 0;
  const std::string given(fileName);
  if (fieldCount > kMaxFields) {
    core::RaiseError(220, "Zu viele Felder (höchstens 128) [CreateDbf]"_cp);
    return;
  }
  std::vector<uint8_t> buf(kMaxHeader + 1, 0);
  bool hasMemo = false;
  uint32_t headerLength = 32u * (fieldCount + 1u);
  buf[headerLength] = 13;
  ++headerLength;
  PutU16(buf.data() + 8, headerLength);
  uint32_t recordLength = 1;
  std::vector<FieldDesc> list;
  for (int k = 1; k <= fieldCount; ++k) {
    FieldDesc& f = fields[k - 1];
    uint8_t* d = buf.data() + 32 * k;
    std::string name = f.Name.substr(0, 10);
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    f.Name = name;
    std::memcpy(d, name.data(), name.size());
    if (f.Type >= 'a' && f.Type <= 'z') f.Type = static_cast<char>(f.Type - 'a' + 'A');
    if (!ValidType(f.Type)) {
      core::RaiseError(211, "Field: " + f.Name + " [" + std::string(1, f.Type) + "] in " +
                          WithExtension(given) + " is not a valid field type.");
      return;
    }
    d[11] = static_cast<uint8_t>(f.Type);
    if (f.Type == 'L') f.Length = 1;
    if (f.Type == 'M') f.Length = 10;
    if (f.Type == 'D') f.Length = 8;
    if (f.Type != 'N') f.Decimals = 0;
    d[16] = f.Length;
    d[17] = f.Decimals;
    f.Offset = static_cast<uint16_t>(recordLength);
    recordLength += f.Length;
    if (f.Type == 'M') hasMemo = true;
    list.push_back(f);
  }
  buf[0] = hasMemo ? 131 : 3;
  PutU16(buf.data() + 10, recordLength);

  a.FileName = WithExtension(given);
  plat::FileHandle h = plat::kNoHandle;
  uint16_t rc = plat::Create(a.FileName, h);
  if (rc == 0) {
    rc = plat::WriteExact(h, buf.data(), headerLength + 1);
    if (rc != 0) plat::Close(h);
  }
  if (rc != 0) {
    core::RaiseError(rc, "Fehler beim Schreiben von " + given + ". [CreateDbf]");
    return;
  }
  a.DbfFile = h;
  a.HasMemo = hasMemo;
  a.HeaderLength = static_cast<int16_t>(headerLength);
  a.RecordLength = static_cast<uint16_t>(recordLength);
  a.UpdateState = UpdateStateCode::Appended;
  a.RecordCount = 0;
  a.RecordNo = 0;
  std::memcpy(a.Header, buf.data(), 32);
  if (!EnoughMemoryFor(recordLength) || !EnoughMemoryFor(list.size() * 16)) {
    Release(a);
    core::RaiseError(217, "Speicher ungenügend zum Erstellen von "_cp + given + " [CreateDbf]");
    return;
  }
  a.recordStore.assign(recordLength, ' ');
  a.RecordBuffer = a.recordStore.data();
  a.Fields = std::move(list);
  a.NumFields = fieldCount;
  CloseDbf(a);
  if (core::ErrorNr != 0) {
    Release(a);  // the error was raised; give the handle back all the same
    return;
  }
  if (!hasMemo) return;

  const std::string memoName = MemoBaseName(a.FileName) + ".DBT";
  rc = plat::Create(memoName, h);
  if (rc != 0) {
    core::RaiseError(rc, "Erstellung unmöglich für Memo-Datei "_cp + memoName + " [CreateDbf]");
    return;
  }
  std::vector<uint8_t> memo(513, 0);
  memo[0] = 1;
  memo[512] = 26;
  rc = plat::WriteExact(h, memo.data(), 513);
  const uint16_t closeRc = plat::Close(h);
  if (rc == 0) rc = closeRc;
  if (rc != 0) core::RaiseError(rc, memoName + " [CreateDbf]");
}

}  // namespace table

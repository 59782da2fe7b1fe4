// The record buffer (one record in file form), its field record (typed
// values) and the operations that describe the fields.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/country.h"
#include "core/errors.h"
#include "core/numbers.h"
#include "datetime/dates.h"
#include "textui/textui.h"
#include "platform/cp437.h"
#include "table/internal.h"
#include "table/table.h"

namespace table {

using detail::ElementSize;
using detail::RecordPosition;

namespace {

uint64_t RecordPosition64(const WorkArea& a, int32_t recNo) {
  return static_cast<uint64_t>(a.HeaderLength) +
         static_cast<uint64_t>(recNo - 1) * static_cast<uint64_t>(a.RecordLength);
}

// The largest file offset the engine can address: a table may not grow past it.
constexpr uint64_t kLargestOffset = 0xFFFFFFFFu;

// What an append changes, kept so that a failed one leaves the table exactly
// as it was: the area's counters and header, the file's size and the bytes
// the new record and its end mark go over.
class AppendUndo {
 public:
  explicit AppendUndo(const WorkArea& a)
      : count_(a.RecordCount), recNo_(a.RecordNo), state_(a.UpdateState),
        tailAt_(RecordPosition(a, a.RecordCount + 1)) {
    std::memcpy(header_, a.Header, sizeof header_);
  }

  // Reads what the append will overwrite; an error number when it cannot.
  // The table is its file's one writer: the size the file layer knows is the
  // file's, and asking the host for it each time would cost a system call
  // per append.
  uint16_t Save(const WorkArea& a) {
    uint16_t rc = plat::KnownSize(a.DbfFile, size_);
    if (rc != 0 || size_ <= tailAt_) return rc;
    tail_.resize(std::min<std::size_t>(size_ - tailAt_, a.RecordLength + 1u));
    rc = plat::Seek(a.DbfFile, tailAt_);
    if (rc == 0) rc = plat::ReadExact(a.DbfFile, tail_.data(), static_cast<uint32_t>(tail_.size()));
    return rc;
  }

  // Puts file and area back; a file that refuses even that keeps what it has.
  void Restore(WorkArea& a) const {
    if (plat::Seek(a.DbfFile, tailAt_) == 0 && !tail_.empty())
      plat::WriteExact(a.DbfFile, tail_.data(), static_cast<uint32_t>(tail_.size()));
    if (plat::Seek(a.DbfFile, size_) == 0) plat::Truncate(a.DbfFile);
    if (std::memcmp(header_, a.Header, sizeof header_) != 0 && plat::Seek(a.DbfFile, 0) == 0)
      plat::WriteExact(a.DbfFile, header_, sizeof header_);
    std::memcpy(a.Header, header_, sizeof header_);
    a.RecordCount = count_;
    a.RecordNo = recNo_;
    a.UpdateState = state_;
  }

 private:
  int32_t count_, recNo_;
  UpdateStateCode state_;
  uint32_t tailAt_;
  uint32_t size_ = 0;
  std::vector<uint8_t> tail_;
  uint8_t header_[sizeof WorkArea::Header];
};

// Writes RecordBuffer as record RecordCount + 1 (and, with FlushAfterWrite,
// header and end mark). A table that would grow past the largest offset is
// refused as a full disk; any failure leaves file and area as before.
void AppendRecord(WorkArea& a) {
  const auto fail = [&a](uint16_t rc) {
    core::RaiseError(rc, "Datei:  " + a.FileName + " [Replace/Append/PutDbfRecord]");
  };
  const int32_t recNo = a.RecordCount + 1;
  const uint64_t end = RecordPosition64(a, recNo) + a.RecordLength + 1;  // with the end mark
  if (end > kLargestOffset || recNo > kMaxRecords) return fail(plat::doserr::WriteFault);
  ActivityStep();
  AppendUndo undo(a);
  if (const uint16_t rc = undo.Save(a)) return fail(rc);
  a.RecordCount = a.RecordNo = recNo;
  a.UpdateState = UpdateStateCode::Appended;
  uint16_t rc = plat::Seek(a.DbfFile, RecordPosition(a, recNo));
  if (rc == 0) rc = plat::WriteExact(a.DbfFile, a.RecordBuffer, a.RecordLength);
  if (rc == 0 && FlushAfterWrite) {
    FlushDbf(a);
    rc = core::ErrorNr;
  }
  if (rc == 0) return;
  undo.Restore(a);
  fail(rc);
}

// The conversions between the record buffer and the field record run for
// every record read and written: they work in place and allocate nothing.

std::string RightAligned(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string FixedText(double value, int decimals) { return textui::FixedPoint(value, 0, decimals); }

// What a number field may hold after its leading blanks: a sign, digits,
// a point with digits (".50" too) and an exponent, as other programs write them.
constexpr core::NumberSyntax kStoredNumber{true, true, true, 1.7e308};

bool AllBlanks(std::string_view s) {
  constexpr uint64_t kBlanks = 0x2020202020202020u;
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word != kBlanks) return false;
  }
  for (; i < s.size(); ++i)
    if (s[i] != ' ') return false;
  return true;
}

std::string_view WithoutLeadingBlanks(std::string_view s) {
  const std::size_t start = s.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : s.substr(start);
}

// The part of `s` from 1-based `index`, `count` long, clipped to the text.
std::string_view Part(std::string_view s, int index, int count) {
  if (index < 1 || static_cast<std::size_t>(index) > s.size()) return {};
  return s.substr(static_cast<std::size_t>(index) - 1, static_cast<std::size_t>(count));
}

// Copies n < 256 bytes. Field texts are short and of every length: the
// compiler's inline memcpy for a size it cannot see uses `rep movs`, whose
// start-up cost is several times the copy itself; overlapping 16-, 8- and
// 4-byte moves are not.
inline void CopyShort(uint8_t* to, const uint8_t* from, std::size_t n) {
  if (n >= 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// A text element: its length byte, then at most `capacity` characters.
void PutElementText(uint8_t* element, std::string_view text, std::size_t capacity) {
  const std::size_t n = std::min(text.size(), capacity);
  element[0] = static_cast<uint8_t>(n);
  CopyShort(element + 1, reinterpret_cast<const uint8_t*>(text.data()), n);
}

std::string_view ElementView(const uint8_t* element, std::size_t capacity) {
  return {reinterpret_cast<const char*>(element + 1), std::min<std::size_t>(element[0], capacity)};
}

std::string ElementText(const uint8_t* element, std::size_t capacity) {
  return std::string(ElementView(element, capacity));
}

// Eight stored bytes YYYYMMDD rearranged into the date layout of DateFormat
// and CenturyOn, whatever they hold (other programs store "1999 1 1" or
// "       0"); only blanks, or zero bytes, give the empty date.
void PutDateElement(uint8_t* element, std::string_view stored) {
  const datetime::DateLayout l = datetime::CurrentDateLayout();
  char text[16];
  std::size_t n = 0;
  if (stored.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos)
    n = l.ArrangeInto(text, "  ", "  ", std::string_view("    ", static_cast<std::size_t>(l.yearDigits)));
  else
    n = l.ArrangeInto(text, stored.substr(4, 2), stored.substr(6, 2),
                      l.yearDigits == 4 ? stored.substr(0, 4) : stored.substr(2, 2));
  PutElementText(element, std::string_view(text, n), 10);
}

// The date text of a field record element as eight stored bytes; a
// two-digit year is taken in the current century.
void PutStoredDate(uint8_t* out, std::string_view text) {
  std::memset(out, ' ', 8);
  // An empty date of any layout: blanks and separators only.
  if (text.find_first_not_of(" /-.") == std::string_view::npos) return;
  const datetime::DateLayout l = datetime::CurrentDateLayout();
  const std::string_view year = Part(text, l.YearAt(), l.yearDigits);
  const std::string_view month = Part(text, l.MonthAt(), 2);
  const std::string_view day = Part(text, l.DayAt(), 2);
  std::size_t n = 0;
  const auto add = [&](std::string_view p) {
    const std::size_t k = std::min(p.size(), 8 - n);
    if (k > 0) std::memcpy(out + n, p.data(), k);
    n += k;
  };
  if (year.size() + month.size() + day.size() == 6) add(core::CurrentCentury());
  add(year);
  add(month);
  add(day);
}

// `digits` right-aligned in a field of `width` bytes; a longer text keeps
// its first `width` characters, or becomes `width` stars with `starsWhenLonger`.
void PutRightAligned(uint8_t* out, std::size_t width, std::string_view digits, bool starsWhenLonger) {
  if (digits.size() > width) {
    if (starsWhenLonger)
      std::memset(out, '*', width);
    else
      std::memcpy(out, digits.data(), width);
    return;
  }
  const std::size_t pad = width - digits.size();
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, digits.data(), digits.size());
}

std::string_view IntegerText(int32_t value, char (&buf)[16]) {
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

// Field number n valid for the current area; 220 otherwise.
bool BadFieldNo(const WorkArea& a, uint8_t n, const char* op, bool zeroAllowed) {
  if ((n == 0 && !zeroAllowed) || n > a.NumFields) {
    core::RaiseError(220, "Ungültige Feldnr. ["_cp + op + "(" + std::to_string(n) + ")]");
    return true;
  }
  return false;
}

uint32_t ElementOffset(const WorkArea& a, uint8_t n) {
  uint32_t pos = 1;
  for (uint8_t k = 1; k < n; ++k) pos += ElementSize(a.Fields[k - 1]);
  return pos;
}

}  // namespace

namespace detail {

uint32_t ElementSize(const FieldDesc& f) {
  switch (f.Type) {
    case 'C': return f.Length + 1u;
    case 'D': return 11;
    case 'L': return 1;
    case 'N': return f.Decimals > 0 ? 6 : 4;
    case 'M': return 4;
    default: return 0;
  }
}

std::string Datenbank(const WorkArea& a) { return "Datenbank \"" + a.FileName + "\""; }

uint32_t RecordPosition(const WorkArea& a, int32_t recNo) {
  return static_cast<uint32_t>(a.HeaderLength) +
         static_cast<uint32_t>(recNo - 1) * static_cast<uint32_t>(a.RecordLength);
}

void KeepUnchangedFields(WorkArea& a, const std::vector<uint8_t>& before) {
  const std::vector<uint8_t>& read = a.fieldsAsRead;
  if (read.size() != a.FieldBufferSize || before.size() != a.RecordLength) return;
  const uint8_t* fr = a.FieldBuffer;
  if (fr[0] == read[0]) a.RecordBuffer[0] = before[0];
  uint32_t pos = 1;
  for (const FieldDesc& f : a.Fields) {
    const uint32_t size = ElementSize(f);
    if (pos + size > a.FieldBufferSize) break;
    if (std::memcmp(fr + pos, read.data() + pos, size) == 0)
      std::memcpy(a.RecordBuffer + f.Offset, before.data() + f.Offset, f.Length);
    pos += size;
  }
}

}  // namespace detail

namespace {

// What every record read does before the bytes arrive; false (212 raised)
// for a number outside the table.
bool StartRead(WorkArea& a, int32_t recNo) {
  if (recNo > a.RecordCount || recNo < 1) {
    core::RaiseError(212, "Ungültige Datensatznr. = "_cp + std::to_string(recNo).substr(0, 6) + " (" +
                        a.FileName + ")  [GetDbfRecord]");
    return false;
  }
  ActivityStep();
  if (ReadProgress) ReadProgress();
  a.AtEof = a.AtBof = false;
  return true;
}

}  // namespace

void detail::TakeRecord(WorkArea& a, int32_t recNo, const uint8_t* bytes) {
  if (!StartRead(a, recNo)) return;
  std::memcpy(a.RecordBuffer, bytes, a.RecordLength);
  a.RecordNo = recNo;
}

void GetDbfRecord(WorkArea& a, int32_t recNo) {
  if (!StartRead(a, recNo)) return;
  uint32_t got = 0;
  uint16_t rc = plat::ReadAt(a.DbfFile, RecordPosition(a, recNo), a.RecordBuffer, a.RecordLength, got);
  // Fewer bytes than a record: the file is shorter than when it was opened.
  if (rc == 0 && got < a.RecordLength) rc = 213;
  if (rc == 0) a.RecordNo = recNo;
  if (rc != 0) core::RaiseError(rc, "Datei:  " + a.FileName + "  [GetDbfRecord]");
}

int32_t detail::ReadRecords(WorkArea& a, int32_t first, int32_t count, uint8_t* out) {
  uint32_t got = 0;
  uint16_t rc =
      plat::ReadAt(a.DbfFile, RecordPosition(a, first), out, static_cast<uint32_t>(count) * a.RecordLength, got);
  const auto whole = static_cast<int32_t>(got / a.RecordLength);
  // Fewer bytes than the records: the file is shorter than when it was opened.
  if (rc == 0 && whole < count) rc = 213;
  if (rc != 0) core::RaiseError(rc, "Datei:  " + a.FileName + "  [GetDbfRecord]");
  return rc != 0 && rc != 213 ? 0 : whole;
}

bool detail::RewriteRecords(WorkArea& a, int32_t first, int32_t count, const uint8_t* bytes) {
  for (int32_t i = 0; i < count; ++i) ActivityStep();
  uint16_t rc = plat::Seek(a.DbfFile, RecordPosition(a, first));
  if (rc == 0) rc = plat::WriteExact(a.DbfFile, bytes, static_cast<uint32_t>(count) * a.RecordLength);
  if (a.UpdateState != UpdateStateCode::Appended) a.UpdateState = UpdateStateCode::Changed;
  if (rc == 0 && FlushAfterWrite) {
    core::ErrorNr = 0;
    FlushFile(a.DbfFile);
    rc = core::ErrorNr;
  }
  if (rc != 0) core::RaiseError(rc, "Datei:  " + a.FileName + " [Replace/Append/PutDbfRecord]");
  return rc == 0;
}

void PutDbfRecord(WorkArea& a, int32_t recNo) {
  if (recNo < 1) {
    // Record 0 and below would land in the header.
    core::RaiseError(212, "Ungültige Datensatznr. = "_cp + std::to_string(recNo).substr(0, 6) + " (" +
                        a.FileName + ")  [PutDbfRecord]");
    return;
  }
  if (recNo > a.RecordCount) return AppendRecord(a);
  detail::RewriteRecords(a, recNo, 1, a.RecordBuffer);
}

void PutDeletedFlag(WorkArea& a, int32_t recNo) {
  if (recNo < 1) return;  // record 0 and below would land in the header
  const bool beyond = recNo > a.RecordCount;
  if (beyond) recNo = a.RecordCount = a.RecordNo = a.RecordCount + 1;
  uint16_t rc = plat::Seek(a.DbfFile, RecordPosition(a, recNo));
  if (rc == 0) rc = plat::WriteExact(a.DbfFile, a.RecordBuffer, 1);
  if (beyond)
    a.UpdateState = UpdateStateCode::Appended;
  else if (a.UpdateState != UpdateStateCode::Appended)
    a.UpdateState = UpdateStateCode::Changed;
  if (rc == 0 && FlushAfterWrite) {
    core::ErrorNr = 0;
    FlushFile(a.DbfFile);
    rc = core::ErrorNr;
  }
  if (rc != 0) core::RaiseError(rc, "Datei:  " + a.FileName + " [DeleteRec/RecallRec]");
}

void FlushDbf(WorkArea& a) {
  core::ErrorNr = 0;
  if (a.UpdateState == UpdateStateCode::Changed || a.UpdateState == UpdateStateCode::Appended) {
    WriteDbfHeader(a);
    if (core::ErrorNr == 0 && a.UpdateState == UpdateStateCode::Appended) {
      core::ErrorNr = plat::Seek(a.DbfFile, RecordPosition(a, a.RecordCount + 1));
      if (core::ErrorNr == 0) core::ErrorNr = plat::WriteExact(a.DbfFile, &kEndOfFile, 1);
    }
  }
  a.UpdateState = UpdateStateCode::Clean;
  if (core::ErrorNr == 0) FlushFile(a.DbfFile);
}

void RecordToFields() {
  WorkArea* a = CurrentWorkArea();
  if (!a || !a->FieldBuffer || !a->RecordBuffer) return;
  uint8_t* fr = a->FieldBuffer;
  const uint8_t* rb = a->RecordBuffer;
  fr[0] = rb[0] == kDeletedFlag ? 1 : 0;
  uint32_t pos = 1;
  for (const FieldDesc& f : a->Fields) {
    const uint32_t size = ElementSize(f);
    if (pos + size > a->FieldBufferSize) break;
    const std::string_view text(reinterpret_cast<const char*>(rb + f.Offset), f.Length);
    uint8_t* e = fr + pos;
    switch (f.Type) {
      case 'C':
        PutElementText(e, text, f.Length);
        break;
      case 'D': {
        char stored[8];
        std::memset(stored, ' ', sizeof stored);
        std::memcpy(stored, text.data(), std::min<std::size_t>(text.size(), sizeof stored));
        PutDateElement(e, std::string_view(stored, sizeof stored));
        break;
      }
      case 'L':
        e[0] = !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
        break;
      case 'N':
        if (f.Decimals > 0) {
          double v = 0;
          if (!core::ParseDecimal(WithoutLeadingBlanks(text), kStoredNumber, v)) v = 0;
          const Real48 r(v);
          std::memcpy(e, r.bytes, 6);
          break;
        }
        [[fallthrough]];
      case 'M': {
        int32_t v = 0;
        // Most memo fields of a table refer to no memo: blanks only.
        if (!AllBlanks(text) && !core::ParseInteger(WithoutLeadingBlanks(text), kStoredNumber, v)) v = 0;
        const Int32LE i(v);
        std::memcpy(e, i.bytes, 4);
        break;
      }
      default: break;
    }
    pos += size;
  }
  a->fieldsAsRead.assign(fr, fr + a->FieldBufferSize);
}

void WithFieldsAsRead(void (*visit)(void* context), void* context) {
  WorkArea* a = CurrentWorkArea();
  if (!a || !a->FieldBuffer || a->fieldsAsRead.size() != a->FieldBufferSize) return visit(context);
  struct PutBack {
    WorkArea& a;
    std::vector<uint8_t> callers;
    ~PutBack() { std::memcpy(a.FieldBuffer, callers.data(), callers.size()); }
  } putBack{*a, std::vector<uint8_t>(a->FieldBuffer, a->FieldBuffer + a->FieldBufferSize)};
  std::memcpy(a->FieldBuffer, a->fieldsAsRead.data(), a->FieldBufferSize);
  visit(context);
}

void FieldsToRecord() {
  WorkArea* a = CurrentWorkArea();
  if (!a || !a->FieldBuffer || !a->RecordBuffer) return;
  const uint8_t* fr = a->FieldBuffer;
  uint8_t* rb = a->RecordBuffer;
  rb[0] = fr[0] != 0 ? kDeletedFlag : kLiveFlag;
  uint32_t pos = 1;
  for (const FieldDesc& f : a->Fields) {
    const uint32_t size = ElementSize(f);
    if (pos + size > a->FieldBufferSize) break;
    const uint8_t* e = fr + pos;
    uint8_t* out = rb + f.Offset;
    char buf[16];
    switch (f.Type) {
      case 'C': {
        const std::string_view text = ElementView(e, f.Length);
        CopyShort(out, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (text.size() < f.Length) std::memset(out + text.size(), ' ', f.Length - text.size());
        break;
      }
      case 'D': {
        uint8_t stored[8];
        PutStoredDate(stored, ElementView(e, 10));
        std::memset(out, ' ', f.Length);
        std::memcpy(out, stored, std::min<std::size_t>(f.Length, sizeof stored));
        break;
      }
      case 'L':
        std::memset(out, ' ', f.Length);
        if (f.Length > 0) out[0] = e[0] != 0 ? 'T' : 'F';
        break;
      case 'M': {
        Int32LE i;
        std::memcpy(i.bytes, e, 4);
        // Block 0 is no memo, stored as blanks; a negative number as it is.
        if (i.Get() == 0)
          std::memset(out, ' ', f.Length);
        else
          PutRightAligned(out, f.Length, IntegerText(i.Get(), buf), false);
        break;
      }
      case 'N': {
        if (f.Decimals > 0) {
          Real48 r;
          std::memcpy(r.bytes, e, 6);
          PutRightAligned(out, f.Length, FixedText(r.Get(), f.Decimals), true);
        } else {
          Int32LE i;
          std::memcpy(i.bytes, e, 4);
          PutRightAligned(out, f.Length, IntegerText(i.Get(), buf), true);
        }
        break;
      }
      default: std::memset(out, ' ', f.Length); break;
    }
    pos += size;
  }
}

void ClearRecord() {
  if (NoTableOpen("ClearRecord")) return;
  WorkArea* a = CurrentWorkArea();
  if (!a->FieldBuffer) return;
  uint8_t* fr = a->FieldBuffer;
  fr[0] = 0;
  uint32_t pos = 1;
  for (const FieldDesc& f : a->Fields) {
    const uint32_t size = ElementSize(f);
    if (pos + size > a->FieldBufferSize) break;
    uint8_t* e = fr + pos;
    switch (f.Type) {
      case 'C':
        e[0] = f.Length;
        std::memset(e + 1, ' ', f.Length);
        break;
      case 'D': PutElementText(e, datetime::BlankDate(), 10); break;
      case 'L': e[0] = 0; break;
      case 'N':
      case 'M': std::memset(e, 0, size); break;  // 0 in both the Real48 and the integer form
      default: break;
    }
    pos += size;
  }
}

char FieldType(uint8_t n) {
  if (NoTableOpen("FieldType()")) return ' ';
  const WorkArea& a = *CurrentWorkArea();
  if (BadFieldNo(a, n, "FieldType", false)) return ' ';
  return a.Fields[n - 1].Type;
}

uint8_t FieldLen(uint8_t n) {
  if (NoTableOpen("FieldLen()")) return 0;
  const WorkArea& a = *CurrentWorkArea();
  if (BadFieldNo(a, n, "FieldLen", false)) return 0;
  const FieldDesc& f = a.Fields[n - 1];
  if (f.Type == 'D') return datetime::CenturyOn ? 10 : 8;
  return f.Length;
}

uint8_t FieldDec(uint8_t n) {
  if (NoTableOpen("FieldDec()")) return 0;
  const WorkArea& a = *CurrentWorkArea();
  if (BadFieldNo(a, n, "FieldDec", false)) return 0;
  return a.Fields[n - 1].Decimals;
}

void* FieldAddress(uint8_t n) {
  if (NoTableOpen("FieldAddress()")) return nullptr;
  WorkArea& a = *CurrentWorkArea();
  if (BadFieldNo(a, n, "FieldAddress", true)) return nullptr;
  if (!a.FieldBuffer) return nullptr;
  if (n == 0) return a.FieldBuffer;
  return a.FieldBuffer + ElementOffset(a, n);
}

std::string Field(uint8_t n) {
  if (NoTableOpen("Field()")) return {};
  const WorkArea& a = *CurrentWorkArea();
  if (BadFieldNo(a, n, "Field", false)) return {};
  return a.Fields[n - 1].Name;
}

uint8_t FieldNo(std::string_view name) {
  if (NoTableOpen("FieldNo()")) return 0;
  const WorkArea& a = *CurrentWorkArea();
  const std::string wanted = plat::UpCaseAscii(core::TrimRight(name).substr(0, 10));
  for (uint8_t k = 0; k < a.NumFields; ++k)
    if (a.Fields[k].Name == wanted) return static_cast<uint8_t>(k + 1);
  return 0;
}

uint8_t FieldCount() {
  if (NoTableOpen("FieldCount()")) return 0;
  return CurrentWorkArea()->NumFields;
}

bool Deleted() {
  if (NoTableOpen("Deleted")) return false;
  const WorkArea& a = *CurrentWorkArea();
  return a.FieldBuffer && a.FieldBuffer[0] != 0;
}

std::string FieldText(uint8_t n) {
  const auto* e = static_cast<const uint8_t*>(FieldAddress(n));
  if (!e) return {};
  const char type = FieldType(n);  // refuses field 0 with 220 as the others do
  if (type == ' ') return {};
  const FieldDesc& f = CurrentWorkArea()->Fields[n - 1];
  switch (type) {
    case 'C': return ElementText(e, f.Length);
    case 'D': return ElementText(e, 10);
    case 'L': return std::string(1, e[0] != 0 ? textui::YesChar : textui::NoChar);
    case 'M': {
      Int32LE i;
      std::memcpy(i.bytes, e, 4);
      return i.Get() != 0 ? "MEMO" : "memo";
    }
    case 'N': {
      if (f.Decimals > 0) {
        Real48 r;
        std::memcpy(r.bytes, e, 6);
        std::string s = RightAligned(FixedText(r.Get(), f.Decimals), FieldLen(n));
        if (core::DecimalChar != '.')
          for (char& c : s)
            if (c == '.') c = core::DecimalChar;
        return s;
      }
      Int32LE i;
      std::memcpy(i.bytes, e, 4);
      return RightAligned(std::to_string(i.Get()), FieldLen(n));
    }
    default: return {};
  }
}

}  // namespace table

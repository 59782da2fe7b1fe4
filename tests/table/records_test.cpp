/*
 * Checks how a record passes between its bytes in the table file, the record buffer and the field
 * record in which a program reads and changes values. Opening or moving fills the field record;
 * FieldsToRecord, Replace and Append turn it back into file form. Many tests write a small table
 * byte by byte, change a field through its address and compare the resulting bytes. Others cover
 * field lookup, display text, record numbers out of range, flushing and read errors. Date format
 * and century are global settings that act on the conversion, so they are set before the table is
 * opened.
 */
#include <cstdio>
#include <cstring>

#include "textui/textui.h"
#include "platform/files.h"
#include "tablehelpers.h"

namespace {

using namespace tabletest;
using namespace std::string_literals;
using qxtest::ReadFile;
using qxtest::WriteFile;

class RecordsTest : public TableTest {};

// The field record element of field 1 as readable text: the text of C and
// D, 0/1 for L, the number for N and M.
std::string Element() {
  const auto* e = static_cast<const uint8_t*>(table::FieldAddress(1));
  const table::WorkArea& a = *table::CurrentWorkArea();
  const table::FieldDesc& f = a.Fields[0];
  switch (f.Type) {
    case 'C':
    // C and D values begin with a length byte, and the text follows it.
    case 'D': return std::string(reinterpret_cast<const char*>(e + 1), e[0]);
    case 'L': return std::to_string(e[0]);
    case 'N':
      // A number with decimals is held as a 6-byte Real48. One without decimals is a 4-byte
      // integer like a memo number, hence the fall into the default branch. The bytes are copied
      // out with memcpy because the element may lie at any offset.
      if (f.Decimals > 0) {
        table::Real48 r;
        std::memcpy(r.bytes, e, 6);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", r.Get());
        return buf;
      }
      [[fallthrough]];
    default: {
      table::Int32LE i;
      std::memcpy(i.bytes, e, 4);
      return std::to_string(i.Get());
    }
  }
}

// The bytes of field 1 in the record buffer. The 1 skips the deletion mark that begins the record,
// so this fits the first field only.
std::string StoredField() {
  const table::WorkArea& a = *table::CurrentWorkArea();
  return std::string(reinterpret_cast<const char*>(a.RecordBuffer) + 1, a.Fields[0].Length);
}

// One field taken from the file to the field record and back. storedBack differs from stored where
// the conversion normalises the value: a logical "y" comes back as "T", an unreadable number as
// zero.
struct ConversionCase {
  Column field;
  std::string stored;
  uint8_t dateFormat;
  bool century;
  std::string element;   // as Element() shows it
  std::string storedBack;
};

// Numbers must end at the right edge of the field: "123  " reads as 0, while "  123" reads as 123.
// A value too wide for its field is stored as asterisks: 12.5 with two decimals needs the five
// characters "12.50", so a width of 4 gives "****". A memo number of zero is written back as
// blanks.
TEST_F(RecordsTest, ShouldConvertEveryTypeToTheFieldRecordAndBack) {
  const std::vector<ConversionCase> cases = {
      {{"C", 'C', 10}, "ABC       ", 0, false, "ABC       ", "ABC       "},
      {{"C", 'C', 5}, "Äpfel"_cp, 0, false, "Äpfel"_cp, "Äpfel"_cp},
      {{"N", 'N', 5}, "  123", 0, false, "123", "  123"},
      {{"N", 'N', 5}, "  -12", 0, false, "-12", "  -12"},
      {{"N", 'N', 5}, "123  ", 0, false, "0", "    0"},
      {{"N", 'N', 5}, "     ", 0, false, "0", "    0"},
      {{"N", 'N', 5}, "  1x3", 0, false, "0", "    0"},
      {{"N", 'N', 8, 2}, "    3.50", 0, false, "3.5000", "    3.50"},
      {{"N", 'N', 8, 2}, "   -0.25", 0, false, "-0.2500", "   -0.25"},
      {{"N", 'N', 8, 2}, "  1.5E2 ", 0, false, "0.0000", "    0.00"},
      {{"N", 'N', 8, 2}, "abc     ", 0, false, "0.0000", "    0.00"},
      {{"N", 'N', 4, 2}, "12.5", 0, false, "12.5000", "****"},
      {{"M", 'M', 10}, "         7", 0, false, "7", "         7"},
      {{"M", 'M', 10}, "          ", 0, false, "0", "          "},
      {{"M", 'M', 10}, "         0", 0, false, "0", "          "},
      {{"L", 'L', 1}, "T", 0, false, "1", "T"},
      {{"L", 'L', 1}, "t", 0, false, "1", "T"},
      {{"L", 'L', 1}, "y", 0, false, "1", "T"},
      {{"L", 'L', 1}, "Y", 0, false, "1", "T"},
      {{"L", 'L', 1}, "F", 0, false, "0", "F"},
      {{"L", 'L', 1}, "?", 0, false, "0", "F"},
      {{"D", 'D', 8}, "19991231", 4, true, "31.12.1999", "19991231"},
      // FieldsToRecord takes a two-digit year in the current century; Replace
      // keeps the bytes of an unchanged field (ShouldKeepTheBytesOf...).
      {{"D", 'D', 8}, "19991231", 0, false, "12/31/99", "20991231"},
      {{"D", 'D', 8}, "20260105", 0, true, "01/05/2026", "20260105"},
      {{"D", 'D', 8}, "19991231", 1, true, "1999.12.31", "19991231"},
      {{"D", 'D', 8}, "19991231", 1, false, "99.12.31", "20991231"},
      {{"D", 'D', 8}, "19991231", 2, false, "31/12/99", "20991231"},
      {{"D", 'D', 8}, "19991231", 3, false, "31-12-99", "20991231"},
      {{"D", 'D', 8}, "19991231", 6, true, "31.12.1999", "19991231"},
      {{"D", 'D', 8}, "        ", 4, true, "  .  .    ", "        "},
      {{"D", 'D', 8}, "        ", 0, false, "  /  /  ", "        "},
      // Bytes that are not a date are rearranged as they stand; zero bytes
      // are an empty date.
      {{"D", 'D', 8}, "1999AB31", 4, true, "31.AB.1999", "1999AB31"},
      {{"D", 'D', 8}, "1999 1 1", 4, true, " 1. 1.1999", "1999 1 1"},
      {{"D", 'D', 8}, "       0", 4, true, " 0.  .    ", "       0"},
      {{"D", 'D', 8}, "\0\0\0\0\0\0\0\0"s, 1, false, "  .  .  ", "        "},
      // A leading point is a number; halves round away from zero.
      {{"N", 'N', 8, 2}, "     .50", 0, false, "0.5000", "    0.50"},
      {{"N", 'N', 8, 2}, "   -.125", 0, false, "-0.1250", "   -0.13"},
      {{"N", 'N', 8, 2}, "  0.125 ", 0, false, "0.0000", "    0.00"},
      {{"N", 'N', 8, 2}, "   0.125", 0, false, "0.1250", "    0.13"},
  };
  for (const auto& c : cases) {
    // The blank in front is the deletion mark of a record that is not deleted.
    WriteTable("K.DBF", DbfBytes({c.field}, {" " + c.stored}));
    // Both settings must be in place before USE, because opening reads the first record and
    // already writes its date into the field record in this format.
    core::DateFormat = c.dateFormat;
    datetime::CenturyOn = c.century;
    table::USE("K", nullptr, 0);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    const std::string what = std::string(1, c.field.type) + " [" + c.stored + "]";
    EXPECT_EQ(Element(), c.element) << what;
    table::FieldsToRecord();
    EXPECT_EQ(StoredField(), c.storedBack) << what;
    table::USE("", nullptr, 0);
  }
}

// The other direction: a value placed straight into the field record, and the bytes that
// FieldsToRecord must make of it.
struct WriteCase {
  Column field;
  std::string element;  // C and D: the text; N: the number
  uint8_t dateFormat;
  bool century;
  std::string stored;
};

// The sign and the decimal point count towards the width: "-1234" just fills 5 places, while
// 123.25 with three decimals needs 7 and overflows 6. Dates are cut by position, not parsed:
// "1.2.3" in format 4 gives month ".3", day "1." and no year, so the bytes close up to ".31." and
// blanks fill the rest.
TEST_F(RecordsTest, ShouldStoreFieldRecordValuesInFileForm) {
  const std::vector<WriteCase> cases = {
      {{"C", 'C', 10}, "ABC", 0, false, "ABC       "},
      {{"C", 'C', 3}, "ABCDEF", 0, false, "ABC"},
      {{"N", 'N', 5}, "123456", 0, false, "*****"},
      {{"N", 'N', 5}, "-1234", 0, false, "-1234"},
      {{"N", 'N', 8, 2}, "3.5", 0, false, "    3.50"},
      {{"N", 'N', 8, 2}, "-2.25", 0, false, "   -2.25"},
      {{"N", 'N', 6, 3}, "123.25", 0, false, "******"},
      {{"D", 'D', 8}, "01.02.03", 4, false, "20030201"},
      {{"D", 'D', 8}, "01.02.2003", 4, true, "20030201"},
      {{"D", 'D', 8}, "02/01/03", 0, false, "20030201"},
      {{"D", 'D', 8}, "03.02.01", 1, false, "20030201"},
      {{"D", 'D', 8}, "  -  -    ", 3, true, "        "},
      {{"D", 'D', 8}, "", 3, true, "        "},
      {{"D", 'D', 8}, "1.2.3", 4, false, ".31.    "},
  };
  for (const auto& c : cases) {
    // The file starts out blank, so whatever StoredField finds afterwards was put there by
    // FieldsToRecord.
    const std::string blank(c.field.length, ' ');
    WriteTable("K.DBF", DbfBytes({c.field}, {" " + blank}));
    core::DateFormat = c.dateFormat;
    datetime::CenturyOn = c.century;
    table::USE("K", nullptr, 0);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    auto* e = static_cast<uint8_t*>(table::FieldAddress(1));
    if (c.field.type == 'N' && c.field.decimals > 0) {
      const table::Real48 r(std::stod(c.element));
      std::memcpy(e, r.bytes, 6);
    } else if (c.field.type == 'N') {
      const table::Int32LE i(std::stoi(c.element));
      std::memcpy(e, i.bytes, 4);
    } else {
      // A length byte above the capacity counts as the capacity.
      const std::size_t capacity = c.field.type == 'D' ? 10 : c.field.length;
      // The length byte keeps the full size even if the text is too long. "ABCDEF" in a field of 3
      // stores length 6 but copies only 3 bytes, so the copy stays inside the element.
      e[0] = static_cast<uint8_t>(c.element.size());
      std::memcpy(e + 1, c.element.data(), std::min(c.element.size(), capacity));
    }
    table::FieldsToRecord();
    EXPECT_EQ(StoredField(), c.stored) << c.field.type << " " << c.element;
    table::USE("", nullptr, 0);
  }
}

TEST_F(RecordsTest, ShouldKeepTheStoredCenturyOfAnUnchangedTwoDigitDate) {
  WriteTable("K.DBF", DbfBytes({{"D", 'D', 8}}, {" 19991231"}));
  core::DateFormat = 4;
  datetime::CenturyOn = false;
  table::USE("K", nullptr, 0);
  EXPECT_EQ(table::FieldText(1), "31.12.99");
  table::Replace();
  // The record starts at 65 (32 header bytes, 32 for one field, 1 end byte), and its deletion mark
  // takes one more. Converting "31.12.99" afresh would give 2099, so the year 1999 shows that
  // Replace kept the stored bytes.
  EXPECT_EQ(ReadFile("K.DBF").substr(66, 8), "19991231");
}

TEST_F(RecordsTest, ShouldKeepTheBytesOfEveryFieldAReplaceLeavesUnchanged) {
  // Bytes as other programs write them: dates that are not eight digits, a
  // number with a leading point, a logical "y", a memo number with zeros.
  const std::string record =
      std::string(" ") + "Lok       " + "1999 1 1" + "       0" + "   .50" + "y" + "0000000007";
  WriteTable("K.DBF", DbfBytes({{"BEZ", 'C', 10}, {"AM", 'D', 8}, {"BIS", 'D', 8}, {"PREIS", 'N', 6, 2},
                               {"OK", 'L', 1}, {"TEXT", 'M', 10}},
                              {record}));
  core::DateFormat = 5;
  datetime::CenturyOn = true;
  table::USE("K", nullptr, 0);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::FieldText(2), " 1. 1.1999");
  EXPECT_EQ(table::FieldText(4), "  0.50");
  table::Replace();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  // Six fields make the header 32 + 6 * 32 + 1 = 225 bytes, so the record starts there and is
  // compared with its deletion mark.
  EXPECT_EQ(ReadFile("K.DBF").substr(225, record.size()), record);
  // A change of one field rewrites that field only.
  auto* bez = static_cast<uint8_t*>(table::FieldAddress(1));
  // Only the first 6 characters are overwritten, and the length byte then cuts the value there;
  // storing it pads the field with blanks to its 10 places.
  std::memcpy(bez + 1, "Tender", 6);
  bez[0] = 6;
  table::Replace();
  // Position 11 follows the deletion mark and the 10 bytes of the name. From there on the foreign
  // forms, such as "y" and the zeros of the memo number, must still stand.
  EXPECT_EQ(ReadFile("K.DBF").substr(225, record.size()),
            std::string(" ") + "Tender    " + record.substr(11));
  table::CloseArea();
}

TEST_F(RecordsTest, ShouldTakeTheTwoDigitYearOfANewRecordInTheCurrentCentury) {
  WriteFile("K.DBF", DbfBytes({{"AM", 'D', 8}}, {" 19991231"}));
  core::DateFormat = 4;
  datetime::CenturyOn = false;
  table::USE("K", nullptr, 0);  // reads the record of 1999
  // Clears the values of the 1999 record just read, so its century must not be taken over for the
  // new date.
  table::ClearRecord();
  auto* e = static_cast<uint8_t*>(table::FieldAddress(1));
  std::memcpy(e + 1, "01.02.99", 8);
  e[0] = 8;
  table::Append();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  table::CloseArea();
  // A record is 9 bytes, the deletion mark and 8 digits, so the second one starts at 65 + 9. The
  // year 99 was stored as 2099.
  EXPECT_EQ(ReadFile("K.DBF").substr(65 + 9, 9), " 20990201");
}

// FieldText depends on global settings: the decimal character, the letter for true and the date
// format. A memo field shows only whether it has a text, "MEMO" for number 3 and "memo" for a
// blank number. The length of a date is its display length, 10 with the century and 8 without, not
// the 8 bytes in the file.
TEST_F(RecordsTest, ShouldShowFieldValuesAsDisplayText) {
  WriteTable("K.DBF", DbfBytes({{"BEZ", 'C', 4}, {"PREIS", 'N', 8, 2}, {"NR", 'N', 4}, {"OK", 'L', 1},
                               {"TEXT", 'M', 10}, {"LEER", 'M', 10}, {"AM", 'D', 8}},
                              {std::string(" ") + "Lok " + "   12.50" + "  17" + "T" + "         3" +
                               "          " + "20261222"}));
  core::DecimalChar = ',';
  textui::YesChar = 'J';
  core::DateFormat = 5;
  datetime::CenturyOn = true;
  table::USE("K", nullptr, 0);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::FieldText(1), "Lok ");
  EXPECT_EQ(table::FieldText(2), "   12,50");
  EXPECT_EQ(table::FieldText(3), "  17");
  EXPECT_EQ(table::FieldText(4), "J");
  EXPECT_EQ(table::FieldText(5), "MEMO");
  EXPECT_EQ(table::FieldText(6), "memo");
  EXPECT_EQ(table::FieldText(7), "22.12.2026");
  EXPECT_EQ(table::FieldLen(7), 10);
  datetime::CenturyOn = false;
  EXPECT_EQ(table::FieldLen(7), 8);
  EXPECT_EQ(table::FieldLen(1), 4);
  EXPECT_EQ(table::FieldDec(2), 2);
  EXPECT_EQ(table::FieldType(4), 'L');
  EXPECT_EQ(table::Field(2), "PREIS");
  EXPECT_EQ(table::FieldCount(), 7);
  EXPECT_EQ(core::ErrorNr, 0);
}

TEST_F(RecordsTest, ShouldLocateFieldsAndRefuseBadFieldNumbers) {
  WriteTable("K.DBF", DbfBytes({{"BEZ", 'C', 4}, {"PREIS", 'N', 8, 2}, {"NR", 'N', 4}}, {}));
  table::USE("K", nullptr, 0);
  // Number 0 gives the start of the field record, whose first byte comes before field 1. A C field
  // of 4 takes 5 bytes with its length byte, so field 2 starts at 6; its 6-byte Real48 puts field
  // 3 at 12.
  auto* base = static_cast<uint8_t*>(table::FieldAddress(0));
  EXPECT_EQ(base, table::CurrentWorkArea()->FieldBuffer);
  EXPECT_EQ(static_cast<uint8_t*>(table::FieldAddress(1)), base + 1);
  EXPECT_EQ(static_cast<uint8_t*>(table::FieldAddress(2)), base + 6);
  EXPECT_EQ(static_cast<uint8_t*>(table::FieldAddress(3)), base + 12);
  // Names are found regardless of case and trailing blanks. An unknown name gives 0 and raises no
  // error, unlike a field number out of range.
  EXPECT_EQ(table::FieldNo("bez   "), 1);
  EXPECT_EQ(table::FieldNo("nr"), 3);
  EXPECT_EQ(table::FieldNo("xyz"), 0);
  EXPECT_EQ(core::ErrorNr, 0);

  // A call with a bad field number and the message it must leave. FieldText reports such a number
  // under the name of FieldType.
  struct Bad {
    std::function<void()> call;
    const char* text;
  };
  const std::vector<Bad> bad = {
      {[] { table::FieldLen(4); }, "Ungültige Feldnr. [FieldLen(4)]"},
      {[] { table::FieldType(0); }, "Ungültige Feldnr. [FieldType(0)]"},
      {[] { table::FieldDec(9); }, "Ungültige Feldnr. [FieldDec(9)]"},
      {[] { table::Field(0); }, "Ungültige Feldnr. [Field(0)]"},
      {[] { table::FieldAddress(4); }, "Ungültige Feldnr. [FieldAddress(4)]"},
      {[] { table::FieldText(0); }, "Ungültige Feldnr. [FieldType(0)]"},
  };
  for (const auto& b : bad) {
    // Reset before each call, or the 220 of the previous one would satisfy the check.
    core::ErrorNr = 0;
    b.call();
    EXPECT_EQ(core::ErrorNr, 220) << b.text;
    // The expected text is written in UTF-8 here, while the error text is in code page 437.
    EXPECT_EQ(core::ErrorText, plat::Utf8ToCp437(b.text));
  }
  EXPECT_EQ(table::FieldAddress(4), nullptr);
  EXPECT_EQ(table::FieldText(9), "");
}

TEST_F(RecordsTest, ShouldRefuseRecordNumbersOutsideTheTable) {
  WriteLetters("A.DBF", 3);
  table::USE("A", nullptr, 0);
  table::WorkArea& a = *table::CurrentWorkArea();
  table::GO(2);
  for (int32_t n : {0, 4, -1}) {
    // Unlike GO, which moves to EOF on a bad number, GetDbfRecord leaves the position and both
    // flags as they were.
    table::GetDbfRecord(a, n);
    EXPECT_EQ(core::ErrorNr, 212);
    EXPECT_EQ(core::ErrorText, "Ungültige Datensatznr. = "_cp + std::to_string(n) + " (" + a.FileName +
                             ")  [GetDbfRecord]");
    EXPECT_EQ(a.RecordNo, 2);
    EXPECT_FALSE(a.AtEof || a.AtBof);
  }
  // The message has room for six characters of the number, so 1234567 appears as 123456.
  table::GetDbfRecord(a, 1234567);
  EXPECT_NE(core::ErrorText.find("= 123456 ("), std::string::npos);
}

TEST_F(RecordsTest, ShouldAppendWhenWritingBeyondTheLastRecord) {
  WriteLetters("A.DBF", 5);
  table::USE("A", nullptr, 0);
  table::WorkArea& a = *table::CurrentWorkArea();
  std::memcpy(a.RecordBuffer, " NEU  ", 6);
  // Any number past the end means "append": 1000 in a table of 5 becomes record 6, with no gap in
  // between.
  table::PutDbfRecord(a, 1000);
  ASSERT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(a.RecordCount, 6);
  EXPECT_EQ(a.RecordNo, 6);
  EXPECT_EQ(a.UpdateState, table::UpdateStateCode::Appended);
  table::CloseArea();
  const std::string bytes = ReadFile("A.DBF");
  // Five records of 6 bytes follow the 65-byte header. The seventh byte read here is the end mark,
  // which must have moved behind the new record.
  EXPECT_EQ(bytes.substr(65 + 5 * 6, 7), " NEU  \x1A");
}

TEST_F(RecordsTest, ShouldFlushEveryWriteWhenAsked) {
  WriteLetters("A.DBF", 2);
  table::USE("A", nullptr, 0);
  table::SetFlushOn();
  table::ClearRecord();
  table::Append();
  // The header and the end mark are on disk at once, not only at close.
  const std::string bytes = ReadFile("A.DBF");
  // Header, three records of 6 bytes and the end mark: 65 + 18 + 1 = 84. Byte 4, checked next, is
  // the lowest byte of the record count.
  EXPECT_EQ(bytes.size(), 65u + 3 * 6 + 1);
  EXPECT_EQ(static_cast<uint8_t>(bytes[4]), 3);
  EXPECT_EQ(table::CurrentWorkArea()->UpdateState, table::UpdateStateCode::Clean);
  // Makes the next commit fail with code 5. With flushing on, Replace commits at once, so the
  // error reaches its caller instead of waiting until the table is closed.
  plat::InjectFault(plat::FileOp::Commit, 1, 5);
  table::GO(1);
  table::Replace();
  EXPECT_EQ(core::ErrorNr, 5);
  EXPECT_EQ(core::ErrorText, "Datei:  " + table::CurrentDbf() + " [Replace/Append/PutDbfRecord]");
}

TEST_F(RecordsTest, ShouldReportATableShortenedByAnotherProgram) {
  WriteLetters("A.DBF", 4);
  table::USE("A", nullptr, 0);
  // Leaves two whole records and 3 of the 6 bytes of the third. The open table still counts 4, so
  // GO(3) passes the range check and fails while reading, with 213 instead of 212, and the
  // position stays at 2.
  std::filesystem::resize_file("A.DBF", 65 + 2 * 6 + 3);
  table::GO(2);
  EXPECT_EQ(core::ErrorNr, 0);
  table::GO(3);
  EXPECT_EQ(core::ErrorNr, 213);
  EXPECT_EQ(core::ErrorText, "Datei:  " + table::CurrentDbf() + "  [GetDbfRecord]");
  EXPECT_EQ(table::RecNo(), 2);
  table::GO(4);
  EXPECT_EQ(core::ErrorNr, 213);
  table::SKIP(1);
  EXPECT_EQ(core::ErrorNr, 213);
}

TEST_F(RecordsTest, ShouldCallTheReadProgressHookBeforeEveryRead) {
  static int reads = 0;
  WriteLetters("A.DBF", 3);
  table::USE("A", nullptr, 0);
  // Set after USE, so the read made on opening is not counted. GoTop reads one record and SKIP(2)
  // reads two, because it also reads the record it passes over.
  table::ReadProgress = [] { ++reads; };
  table::GoTop();
  table::SKIP(2);
  EXPECT_EQ(reads, 3);
}

}  // namespace

/*
 * Checks the dBASE file layer beneath the work areas: the six-byte real format and CreateDbf,
 * OpenDbf and CloseDbf. Created files are compared byte by byte with the header layout, while
 * tables to be opened are largely built as raw bytes, so that the reader is not tested only
 * against the module's own writer. Failures come from damaged bytes, injected faults and limits on
 * disk or memory. What is tested then is the error number, its text and the state left behind,
 * both in the WorkArea and in the folder.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/bytes.h"
#include "platform/files.h"
#include "platform/system.h"
#include "tablehelpers.h"

namespace {

using namespace tabletest;
using qxtest::ReadFile;
using qxtest::WriteFile;

class DbfTest : public TableTest {};

uint16_t At16(const std::string& s, std::size_t i) { return core::GetU16(s.data() + i); }

// ---- Real48 -----------------------------------------------------------------

TEST(Real48Test, ShouldStoreKnownValuesInTheSixByteRealLayout) {
  struct Case {
    double value;
    std::array<uint8_t, 6> bytes;
  };
  // Byte 0 is the exponent plus 129; byte 5 has the sign in its top bit and the highest fraction
  // bits below it, with the leading 1 implied. 3.5 is 1.75 times 2, so the exponent byte is 0x82
  // and the fraction .75 of 128 gives 0x60. 10 is 1.25 times 8, hence 0x84 and 0x20. NaN, minus
  // zero and values too small become zero; values too large become the largest number of their
  // sign.
  const std::vector<Case> cases = {
      {0.0, {0, 0, 0, 0, 0, 0}},
      {1.0, {0x81, 0, 0, 0, 0, 0}},
      {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
      {0.5, {0x80, 0, 0, 0, 0, 0}},
      {3.5, {0x82, 0, 0, 0, 0, 0x60}},
      {10.0, {0x84, 0, 0, 0, 0, 0x20}},
      {-0.0, {0, 0, 0, 0, 0, 0}},
      {std::nan(""), {0, 0, 0, 0, 0, 0}},
      {1e-50, {0, 0, 0, 0, 0, 0}},
      {1e300, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {-HUGE_VAL, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    const table::Real48 r(c.value);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.bytes[i], c.bytes[i]) << "value " << c.value << " byte " << i;
  }
}

TEST(Real48Test, ShouldRoundTripWithinFortyBitsOverTheWholeRange) {
  // The bounds lie just inside the format's range, from 2 to the power -128 (about 2.9e-39) up to
  // nearly 2 to the power 127 (about 1.7e38). The odd factor varies the mantissa from step to
  // step.
  for (double v = 3e-39; v < 1.6e38; v *= 1.37) {
    for (double sign : {1.0, -1.0}) {
      const double x = sign * v;
      const double back = table::Real48(x).Get();
      // The fraction has 39 stored bits, so rounding to the nearest value is off by at most half a
      // unit, 2 to the power -40 of the number.
      EXPECT_LE(std::fabs(back - x), std::fabs(x) * std::ldexp(1.0, -40)) << "value " << x;
      // A Real48 value converts back to itself exactly.
      EXPECT_EQ(table::Real48(back).Get(), back) << "value " << x;
    }
  }
  // Amounts with two decimals must come back to the same cent after rounding.
  for (double x : {0.01, 3.5, 123456.78, -99999999.99, 1.0 / 3.0})
    EXPECT_EQ(std::round(table::Real48(x).Get() * 100) / 100, std::round(x * 100) / 100) << x;
  // Ties go to the even mantissa.
  const double tie = 1.0 + std::ldexp(1.0, -40);
  // The value lies halfway between 1 and its next neighbour, 1 + 2^-39, and 1 has the even
  // mantissa. The next one lies halfway between one and two such units above 1, and two is even.
  EXPECT_EQ(table::Real48(tie).Get(), 1.0);
  EXPECT_EQ(table::Real48(1.0 + 3 * std::ldexp(1.0, -40)).Get(), 1.0 + std::ldexp(1.0, -38));
}

// ---- CreateDbf ---------------------------------------------------------------

TEST_F(DbfTest, ShouldCreateATableWithMemoFileByteForByte) {
  table::WorkArea scratch;
  // Lower-case names and types and a memo field of length 0 with 2 decimals, all of which
  // CreateDbf has to put right.
  table::FieldDesc fields[3] = {{"name", 'C', 10, 0, 0}, {"Ort", 'c', 22, 0, 0}, {"text", 'm', 0, 2, 0}};
  table::CreateDbf(scratch, "kunden", 3, fields);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  const std::string dbf = ReadFile("kunden.DBF");
  // 32 bytes of header, three descriptors of 32, the terminator and the end mark.
  ASSERT_EQ(dbf.size(), 130u);
  // 131 marks a table with a memo file; one without has 3.
  EXPECT_EQ(static_cast<uint8_t>(dbf[0]), 131);
  EXPECT_EQ(static_cast<uint8_t>(dbf[1]), 126);
  EXPECT_EQ(static_cast<uint8_t>(dbf[2]), 12);
  EXPECT_EQ(static_cast<uint8_t>(dbf[3]), 22);
  EXPECT_EQ(dbf.substr(4, 4), std::string(4, '\0'));
  EXPECT_EQ(At16(dbf, 8), 129);
  // A record is the deletion flag and the fields: 1 + 10 + 22 + 10.
  EXPECT_EQ(At16(dbf, 10), 43);
  EXPECT_EQ(dbf.substr(12, 20), std::string(20, '\0'));
  // The length is given because the text holds zero bytes, at which a plain literal would end.
  EXPECT_EQ(dbf.substr(32, 11), std::string("NAME\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(dbf[43], 'C');
  EXPECT_EQ(dbf[64 + 11], 'C');
  EXPECT_EQ(dbf.substr(96, 11), std::string("TEXT\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(dbf[96 + 11], 'M');
  EXPECT_EQ(static_cast<uint8_t>(dbf[96 + 16]), 10);
  EXPECT_EQ(static_cast<uint8_t>(dbf[96 + 17]), 0);
  EXPECT_EQ(dbf[128], 13);
  EXPECT_EQ(dbf[129], 26);
  // The caller's entries come back normalised.
  EXPECT_EQ(fields[1].Name, "ORT");
  EXPECT_EQ(fields[2].Type, 'M');
  EXPECT_EQ(fields[2].Length, 10);
  EXPECT_EQ(fields[2].Decimals, 0);

  // A new memo file is one block of 512 bytes that starts with the number of the next free block,
  // 1, followed by the end mark.
  std::string memo(512, '\0');
  memo[0] = 1;
  memo += '\x1A';
  EXPECT_EQ(ReadFile("kunden.DBT"), memo);
  // CreateDbf only borrows the work area; the table has to be opened separately afterwards.
  EXPECT_EQ(scratch.DbfFile, plat::kNoHandle);
  EXPECT_EQ(scratch.UpdateState, table::UpdateStateCode::Closed);
}

TEST_F(DbfTest, ShouldGiveTheModelTableItsHeaderAndRecordLength) {
  CreateModelShapedTable("QXMODELL");
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  const std::string dbf = ReadFile("QXMODELL.DBF");
  EXPECT_EQ(static_cast<uint8_t>(dbf[0]), 131);
  // 32 + 17 descriptors of 32 + 1, so the model table has 17 fields.
  EXPECT_EQ(At16(dbf, 8), 577);
  EXPECT_EQ(At16(dbf, 10), 299);
  EXPECT_EQ(dbf.size(), 578u);
  EXPECT_EQ(ReadFile("QXMODELL.DBT").size(), 513u);
}

TEST_F(DbfTest, ShouldForceTheFixedLengthsOfDateLogicalAndMemo) {
  // The date and logical fields get wrong lengths and decimals, which must be replaced by 8 and 1
  // with no decimals. The numeric field is valid and keeps its 2 decimals.
  table::FieldDesc fields[3] = {{"d", 'd', 3, 2, 0}, {"ok", 'L', 9, 1, 0}, {"betrag", 'N', 9, 2, 0}};
  table::WorkArea scratch;
  table::CreateDbf(scratch, "T", 3, fields);
  ASSERT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(fields[0].Type, 'D');
  EXPECT_EQ(fields[0].Length, 8);
  EXPECT_EQ(fields[0].Decimals, 0);
  EXPECT_EQ(fields[1].Length, 1);
  EXPECT_EQ(fields[2].Decimals, 2);
  const std::string dbf = ReadFile("T.DBF");
  EXPECT_EQ(static_cast<uint8_t>(dbf[0]), 3);
  EXPECT_EQ(dbf[32 + 11], 'D');
  EXPECT_EQ(static_cast<uint8_t>(dbf[32 + 16]), 8);
  EXPECT_EQ(At16(dbf, 10), 1 + 8 + 1 + 9);
  EXPECT_FALSE(std::filesystem::exists("T.DBT"));
}

TEST_F(DbfTest, ShouldRefuseABadTypeOrTooManyFieldsWithoutWritingAFile) {
  // The good first field shows that the whole list is checked before a file is made.
  table::FieldDesc bad[2] = {{"A", 'C', 5, 0, 0}, {"B", 'X', 5, 0, 0}};
  table::WorkArea scratch;
  table::CreateDbf(scratch, "BAD", 2, bad);
  EXPECT_EQ(core::ErrorNr, 211);
  EXPECT_EQ(core::ErrorText, "Field: B [X] in BAD.DBF is not a valid field type.");
  EXPECT_FALSE(std::filesystem::exists("BAD.DBF"));

  // One more than the 128 fields allowed.
  std::vector<table::FieldDesc> many(129, table::FieldDesc{"F", 'C', 1, 0, 0});
  table::CreateDbf(scratch, "MANY", 129, many.data());
  EXPECT_EQ(core::ErrorNr, 220);
  EXPECT_EQ(core::ErrorText, "Zu viele Felder (höchstens 128) [CreateDbf]"_cp);
  EXPECT_FALSE(std::filesystem::exists("MANY.DBF"));
}

TEST_F(DbfTest, ShouldReportAFailedCreateAndAFailedMemoFile) {
  table::FieldDesc fields[1] = {{"T", 'M', 10, 0, 0}};
  table::WorkArea scratch;
  // The memo file is created first, the table last: a failure leaves no table.
  plat::InjectFault(plat::FileOp::Create, 1, 5);
  table::CreateDbf(scratch, "X", 1, fields);
  EXPECT_EQ(core::ErrorNr, 5);
  EXPECT_EQ(core::ErrorText, "Erstellung unmöglich für Memo-Datei X.DBT [CreateDbf]"_cp);
  EXPECT_FALSE(std::filesystem::exists("X.DBF"));

  // The memo file, the first creation, goes through this time and the table itself fails.
  plat::InjectFault(plat::FileOp::Create, 2, 5);
  table::CreateDbf(scratch, "Y", 1, fields);
  EXPECT_EQ(core::ErrorNr, 5);
  EXPECT_EQ(core::ErrorText, "Fehler beim Schreiben von Y. [CreateDbf]");
  EXPECT_FALSE(std::filesystem::exists("Y.DBF"));
}

TEST_F(DbfTest, ShouldCreateATableWholeOrNotAtAll) {
  // Every call of the creation that can fail, failing in turn, and a full
  // disk of every size: afterwards the table is complete or absent, and no
  // temporary file is left.
  struct Fault {
    plat::FileOp op;
    uint16_t error;
    // -1 makes the call fail with the error; any other value lets a write put down just that many
    // bytes.
    int32_t shortBytes;
  };
  const Fault faults[] = {{plat::FileOp::Create, 5, -1}, {plat::FileOp::Write, 5, -1},
                          {plat::FileOp::Write, 0, 7},   {plat::FileOp::Commit, 5, -1},
                          {plat::FileOp::Close, 5, -1},  {plat::FileOp::Rename, 5, -1}};
  const auto check = [](const std::string& trace) {
    // A name ending in ~ is a temporary file that was neither renamed nor removed.
    for (const auto& e : std::filesystem::directory_iterator("."))
      EXPECT_NE(e.path().string().back(), '~') << trace << ": " << e.path();
    // An absent table is a valid outcome; only one that exists has to be complete.
    if (!std::filesystem::exists("M.DBF")) return;
    EXPECT_EQ(qxtest::ReadFile("M.DBF").size(), 32u * 3 + 1 + 1) << trace;
    EXPECT_EQ(qxtest::ReadFile("M.DBT").size(), 513u) << trace;
    table::WorkArea a;
    a.FileName = "M";
    table::OpenDbf(a);
    EXPECT_EQ(core::ErrorNr, 0) << trace << ": " << core::ErrorText;
    table::CloseDbf(a);
  };
  // Four calls may be more than a creation makes of one kind; the fault then does not strike and
  // the run has to give a complete table.
  for (const Fault& f : faults)
    for (int nth = 1; nth <= 4; ++nth) {
      // Only the table is removed, so later rounds can also meet a memo file that is already
      // there.
      std::filesystem::remove("M.DBF");
      table::FieldDesc fields[2] = {{"NAME", 'C', 10, 0, 0}, {"TEXT", 'M', 10, 0, 0}};
      table::WorkArea scratch;
      plat::InjectFault(f.op, nth, f.error, f.shortBytes);
      table::CreateDbf(scratch, "M", 2, fields);
      // A fault whose call never came is still armed and would otherwise hit the check.
      plat::ClearFaults();
      check("fault " + std::to_string(static_cast<int>(f.op)) + " at call " + std::to_string(nth));
    }
  // Both files together need 513 + 98 = 611 bytes. The steps end at 589, which is too little, and
  // 620, which is enough.
  for (int64_t room = 0; room <= 620; room += 31) {
    std::filesystem::remove("M.DBF");
    std::filesystem::remove("M.DBT");
    table::FieldDesc fields[2] = {{"NAME", 'C', 10, 0, 0}, {"TEXT", 'M', 10, 0, 0}};
    table::WorkArea scratch;
    plat::SetDiskBudget(room);
    table::CreateDbf(scratch, "M", 2, fields);
    plat::SetDiskBudget(-1);
    check("room for " + std::to_string(room) + " bytes");
  }
}

// ---- OpenDbf -------------------------------------------------------------------

TEST_F(DbfTest, ShouldCountRecordsFromTheFileSizeNotTheHeader) {
  std::vector<std::string> recs(12, " ABCDE");
  // The header claims 10 records, but 12 of 6 bytes each follow it.
  WriteFile("MODELL.DBF", DbfBytes({{"NAME", 'C', 5}}, recs, 10));
  table::WorkArea a;
  a.FileName = "MODELL";
  table::OpenDbf(a);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(a.FileName, "MODELL.DBF");
  EXPECT_EQ(a.RecordCount, 12);
  EXPECT_EQ(a.RecordNo, 1);
  EXPECT_FALSE(a.AtBof);
  EXPECT_FALSE(a.AtEof);
  // Month, day and the year in two digits; a stored year of 126 gives 26 in the next test.
  EXPECT_EQ(a.LastUpdate, "12/31/99");
  EXPECT_EQ(a.NumFields, 1);
  EXPECT_EQ(a.Fields[0].Name, "NAME");
  // Byte 0 of a record is the deletion flag, so the first field starts at 1.
  EXPECT_EQ(a.Fields[0].Offset, 1);
  EXPECT_EQ(a.UpdateState, table::UpdateStateCode::Clean);
  const std::string before = ReadFile("MODELL.DBF");
  table::CloseDbf(a);
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(ReadFile("MODELL.DBF"), before);  // only read: nothing written
}

TEST_F(DbfTest, ShouldOpenAnEmptyTableWithBothFlagsOn) {
  std::string bytes = DbfBytes({{"NAME", 'C', 5}}, {});
  bytes[1] = 126;
  WriteFile("E.DBF", bytes);
  table::WorkArea a;
  a.FileName = "E.DBF";
  table::OpenDbf(a);
  ASSERT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(a.RecordCount, 0);
  EXPECT_EQ(a.RecordNo, 0);
  EXPECT_TRUE(a.AtBof && a.AtEof);
  EXPECT_EQ(a.LastUpdate, "12/31/26");
  table::CloseDbf(a);
}

TEST_F(DbfTest, ShouldReadAndUpdateADbase2Table) {
  // A dBASE II header always takes 521 bytes: 8, then 32 descriptors of 16, then the terminator.
  // It has no length field of its own.
  std::string s(521, '\0');
  s[0] = 2;
  // The header claims one record although two follow; the count must again come from the file
  // size.
  s[1] = 1;
  s[3] = 7;   // month
  s[4] = 4;   // day
  s[5] = 88;  // year
  Le16(s, 6, 1 + 4 + 3);
  std::memcpy(&s[8], "NAME", 4);
  s[8 + 11] = 'C';
  s[8 + 12] = 4;
  std::memcpy(&s[24], "NR", 2);
  s[24 + 11] = 'N';
  s[24 + 12] = 3;
  // The terminator comes right after the two descriptors, 8 + 2 * 16 = 40, and the rest of the
  // header stays zero.
  s[40] = 13;
  s += " ABCD 12 WXYZ 34\x1A";
  WriteFile("ALT.DBF", s);
  table::WorkArea a;
  a.FileName = "ALT";
  table::OpenDbf(a);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(a.HeaderLength, 521);
  EXPECT_EQ(a.RecordCount, 2);
  EXPECT_EQ(a.NumFields, 2);
  EXPECT_EQ(a.Fields[1].Offset, 5);
  EXPECT_EQ(a.LastUpdate, "07/04/88");
  EXPECT_FALSE(a.HasMemo);
  // Set by hand, so that CloseDbf rewrites the header without any record having changed.
  a.UpdateState = table::UpdateStateCode::Changed;
  table::CloseDbf(a);
  ASSERT_EQ(core::ErrorNr, 0);
  const std::string after = ReadFile("ALT.DBF");
  // Date and count go back to their dBASE II places: month, day and year at 3, 4 and 5, and the
  // count in two bytes at 1, now corrected to 2.
  EXPECT_EQ(static_cast<uint8_t>(after[5]), 126);
  EXPECT_EQ(static_cast<uint8_t>(after[3]), 12);
  EXPECT_EQ(static_cast<uint8_t>(after[4]), 22);
  EXPECT_EQ(At16(after, 1), 2);
}

// One way to spoil a valid table: damage changes the bytes in place, and error is what OpenDbf
// must then report.
struct DamageCase {
  const char* what;
  std::function<void(std::string&)> damage;
  uint16_t error;
};

TEST_F(DbfTest, ShouldRefuseDamagedHeadersWithTheSystemsError) {
  // The header takes 32 + 2 * 32 + 1 = 97 bytes, so its terminator is at 96, and a record has 1 +
  // 5 + 3 = 9 bytes. The cases below spoil exactly these numbers.
  const std::string good = DbfBytes({{"NAME", 'C', 5}, {"NR", 'N', 3}}, {" ABCDE123"});
  // The length limits follow from the format: 33 is a header without any field, 4129 one with 128.
  // A lower-case type is refused here, although CreateDbf accepts and converts it.
  const std::vector<DamageCase> cases = {
      {"version byte 48", [](std::string& s) { s[0] = 48; }, 210},
      {"empty file", [](std::string& s) { s.clear(); }, 210},
      {"five bytes", [](std::string& s) { s.resize(5); }, 210},
      {"shorter than its header", [](std::string& s) { s.resize(90); }, 210},
      {"header length above 4129", [](std::string& s) { Le16(s, 8, 5000); }, 210},
      {"header length below 33", [](std::string& s) { Le16(s, 8, 20); }, 210},
      {"header length 0", [](std::string& s) { Le16(s, 8, 0); }, 210},
      {"record length 0", [](std::string& s) { Le16(s, 10, 0); }, 210},
      {"record length too small", [](std::string& s) { Le16(s, 10, 4); }, 210},
      {"record length too large", [](std::string& s) { Le16(s, 10, 200); }, 210},
      {"no terminator", [](std::string& s) { s[96] = 'X'; }, 210},
      {"field type X", [](std::string& s) { s[64 + 11] = 'X'; }, 211},
      {"field type lower c", [](std::string& s) { s[32 + 11] = 'c'; }, 211},
      {"dBASE II shorter than 521", [](std::string& s) { s[0] = 2; }, 210},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    WriteFile("D.DBF", bytes);
    table::WorkArea a;
    a.FileName = "D.DBF";
    // OpenDbf is called directly, so the error of the previous case is cleared first.
    core::ErrorNr = 0;
    table::OpenDbf(a);
    EXPECT_EQ(core::ErrorNr, c.error) << c.what;
    // A refused table leaves no handle, buffer or field list behind, so the caller has nothing to
    // close.
    EXPECT_EQ(a.DbfFile, plat::kNoHandle) << c.what;
    EXPECT_EQ(a.RecordBuffer, nullptr) << c.what;
    EXPECT_TRUE(a.Fields.empty()) << c.what;
    if (c.error == 210) {
      EXPECT_EQ(core::ErrorText, "D.DBF ist keine dBASE Datei.") << c.what;
    }
  }
}

// Random damage to a valid table: whatever opens must also be readable to
// the end without a read outside a buffer (ASan is the oracle here).
TEST_F(DbfTest, ShouldSurviveRandomlyDamagedTables) {
  // One column each of type C, D and L and two of type N, one of them with decimals; the second
  // record is marked deleted with "*".
  const std::string good =
      DbfBytes({{"NAME", 'C', 5}, {"NR", 'N', 3}, {"PR", 'N', 6, 2}, {"AM", 'D', 8}, {"OK", 'L', 1}},
               {" ABCDE123  1.5019991231T", "*XYZ   -1 -2.2520000101F"});
  // The fixed seed gives the same 400 tables on every run, so a reported round can be repeated.
  std::mt19937 rng(4711);
  int opened = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    const int flips = 1 + static_cast<int>(rng() % 4);
    // Two changes may hit the same byte or write the value it already had, so some tables stay
    // valid.
    for (int k = 0; k < flips; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng() % 256);
    // About one table in four is also cut at a random length, possibly to nothing.
    if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
    WriteFile("R.DBF", bytes);
    core::ErrorNr = 0;
    table::USE("R", nullptr, 0);
    // A damaged file is refused as no table (210) or for its field list (211),
    // or read as far as its records go (213 for a cut last record).
    EXPECT_TRUE(core::ErrorNr == 0 || core::ErrorNr == 210 || core::ErrorNr == 211 || core::ErrorNr == 213)
        << "round " << round << ": " << core::ErrorNr << " " << core::ErrorText;
    if (core::ErrorNr == 0) {
      opened += 1;
      for (uint8_t n = 1; n <= table::FieldCount(); ++n) table::FieldText(n);
      // The error is tested as well, because a record that is cut short ends the walk with 213.
      while (!table::dEOF() && core::ErrorNr == 0) {
        table::FieldsToRecord();
        table::SKIP(1);
      }
      EXPECT_TRUE(core::ErrorNr == 0 || core::ErrorNr == 213) << "round " << round << ": " << core::ErrorNr;
    }
    // Closes the table before the next round writes over its file.
    table::USE("", nullptr, 0);
  }
  EXPECT_GT(opened, 50);  // the damage left many tables readable, and they were read
}

TEST_F(DbfTest, ShouldRefuseMoreThan128Descriptors) {
  // With one field too many the header length is 4161, above the limit.
  std::vector<Column> fields(129, Column{"F", 'C', 1});
  WriteFile("W.DBF", DbfBytes(fields, {}));
  table::WorkArea a;
  a.FileName = "W.DBF";
  table::OpenDbf(a);
  EXPECT_EQ(core::ErrorNr, 210);

  // The largest table allowed: 32 + 128 * 32 + 1 gives the 4129 tested below.
  std::vector<Column> most(128, Column{"F", 'C', 1});
  WriteFile("V.DBF", DbfBytes(most, {}));
  table::WorkArea b;
  b.FileName = "V.DBF";
  table::OpenDbf(b);
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(b.NumFields, 128);
  EXPECT_EQ(b.HeaderLength, 4129);
  table::CloseDbf(b);
}

TEST_F(DbfTest, ShouldNameTheFileAndTheTypeOfABadField) {
  std::string bytes = DbfBytes({{"NAME", 'C', 5}, {"NR", 'N', 3}}, {});
  // The type is byte 11 of a descriptor, and the second descriptor starts at 64.
  bytes[64 + 11] = 'X';
  WriteFile("D.DBF", bytes);
  table::WorkArea a;
  a.FileName = "D.DBF";
  table::OpenDbf(a);
  EXPECT_EQ(core::ErrorText, "Field: NR [X] in D.DBF is not a valid field type.");
}

TEST_F(DbfTest, ShouldReportMissingFilesAndShortMemory) {
  table::WorkArea a;
  a.FileName = "FEHLT";
  table::OpenDbf(a);
  EXPECT_EQ(core::ErrorNr, 2);
  EXPECT_EQ(core::ErrorText, "Fehler beim Öffnen von FEHLT.DBF [OpenDbf]"_cp);

  WriteLetters("L.DBF", 2);
  // Too little for even one record of 6 bytes. The file itself exists, and its handle must not
  // stay open after the failure.
  plat::SetMemoryBudget(4);
  table::WorkArea b;
  b.FileName = "L.DBF";
  table::OpenDbf(b);
  EXPECT_EQ(core::ErrorNr, 217);
  EXPECT_EQ(core::ErrorText, "Speicher ungenügend zum Öffnen von L.DBF"_cp);
  EXPECT_EQ(b.DbfFile, plat::kNoHandle);
}

TEST_F(DbfTest, ShouldKeepTheFileOpenWhenTheHeaderWriteFailsOnClose) {
  WriteLetters("L.DBF", 2);
  table::WorkArea a;
  a.FileName = "L.DBF";
  table::OpenDbf(a);
  // Claims an appended record, so that CloseDbf has a header to write and the fault a write to
  // hit.
  a.UpdateState = table::UpdateStateCode::Appended;
  plat::InjectFault(plat::FileOp::Write, 1, 5);
  table::CloseDbf(a);
  EXPECT_EQ(core::ErrorNr, 5);
  EXPECT_EQ(core::ErrorText, "Datei:  L.DBF [CloseDbf(L.DBF)]");
  EXPECT_NE(a.DbfFile, plat::kNoHandle);
  // Because the file was kept open, closing can be tried again. The fault is used up, so the
  // header is written this time and the handle released.
  table::CloseDbf(a);
  EXPECT_EQ(core::ErrorNr, 0);
  EXPECT_EQ(a.DbfFile, plat::kNoHandle);
}

}  // namespace

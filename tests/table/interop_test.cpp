// Our tables against the outside world: files that our engine writes must
// read correctly in an independent dBASE reader, and a file laid out the way
// dBASE III writes it must open and read in our engine.
#include <cstring>

#include "platform/files.h"
#include "tablehelpers.h"

namespace {

using namespace tabletest;
using qxtest::ReadFile;
using qxtest::WriteFile;

using AllTypes = AllTypesRecord;

class InteropTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    core::DateFormat = 5;
    datetime::CenturyOn = true;
  }

  // ALLE.DBF by CreateDbf, with a memo file whose block 1 holds "Kessel".
  static void CreateAllTypes() {
    table::FieldDesc fields[6] = {{"name", 'C', 12, 0, 0}, {"preis", 'N', 9, 2, 0}, {"anzahl", 'N', 5, 0, 0},
                           {"datum", 'D', 8, 0, 0}, {"ok", 'L', 1, 0, 0},    {"text", 'M', 10, 0, 0}};
    table::WorkArea scratch;
    table::CreateDbf(scratch, "ALLE", 6, fields);
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
    std::string memo(1024, '\0');
    memo[0] = 2;
    memo.replace(512, 8, "Kessel\x1a\x1a");
    WriteFile("ALLE.DBT", memo);
  }

  static void Add(AllTypes& rec, const std::string& name, double price, int32_t count,
                  const std::string& date, bool ok, int32_t text) {
    table::ClearRecord();
    rec.name = name;
    rec.price = price;
    rec.count = count;
    rec.date = date;
    rec.ok = ok ? 1 : 0;
    rec.text = text;
    table::Append();
    ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  }

  // The "records" or "deleted" list of the reader's JSON.
  static std::string Part(const std::string& json, const std::string& key) {
    const auto from = json.find("\"" + key + "\": [");
    if (from == std::string::npos) return "missing in " + json;
    const auto to = json.find(']', from);
    return json.substr(from, to - from + 1);
  }
};

TEST_F(InteropTest, ShouldWriteTablesThatAnIndependentReaderReads) {
  if (!qxtest::HaveDbfReader()) GTEST_SKIP() << "python3-dbfread is not installed";
  CreateAllTypes();
  AllTypes rec{};
  table::USE("ALLE", &rec, sizeof rec);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  Add(rec, "Dampflok", 1234.5, 3, "24.12.1999", true, 1);
  Add(rec, "Güterwagen"_cp, -0.25, -12, "  .  .    ", false, 0);
  Add(rec, "Tender", 99.99, 0, "01.02.2026", true, 0);
  table::GO(2);
  rec.count = 40;
  table::Replace();
  table::GO(3);
  table::DeleteRec();
  table::CloseArea();

  // The reader's JSON is UTF-8.
  const std::string first =
      "{\"NAME\": \"Dampflok\", \"PREIS\": 1234.5, \"ANZAHL\": 3, \"DATUM\": \"1999-12-24\", "
      "\"OK\": true, \"TEXT\": \"Kessel\"}";
  const std::string second =
      "{\"NAME\": \"Güterwagen\", \"PREIS\": -0.25, \"ANZAHL\": 40, \"DATUM\": null, "
      "\"OK\": false, \"TEXT\": null}";
  const std::string third =
      "{\"NAME\": \"Tender\", \"PREIS\": 99.99, \"ANZAHL\": 0, \"DATUM\": \"2026-02-01\", "
      "\"OK\": true, \"TEXT\": null}";
  std::string json = qxtest::ReadWithDbfReader("ALLE.DBF");
  EXPECT_NE(json.find("\"fields\": [[\"NAME\", \"C\", 12, 0], [\"PREIS\", \"N\", 9, 2], "
                      "[\"ANZAHL\", \"N\", 5, 0], [\"DATUM\", \"D\", 8, 0], [\"OK\", \"L\", 1, 0], "
                      "[\"TEXT\", \"M\", 10, 0]]"),
            std::string::npos)
      << json;
  EXPECT_EQ(Part(json, "records"), "\"records\": [" + first + ", " + second + "]");
  EXPECT_EQ(Part(json, "deleted"), "\"deleted\": [" + third + "]");

  table::USE("ALLE", &rec, sizeof rec);
  table::Pack();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  table::CloseArea();
  json = qxtest::ReadWithDbfReader("ALLE.DBF");
  EXPECT_EQ(Part(json, "records"), "\"records\": [" + first + ", " + second + "]");
  EXPECT_EQ(Part(json, "deleted"), "\"deleted\": []");
}

TEST_F(InteropTest, ShouldReadEveryFieldTypeOfATableWrittenByDbaseIII) {
  // As dBASE III leaves a file after an append it did not finish: the header
  // still counts one record, the file holds two and the end mark. Memo
  // numbers stand right-aligned, an unset one blank; "?" is an unset logical.
  const std::string first = std::string(" ") + "Dampflok    " + "  1234.50" + "    3" + "19991224" +
                            "T" + "         1";
  const std::string second = std::string("*") + "Tender      " + "    -0.25" + "  -12" + "        " +
                             "?" + "          ";
  std::string bytes = DbfBytes({{"NAME", 'C', 12}, {"PREIS", 'N', 9, 2}, {"ANZAHL", 'N', 5},
                                {"DATUM", 'D', 8}, {"OK", 'L', 1}, {"TEXT", 'M', 10}},
                               {first, second}, 1);
  bytes[1] = 88;  // last update 07/04/88
  bytes[2] = 7;
  bytes[3] = 4;
  WriteTable("DB3.DBF", bytes);
  AllTypes rec{};
  table::USE("DB3", &rec, sizeof rec);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(table::RecCount(), 2);
  EXPECT_TRUE(table::CurrentWorkArea()->HasMemo);
  EXPECT_EQ(table::LUpdate(), "04.07.1988");

  EXPECT_EQ(rec.deleted, 0);
  EXPECT_EQ(rec.name.str(), "Dampflok    ");
  EXPECT_EQ(rec.price.Get(), table::Real48(1234.5).Get());
  EXPECT_EQ(rec.count, 3);
  EXPECT_EQ(rec.date.str(), "24.12.1999");
  EXPECT_EQ(rec.ok, 1);
  EXPECT_EQ(rec.text, 1);

  table::SKIP(1);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  EXPECT_EQ(rec.deleted, 1);
  EXPECT_EQ(rec.name.str(), "Tender      ");
  EXPECT_EQ(rec.price.Get(), table::Real48(-0.25).Get());
  EXPECT_EQ(rec.count, -12);
  EXPECT_EQ(rec.date.str(), "  .  .    ");
  EXPECT_EQ(rec.ok, 0);
  EXPECT_EQ(rec.text, 0);

  // Written back unchanged, the record keeps its bytes but for the letter
  // that our engine writes for an unset logical.
  table::FieldsToRecord();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(table::CurrentWorkArea()->RecordBuffer),
                        table::CurrentWorkArea()->RecordLength),
            std::string("*") + "Tender      " + "    -0.25" + "  -12" + "        " + "F" +
                "          ");
}

}  // namespace

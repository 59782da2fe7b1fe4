// Memo files against independent dBASE libraries (Debian's python3-dbfread
// and python3-dbf): the texts we write read the same there, also after a
// pack, and a table with memos written by python3-dbf reads correctly here.
#include "memotest.h"

namespace {

using namespace memotest;

// The texts we write (lines split at "|"; "" for no memo, which is stored
// as blanks: python3-dbf 0.96 fails on a memo field holding "0").
const char* const kOurTexts[][2] = {
    {"Kessel|Überhitzer und Dom", "Notiz"},
    {"x", "Ölkanne||nach einer Leerzeile"},
    {"Tender", "y"},
    {"", "nur die Notiz"},
};

class MemoInteropTest : public MemoTest {
 protected:
  void WriteOurs() {
    for (const auto& texts : kOurTexts) {
      AddRecord("R", plat::Utf8ToCp437(texts[0]), plat::Utf8ToCp437(texts[1]));
      // Every text also gets a replaced copy before it: dead space to pack.
      table::GoBottom();
      rec_.text = Write(plat::Utf8ToCp437(texts[0]));
      table::Replace();
    }
    table::CloseArea();
  }
};

TEST_F(MemoInteropTest, ShouldWriteTextsThatDbfreadReadsTheSame) {
  if (!qxtest::HaveDbfReader()) GTEST_SKIP() << "python3-dbfread is not installed";
  WriteOurs();
  const std::string expected =
      "\"records\": [{\"NAME\": \"R\", \"TEXT\": \"Kessel\\r\\nÜberhitzer und Dom\\r\\n\", "
      "\"NOTE\": \"Notiz\\r\\n\"}, {\"NAME\": \"R\", \"TEXT\": \"x\\r\\n\", "
      "\"NOTE\": \"Ölkanne\\r\\n\\r\\nnach einer Leerzeile\\r\\n\"}, "
      "{\"NAME\": \"R\", \"TEXT\": \"Tender\\r\\n\", \"NOTE\": \"y\\r\\n\"}, "
      "{\"NAME\": \"R\", \"TEXT\": null, \"NOTE\": \"nur die Notiz\\r\\n\"}]";
  EXPECT_NE(qxtest::ReadWithDbfReader("TEXTE.DBF").find(expected), std::string::npos)
      << qxtest::ReadWithDbfReader("TEXTE.DBF");
  table::USE("TEXTE", &rec_, sizeof rec_);
  memo::PackMemoFile();
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  table::CloseArea();
  EXPECT_NE(qxtest::ReadWithDbfReader("TEXTE.DBF").find(expected), std::string::npos);
}

TEST_F(MemoInteropTest, ShouldWriteTextsThatPythonDbfReadsTheSame) {
  if (!qxtest::HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  WriteOurs();
  // python3-dbf reads up to the end mark 26 26: with one 26 it would run on
  // into the next block.
  const std::string expected =
      "[[\"Kessel\\r\\nÜberhitzer und Dom\\r\\n\", \"Notiz\\r\\n\"], "
      "[\"x\\r\\n\", \"Ölkanne\\r\\n\\r\\nnach einer Leerzeile\\r\\n\"], [\"Tender\\r\\n\", \"y\\r\\n\"], "
      "[\"\", \"nur die Notiz\\r\\n\"]]";
  EXPECT_EQ(qxtest::RunPythonDbf("read", "TEXTE.DBF"), expected);
  table::USE("TEXTE", &rec_, sizeof rec_);
  memo::PackMemoFile();
  table::CloseArea();
  EXPECT_EQ(qxtest::RunPythonDbf("read", "TEXTE.DBF"), expected);
}

TEST_F(MemoInteropTest, ShouldReadTextsThatPythonDbfWrote) {
  if (!qxtest::HavePythonDbf()) GTEST_SKIP() << "python3-dbf is not installed";
  table::CloseArea();
  ASSERT_EQ(qxtest::RunPythonDbf("write", "PY.DBF"), "");
  struct {
    uint8_t deleted;
    table::PString<10> name;
    table::Int32LE text, note;
  } rec{};
  table::USE("PY", &rec, sizeof rec);
  ASSERT_EQ(core::ErrorNr, 0) << core::ErrorText;
  const std::string expected[][2] = {
      {"Zeile eins|Zeile zwei mit Umlaut: Müller", "kurz"},
      {"", "Ölkanne||nach einer Leerzeile"},
      {"ohne Zeilenende am Schluss", ""},
  };
  for (const auto& texts : expected) {
    SCOPED_TRACE(texts[0]);
    EXPECT_EQ(TextAt(rec.text), plat::Utf8ToCp437(texts[0]));
    EXPECT_EQ(TextAt(rec.note), plat::Utf8ToCp437(texts[1]));
    table::SKIP(1);
  }
  // Our own text goes behind theirs, and their reader reads it.
  table::GO(1);
  SetLines({"von uns"});
  rec.note = memo::WriteMemo();
  table::Replace();
  table::CloseArea();
  const std::string read = qxtest::RunPythonDbf("read", "PY.DBF");
  EXPECT_NE(read.find("[\"Zeile eins\\r\\nZeile zwei mit Umlaut: Müller\\r\\n\", \"von uns\\r\\n\"]"),
            std::string::npos)
      << read;
}

}  // namespace

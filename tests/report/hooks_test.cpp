// The hooks of a report run: expression columns and groups, the group and
// subgroup hooks, page heading lines, a line before each record, new pages.
#include <string>

#include "reporttest.h"

namespace {

using reporttest::FileLines;
using reporttest::Record;
using reporttest::RptBytes;

class HooksTest : public reporttest::ReportTest {};

// The calls of the hook in their order, as name/width pairs; a test clears it before the run it
// looks at.
std::string gLog;

// "@DOPPELT" doubles MENGE; every other name tells itself and its width.
std::string Expression() {
  // The name arrives without its "@". The width is that of the column, and 0 when the hook is
  // asked for a group.
  gLog += report::ExpressionName + "/" + std::to_string(report::ExpressionWidth) + " ";
  if (report::ExpressionName == "DOPPELT")
    return std::to_string(2 * std::stoi(table::FieldText(3)));
  return "[" + report::ExpressionName + "]";
}

std::vector<std::string> Records() {
  // The amounts 5, 7 and 1 double to 10, 14 and 2, which gives the 26 in the totals below. The
  // last field is X, X, Y, so a group on it changes at the third record.
  return {Record({"1", "a", "5", "", "", "", "X"}), Record({"2", "b", "7", "", "", "", "X"}),
          Record({"3", "c", "1", "", "", "", "Y"})};
}

TEST_F(HooksTest, ExpressionColumnsAndAnExpressionGroupAskTheHook) {
  reporttest::OpenTable(Records());
  RptBytes r(2);
  r.Page(80, 0);
  r.Def(777, 1);
  // The hook answers "[GRP]" for each record, so all three fall into one group and the subtotal
  // equals the grand total.
  r.DefText(800, "@GRP");
  r.DefText(811, "Art");
  r.Column(0, "@DOPPELT", "", 4);
  // Set for the first column and not for the second; only the first appears in the subtotal and
  // total lines.
  r.Byte(r.Col(0, 392), 1);
  r.Column(1, "@NAME", "", 6);
  r.Write("X.rpt");
  report::ReportExpression = Expression;
  gLog.clear();
  report::ReportForm("X TO FILE X");
  EXPECT_EQ(FileLines("X.TXT"),
            "\n** Art [GRP]\n"
            "  10   [NAME]\n"
            "  14   [NAME]\n"
            "  2    [NAME]\n"
            "** Zwischensumme **\n"
            "    26\n"
            "\n*** Insgesamt ***\n"
            "    26\n");
  // The group is asked for before the columns of each record, not just when it changes, so GRP
  // comes up again ahead of the second record.
  EXPECT_EQ(gLog.substr(0, 30), "GRP/0 DOPPELT/4 NAME/6 GRP/0 D");
}

TEST_F(HooksTest, GroupHookLinesBeforeRecordsAndPageHeadingLines) {
  reporttest::OpenTable(Records());
  RptBytes r(1);
  r.Page(80, 0);
  r.Def(777, 1);
  r.Def(769, 3);
  r.Column(0, "NAME", "", 4);
  r.Write("H.rpt");
  // A lone subgroup hook becomes the group hook.
  report::ReportSubgroupHook = [] {
    // Records 1 and 3 get a heading; record 2 returns an empty text, which prints none. The
    // semicolon divides the heading into two lines, and the field comes padded to three
    // characters.
    return table::FieldText(7) != "X  " || table::RecNo() == 1 ? "Gruppe;" + table::FieldText(7) : std::string();
  };
  report::ReportLineBefore = [] { return table::RecNo() == 2 ? std::string("vor 2") : std::string(); };
  report::ReportPageHeading = [] { return std::string("Kopf;") + table::FieldText(1); };
  report::ReportForm("H TO FILE H");
  EXPECT_EQ(report::ReportGroupHook != nullptr, true);
  EXPECT_EQ(report::ReportSubgroupHook, nullptr);
  EXPECT_EQ(FileLines("H.TXT"),
            "                                       Kopf\n"
            "                                         1\n"
            "  Gruppe\n"
            "  X\n"
            "     a\n"
            "vor 2\n"
            "     b\n"
            "  Gruppe\n"
            "  Y\n"
            "     c\n");
}

TEST_F(HooksTest, NewPageHookBreaksBeforeTheRecord) {
  reporttest::OpenTable(Records());
  RptBytes r(1);
  r.Page(80, 0);
  r.Column(0, "NAME", "", 4);
  r.Write("N.rpt");
  report::ReportNewPage = [] { return table::RecNo() == 3; };
  report::ReportForm("N TO FILE N");
  const std::string out = FileLines("N.TXT");
  // The form feed and the heading of page 2 must stand directly between records 2 and 3. The
  // second check makes sure that the record which caused the break is itself still printed.
  EXPECT_NE(out.find("  b\n<FF>\nSeite Nr. 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n  c\n"), std::string::npos) << out;
}

}  // namespace

// The state of one report run and the lines built from it: page heading,
// record and continuation lines, group values, totals lines and the memo
// reading of memo columns. Shared by report.cpp and lines.cpp only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace report::detail {

// How the field of a column is printed, fixed when the run starts.
struct ColumnRun {
  char type = ' ';             // field type; ' ' for expression and unknown columns
  uint8_t field = 0;           // 0 expression column, 1..128 field, 255 unknown
  uint8_t decimals = 0;        // the field's decimals
  uint8_t length = 0;          // the field's length
  const uint8_t* element = nullptr;  // the field's element in the field record
  std::string before, after;   // CodesBefore and CodesAfter, expanded
  int next = 0;                // where the next continuation piece starts; 0 nothing left
  bool memoMore = false;       // the column's memo has further lines
};

// A group or subgroup by a field (or an expression, "@NAME").
struct Group {
  bool active = false;
  bool expression = false;
  uint8_t field = 0;
  char type = ' ';
  uint8_t length = 0, decimals = 0;
  std::string name;     // the expression's name
  std::string heading;  // GroupHeading or SubgroupHeading
};

struct Run {
  std::string message;  // MESSAGE=, at most 80 characters
  int messageX = 1, messageY = 1;
  bool blink = false;
  std::string extraHeading, preCode, postCode;
  std::string marginText;  // LeftMargin blanks
  bool callerRowColMode = false;
  bool outputOpen = false;
  std::vector<ColumnRun> columns;
  // Totals of column i at index i; a level without totals has none.
  std::vector<double> grandTotals, groupTotals, subgroupTotals;
  bool hookGrouping = false;
  Group group, subgroup;
  std::string lastGroup, lastSubgroup;  // values of the record printed last
  bool firstGroup = true;
  bool moreLines = false;  // some column needs a continuation line
  // Per memo field: where its next unread character is (0 or less: no
  // more), and the memo line being printed.
  std::array<int64_t, 129> memoPos{};
  std::array<std::string, 129> memoLine{};
};

extern Run gRun;

// Fills gRun.columns from the loaded columns and the current table.
void PrepareColumns();
// The group of a GroupField or SubgroupField text (inactive when it names
// no field and is no expression with ReportExpression set).
Group GroupOf(const std::string& fieldText);
// The group's value for the current record.
std::string GroupValue(const Group& group);

// The record line (adds the record's numbers to the totals).
std::string DetailLine();
// The next continuation line.
std::string ContinuationLine();
void GroupTotals();
void SubgroupTotals();
void GrandTotals();

// Memo columns read the table's memo file a field at a time, a line as far
// as it is printed (through the memo layer's byte access, not the line list,
// which the editor owns). False when the current table has no memo file open.
bool OpenMemoReader();
void CloseMemoReader();
// Every memo field's position := its block in the field record * 512.
void StartMemos();

}  // namespace report::detail

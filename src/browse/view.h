// Private to the browse: the settings that BrowseWindow and BrowseColors keep,
// the Enter rule, the options of a browse command, and the view itself, whose
// drawing and moves live in view.cpp and whose record commands live in
// commands.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace browse::detail {

// ---- Settings kept between views --------------------------------------------

struct Settings {
  // The window, absolute, 1-based, inclusive.
  int left = 1, top = 1, right = 80, bottom = 25;
  uint8_t style = 0;
  std::string title;
  uint8_t deletedAttr = 0x40;
  uint8_t cursorAttr = 0x4E;
  uint8_t statusAttr = 0x70;
};
Settings& Config();

// What Enter does after an edit. An append switches to NextColumn for the
// records it adds and keeps the rule before it to be put back by the next
// record move.
enum class EnterRule : uint8_t { Stay, NextColumn };
struct EnterState {
  EnterRule rule = EnterRule::Stay;
  bool temporary = false;
  EnterRule saved = EnterRule::Stay;
};
EnterState& Enter();
// Puts back the rule an append replaced, if one is pending.
void PutBackEnterRule();

// ---- Options of a browse command --------------------------------------------

struct FieldSpec {
  uint8_t field = 0;
  bool editable = true;
  std::string heading;  // empty: the field's name
};

struct Options {
  bool plain = false;  // also: F1 to F10 are read and dropped
  bool noMenu = false, noStatus = false, noPrompt = false, noModify = false;
  bool noAppend = false, noPack = false, noDelete = false, noFollow = false;
  bool command = false;
  uint8_t freezeField = 0;  // 0: no FREEZE
  int lock = 0;
  uint8_t firstField = 0;         // 0: none
  std::vector<FieldSpec> fields;  // empty: every field
};

// Reads the option words of `command` against the fields of the current
// work area. Letters outside double quotes count in upper case; unknown
// words, unknown field names and repeated fields are passed over.
Options ParseCommand(std::string_view command);

// ---- The view -----------------------------------------------------------------

inline constexpr std::size_t kMaxColumns = 128;

struct Column {
  uint8_t field = 0;
  char type = 'C';
  bool editable = true;
  std::string heading;
  int width = 1;
};

// The field's display length; 4 for a memo field.
int DisplayLength(const Column& c);

// Reads and drops every key still waiting.
void DrainKeys();

// One data row: the record shown there (0: none) and its cell texts, one per
// column, so that sideways scrolling and redraws need no reads.
struct Row {
  int32_t recNo = 0;
  bool deleted = false;
  std::vector<std::string> texts;
};

// Invariant while the view runs: the work area stands on rows_[curRow_].
class View {
 public:
  // Remembers the SAY and GET colours in force, for after the questions.
  explicit View(std::string command);

  // Options, columns, window and the first page from the current record.
  void SetUp();
  // The key loop; returns when an exit key or a command ends the view.
  void Run();

 private:
  // ---- Layout (view.cpp)
  void Layout();
  void BuildColumns();
  void LockColumns();
  void PlaceScrolledColumns();
  int UsableWidth() const { return uRight_ - uLeft_ + 1; }
  int ScrollStart() const;
  bool Visible(int c) const {
    return c >= 0 && c < static_cast<int>(pos_.size()) && pos_[static_cast<std::size_t>(c)] != 0;
  }
  int ScreenRow(int r) const { return firstDataRow_ + r; }
  bool IsMemoColumn() const { return cols_[static_cast<std::size_t>(curCol_)].type == 'M'; }

  // ---- Records of the page (view.cpp)
  void ReadRow(Row& row) const;
  // Fills the rows from `from` down, starting with the record the work area
  // stands on; the work area is left wherever the filling ended.
  void FillRows(int from);
  // Makes `recNo` current on its row of the page (or on the first row of a
  // new page from it) and goes back to it.
  void Settle(int32_t recNo);
  // Pre: the work area stands on the record for the first row. Fills, draws
  // and makes `current` the cursor row; ends the view when nothing is left.
  void NewPage(int32_t current);
  void Refill(int r);

  // ---- Drawing (view.cpp)
  void DrawWindow();
  void DrawAll();
  void DrawLegend();
  void DrawHeadings();
  void DrawRows();
  void DrawRow(int r);
  void DrawStatus();
  uint8_t RowAttr(int r) const;
  void Highlight(bool on);
  void PlaceCursor() const;
  void ScrollRows(int direction);
  std::string LegendText() const;
  std::string StatusText() const;
  std::string KeyText(std::size_t limit) const;

  // ---- Moves (view.cpp); the record moves return whether the record changed.
  bool MoveDown();
  bool MoveUp();
  bool PageDown();
  bool PageUp();
  void GoFirst();
  void GoLast();
  void RecordMoved(bool moved);
  void ColumnLeft();
  void ColumnRight();
  void ScreenLeft();
  void ScreenRight();
  void ShowColumn(int c);
  void ScrollTo(int first, int current);

  // ---- Keys (view.cpp)
  void Extended(uint8_t scanCode);
  void Plain(uint8_t key);
  bool StartsEdit(uint8_t key) const;

  // ---- Record commands (commands.cpp)
  void Refuse(std::string_view what);
  void PromptLine();
  void ClosePromptLine();
  void PromptText(std::string_view text);
  bool AskYesNo(std::string_view question);
  void RestoreStartColors();
  void ReportFailure();
  void Edit(bool fromF2);
  bool EditWithGet(const Column& c, bool fromF2);
  bool EditMemo(const Column& c);
  void StoreCell(const Column& c, const std::string& text);
  int32_t PreviousInOrder(int32_t current);
  bool MovedInOrder(int32_t current, int32_t previous);
  void AfterEdit(int32_t current, int32_t reference, bool moved);
  void EditEndKey();
  void Append();
  void Pack();
  void DeleteOrRecall();
  void RemoveHiddenRow();
  void GoToRecord();
  void NotFound(const std::string& text, int32_t start);
  void Find();
  int ColumnOf(uint8_t field) const;
  void Search();
  void ChangeCommand();

  std::string command_;
  Options opt_;
  bool indexed_ = false;
  std::vector<Column> cols_;

  // Usable area and rows, absolute and 1-based; a row of 0 is not shown.
  int uLeft_ = 1, uRight_ = 80, uTop_ = 1, uBottom_ = 25;
  int legendRow_ = 0, headingRow_ = 0, statusRow_ = 0, promptRow_ = 0;
  int firstDataRow_ = 0;

  // Columns: the first `locked_` stay on the left; the scrolled ones from
  // firstScrolled_ to lastScrolled_ are on the screen; pos_ is each column's
  // screen column, 0 when it is not shown.
  int locked_ = 0;
  int firstScrolled_ = 0, lastScrolled_ = -1;
  std::vector<int> pos_;
  int curCol_ = 0;

  std::vector<Row> rows_;  // never empty
  int curRow_ = 0;

  // The SAY and GET colours at the start, put back after questions.
  int sayFg_ = 7, sayBg_ = 0, getFg_ = 0, getBg_ = 7;
  std::vector<bool> promptPushed_;
  bool ended_ = false;
};

}  // namespace browse::detail

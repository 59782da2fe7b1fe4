// The record commands of the view: the prompt row, refusals, editing a
// cell, append, pack, delete and recall, go to, find by key, changing the
// command, and searching the shown fields.
#include <algorithm>
#include <cstring>

#include "browse/view.h"
#include "core/errors.h"
#include "forms/gets.h"
#include "forms/pictures.h"
#include "forms/readgets.h"
#include "index/index.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/windows.h"
#include "table/search.h"
#include "table/table.h"
#include "textui/textui.h"

namespace browse::detail {
namespace {

std::string Cut(std::string_view text, int width) {
  return std::string(text.substr(0, static_cast<std::size_t>(std::max(width, 0))));
}

// A text element of the field record: its length byte, then the characters.
void PutElementText(uint8_t* element, const std::string& text, std::size_t capacity) {
  const std::size_t n = std::min(text.size(), capacity);
  element[0] = static_cast<uint8_t>(n);
  std::memcpy(element + 1, text.data(), n);
}

bool Cancelled() { return forms::SGResult >= 1; }

}  // namespace

// ---- The prompt row --------------------------------------------------------------

void View::PromptLine() {
  const std::size_t depth = screen::WindowDepth();
  screen::PushWindow(1, static_cast<uint8_t>(promptRow_), plat::kScreenCols,
                     static_cast<uint8_t>(promptRow_));
  promptPushed_.push_back(screen::WindowDepth() > depth);
  textui::PutText(textui::Spaces(UsableWidth()), promptRow_, uLeft_, textui::SayColor);
}

void View::ClosePromptLine() {
  if (promptPushed_.empty()) return;
  if (promptPushed_.back()) screen::PopWindow();
  promptPushed_.pop_back();
}

// In the SAY colour from the left edge of the prompt row; the cursor follows it.
void View::PromptText(std::string_view text) {
  textui::SayAt(promptRow_ - 1, uLeft_ - 1, Cut(text, UsableWidth()));
}

void View::Refuse(std::string_view what) {
  DrainKeys();
  if (opt_.noPrompt) return;
  PromptLine();
  const std::string text =
      Cut(std::string(what) + " nicht erlaubt. Taste drücken..."_cp, UsableWidth());
  PromptText(text);
  textui::ColorArea(promptRow_ - 1, uLeft_ - 1, static_cast<int>(text.size()), 14, 0);
  textui::PromptKey("");
  ClosePromptLine();
}

void View::RestoreStartColors() { textui::SetColors(sayFg_, sayBg_, getFg_, getBg_); }

bool View::AskYesNo(std::string_view question) {
  textui::SetColors(14, 0, 0, 7);
  PromptLine();
  uint8_t answer = 0;
  forms::SayGet(static_cast<uint8_t>(promptRow_ - 1), static_cast<uint8_t>(uLeft_ - 1),
                Cut(question, UsableWidth() - 1), &answer, forms::GetType::Logical, 1, 0);
  forms::ReadGets();
  const bool yes = answer != 0 && !Cancelled();
  ClosePromptLine();
  RestoreStartColors();
  return yes;
}

// A write that failed (with HaltOnError off) is told on the prompt row.
void View::ReportFailure() {
  if (core::ErrorNr == 0) return;
  const uint16_t number = core::ErrorNr;
  DrainKeys();
  PromptLine();
  PromptText("Fehler Nr. " + std::to_string(number) + " (" + core::ErrorMessage(number) + ") " +
             "Taste drücken..."_cp);
  textui::PromptKey("");
  ClosePromptLine();
}

// ---- Editing a cell ----------------------------------------------------------------

void View::Edit(bool fromF2) {
  if (opt_.noModify) return Refuse("Editiere Datensätze"_cp);
  const Column& c = cols_[curCol_];
  if (!c.editable) return Refuse("Editiere dieses Feld");
  if (opt_.freezeField != 0 && c.field != opt_.freezeField) return DrainKeys();
  if (c.type == 'M' && forms::MemoEditProc == nullptr) return;  // no memo editor in this program

  const int32_t current = table::RecNo();
  std::string oldKey;
  int32_t reference = 0, previous = 0;
  if (indexed_) {
    oldKey = KeyText(100);
    reference = rows_[0].recNo;
    if (curRow_ == 0 && rows_.size() > 1 && rows_[1].recNo != 0) reference = rows_[1].recNo;
    previous = PreviousInOrder(current);
  }
  forms::SGLastKey = 0;
  const bool edited = c.type == 'M' ? EditMemo(c) : EditWithGet(c, fromF2);
  if (!edited) return;
  const uint8_t lastKey = forms::SGLastKey;

  table::Replace();
  if (core::ErrorNr != 0) {
    ReportFailure();
    table::SKIP(0);  // the view shows what the file still holds
  }
  const bool moved = indexed_ && KeyText(100) != oldKey && MovedInOrder(current, previous);
  AfterEdit(current, reference, moved);
  forms::SGLastKey = lastKey;
  EditEndKey();
}

bool View::EditWithGet(const Column& c, bool fromF2) {
  const std::string cell = table::FieldText(c.field);
  const auto w = static_cast<uint8_t>(std::min(c.width, DisplayLength(c)));
  const auto x = static_cast<uint8_t>(ScreenRow(curRow_) - 1);  // row first, 0-based
  const auto y = static_cast<uint8_t>(pos_[curCol_] - 1);
  const auto behindText = [fromF2] {
    if (fromF2) forms::PICTURE("@E");
  };
  std::string text;
  switch (c.type) {
    case 'C': {
      // The GET holds what the column shows; the rest of a narrow column's
      // field is kept as it was.
      table::PString<255> v;
      v = cell.substr(0, w);
      forms::SayGet(x, y, "", &v, forms::GetType::Text, w, 0);
      behindText();
      forms::ReadGets();
      text = v.str();
      if (text.size() < cell.size()) text += cell.substr(text.size());
      break;
    }
    case 'D': {
      table::PString<10> v;
      v = cell;
      forms::SayGet(x, y, "", &v, forms::GetType::Date, w, 0);
      behindText();
      forms::ReadGets();
      text = v.str();
      break;
    }
    case 'L': {
      uint8_t v = cell == std::string(1, textui::YesChar) ? 1 : 0;
      forms::SayGet(x, y, "", &v, forms::GetType::Logical, 1, 0);
      behindText();
      forms::ReadGets();
      text.assign(1, v != 0 ? textui::YesChar : textui::NoChar);
      break;
    }
    case 'N': {
      const uint8_t decimals = table::FieldDec(c.field);
      if (decimals > 0) {
        table::Real48 v(textui::ValReal(cell));
        forms::SayGet(x, y, "", &v, forms::GetType::Real, w, decimals);
        behindText();
        forms::ReadGets();
        text = textui::RealStr(v, table::FieldLen(c.field), decimals);
      } else {
        table::Int32LE v(textui::ValLong(cell));
        forms::SayGet(x, y, "", &v, forms::GetType::LongInt, w, 0);
        behindText();
        forms::ReadGets();
        text = textui::IntStr(v, table::FieldLen(c.field));
      }
      break;
    }
    default: return false;
  }
  StoreCell(c, text);
  return true;
}

bool View::EditMemo(const Column& c) {
  auto* element = static_cast<uint8_t*>(table::FieldAddress(c.field));
  if (element == nullptr) return false;
  table::Int32LE stored;
  std::memcpy(stored.bytes, element, sizeof stored.bytes);
  int32_t block = stored;
  forms::MemoEditProc(block, "");
  stored = block;
  std::memcpy(element, stored.bytes, sizeof stored.bytes);
  return true;
}

void View::StoreCell(const Column& c, const std::string& text) {
  auto* element = static_cast<uint8_t*>(table::FieldAddress(c.field));
  if (element == nullptr) return;
  switch (c.type) {
    case 'C': PutElementText(element, text, table::FieldLen(c.field)); break;
    case 'D': PutElementText(element, text, 10); break;
    case 'L': element[0] = text == std::string(1, textui::YesChar) ? 1 : 0; break;
    case 'N':
      if (table::FieldDec(c.field) > 0) {
        const table::Real48 value(textui::ValReal(text));
        std::memcpy(element, value.bytes, sizeof value.bytes);
      } else {
        const table::Int32LE value(textui::ValLong(text));
        std::memcpy(element, value.bytes, sizeof value.bytes);
      }
      break;
    default: break;
  }
}

// The record before `current` in the current order, 0 at the beginning; the
// work area is back on `current` afterwards.
int32_t View::PreviousInOrder(int32_t current) {
  table::SKIP(-1);
  int32_t previous = 0;
  if (!table::dBOF()) {
    previous = table::RecNo();
    table::SKIP(1);
  }
  if (table::RecNo() != current) table::GO(current);
  return previous;
}

bool View::MovedInOrder(int32_t current, int32_t previous) {
  return PreviousInOrder(current) != previous;
}

void View::AfterEdit(int32_t current, int32_t reference, bool moved) {
  if (!moved) {
    ReadRow(rows_[curRow_]);
    if (cols_[curCol_].type == 'M')
      DrawAll();  // the memo editor worked over the view
    else
      DrawRow(curRow_);
    DrawStatus();
    return;
  }
  if (opt_.noFollow) {
    table::GO(reference);
    NewPage(reference);
    return;
  }
  // The edited record keeps its row, with the records now before it above.
  for (int above = 0; above < curRow_; ++above) {
    table::SKIP(-1);
    if (table::dBOF()) break;
  }
  NewPage(current);
}

void View::EditEndKey() {
  uint8_t key = forms::SGLastKey;
  if (key != 4 && key != 5 && key != 19 && key != 24) key = 13;
  switch (key) {
    case 13:
      if (Enter().rule == EnterRule::NextColumn) ColumnRight();
      break;
    case 5:
    case 24:
      if (key == 5)
        MoveUp();
      else
        MoveDown();
      PutBackEnterRule();
      forms::SGLastKey = 0;
      break;
    case 19: ColumnLeft(); break;
    case 4: ColumnRight(); break;
    default: break;
  }
}

// ---- Append, pack, delete and recall ---------------------------------------------------

void View::Append() {
  if (opt_.noAppend || opt_.noModify) return Refuse("Datensätze angehängt"_cp);
  if (!opt_.noPrompt && !AskYesNo("Datensätze anhängen? "_cp)) return;
  const int32_t before = table::RecNo();
  table::ClearRecord();
  table::Append();
  if (core::ErrorNr != 0) {
    ReportFailure();
    if (table::RecNo() != before) table::GO(before);
    return;
  }
  const int32_t added = table::RecNo();
  const int oldFirst = firstScrolled_;
  curCol_ = 0;
  firstScrolled_ = locked_;
  PlaceScrolledColumns();
  // Without an index the new record is the last one: the page ends with it.
  if (!indexed_ && rows_.size() > 1) table::SKIP(-(static_cast<int>(rows_.size()) - 1));
  NewPage(added);
  if (firstScrolled_ != oldFirst) DrawHeadings();
  EnterState& enter = Enter();
  if (!enter.temporary) enter.saved = enter.rule;
  enter.temporary = true;
  enter.rule = EnterRule::NextColumn;
  Edit(false);
}

void View::Pack() {
  if (opt_.noPack || opt_.noModify) return Refuse("Packen");
  if (opt_.noPrompt ||
      AskYesNo("Entfernung aller zum Löschen markierter Datensätze? (Packen) "_cp)) {
    PromptLine();
    PromptText("Packen...");
    table::Pack();
    const uint16_t error = core::ErrorNr;
    ClosePromptLine();
    ReportFailure();
    if (error == 0 && table::RecCount() == 0) {
      ended_ = true;
      return;
    }
  }
  RestoreStartColors();
  table::GoTop();
  NewPage(table::RecNo());
}

void View::DeleteOrRecall() {
  const bool wasDeleted = table::Deleted();
  if (opt_.noDelete || opt_.noModify)
    return Refuse(wasDeleted ? "Rückruf der Datensätze"_cp : "Datensätze gelöscht"_cp);
  if (wasDeleted)
    table::RecallRec();
  else
    table::DeleteRec();
  ReportFailure();
  if (!wasDeleted && table::Deleted() && table::HideDeleted) {
    RemoveHiddenRow();
  } else {
    ReadRow(rows_[curRow_]);
    DrawRow(curRow_);
  }
  if (!ended_) DrawStatus();
}

// The current record was just hidden: the rows below move up, or, when it
// was the last one, the cursor goes to the record before it.
void View::RemoveHiddenRow() {
  table::SKIP(1);
  if (!table::dEOF()) {
    Refill(curRow_);
    return;
  }
  rows_[curRow_] = Row{};
  table::SKIP(-1);
  if (table::dEOF() || table::dBOF()) {
    ended_ = true;  // no visible record is left
    return;
  }
  if (curRow_ == 0) return NewPage(table::RecNo());
  DrawRow(curRow_);
  --curRow_;
  if (rows_[curRow_].recNo != table::RecNo()) return Refill(curRow_);
  Highlight(true);
}

// ---- Go to, find, change the command ---------------------------------------------------

void View::GoToRecord() {
  PromptLine();
  table::Int32LE number(table::RecNo());
  forms::SayGet(static_cast<uint8_t>(promptRow_ - 1), static_cast<uint8_t>(uLeft_ - 1),
                Cut("Zum Datensatz ", UsableWidth() - 6), &number, forms::GetType::LongInt, 6, 0);
  forms::RANGE("1", std::to_string(table::RecCount()));
  forms::ReadGets();
  const bool cancelled = Cancelled();
  ClosePromptLine();
  // Ctrl-Q leaves the range unchecked: such a number moves nothing.
  const int32_t target = number;
  if (cancelled || target < 1 || target > table::RecCount()) return;
  table::GO(target);
  NewPage(target);
}

// After a find or search without a hit: the text and the notice on the
// prompt row, one key, and the record where the command started.
void View::NotFound(const std::string& text, int32_t start) {
  textui::PutText(textui::Spaces(UsableWidth()), promptRow_, uLeft_, textui::SayColor);
  PromptText(text + " NICHT gefunden. Taste drücken..."_cp);
  textui::PromptKey("");
  if (table::RecNo() != start) table::GO(start);
}

void View::Find() {
  if (!indexed_) return Refuse("Kein Index offen. Finde Datensätze"_cp);
  const int32_t start = table::RecNo();
  table::PString<70> text;
  text = KeyText(70);
  PromptLine();
  forms::SayGet(static_cast<uint8_t>(promptRow_ - 1), static_cast<uint8_t>(uLeft_ - 1), "Finde: ",
                &text, forms::GetType::Text, static_cast<uint8_t>(std::max<std::size_t>(text.len, 1)),
                0);
  forms::SetClearOnType();
  forms::ReadGets();
  const std::string wanted = textui::RTrim(text.str());
  idx::FIND(wanted);
  if (!idx::FoundFlag) NotFound(wanted, start);
  ClosePromptLine();
  if (idx::FoundFlag) NewPage(table::RecNo());
}

// The last column that shows field `field`, -1 when none does.
int View::ColumnOf(uint8_t field) const {
  for (int c = static_cast<int>(cols_.size()) - 1; c >= 0; --c)
    if (cols_[c].field == field) return c;
  return -1;
}

void View::Search() {
  const int32_t start = table::RecNo();
  const int width = UsableWidth();
  PromptLine();
  table::PString<100> text;
  forms::SayGet(static_cast<uint8_t>(promptRow_ - 1), static_cast<uint8_t>(uLeft_ - 1), "Suche: ",
                &text, forms::GetType::Text, static_cast<uint8_t>(width < 68 ? width - 8 : 60), 0);
  forms::ReadGets();
  const std::string wanted = textui::RTrim(text.str());
  if (wanted.empty()) return ClosePromptLine();
  textui::PutText(textui::Spaces(width), promptRow_, uLeft_, textui::SayColor);
  PromptText(Cut("Searching for " + wanted + "...", width - 1));
  // A hit in a field that no column shows does not count: search on from it.
  int column = -1;
  for (uint8_t field = 1; field != 0 && column < 0;) {
    field = 0;
    table::Search(wanted, field, false);
    column = field != 0 ? ColumnOf(field) : -1;
  }
  if (column < 0) {
    NotFound(wanted, start);
    return ClosePromptLine();
  }
  ClosePromptLine();
  const int oldFirst = firstScrolled_;
  curCol_ = column;
  if (column >= locked_) firstScrolled_ = column;
  PlaceScrolledColumns();
  NewPage(table::RecNo());
  if (firstScrolled_ != oldFirst) DrawHeadings();
}

void View::ChangeCommand() {
  if (!opt_.command) return Refuse("Änderung des BROWSE Befehls"_cp);
  // t: the first data row, 0-based; the box of six rows stays on the screen.
  int t = firstDataRow_ - 1;
  if (t + 5 > textui::ScreenRows() - 1) t = textui::ScreenRows() - 6;
  screen::PushWindow(1, static_cast<uint8_t>(t + 1), plat::kScreenCols,
                     static_cast<uint8_t>(t + 6));
  textui::Box(t, 0, t + 5, plat::kScreenCols - 1, 2, "Browse Command");
  table::PString<255> text;
  text = command_;
  forms::SayGet(static_cast<uint8_t>(t + 1), 0, "", &text, forms::GetType::Text, 255, 0);
  forms::ReadGets();
  screen::PopWindow();
  command_ = textui::RTrim(text.str());
  if (rows_[0].recNo != 0 && rows_[0].recNo != table::RecNo()) table::GO(rows_[0].recNo);
  SetUp();
}

}  // namespace browse::detail

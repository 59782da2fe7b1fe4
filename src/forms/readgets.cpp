/*
 * Walks the user through the GETs of the current level: ReadGets draws them, then builds one
 * FieldEditor per visited field, whose Run returns the index to visit next or -1. Inside a field a
 * key travels from NextKey through KeyLoop to Act, which changes the text edit_ and the cursor
 * column cur_; a cursor outside the field's columns, or a leave flag, means the user wants out.
 * Then come the built-in checks, the ValidProc and the storing of the text, in this order. The SG
 * variables are shared with field procedures and nested forms, so they are reset at fixed points,
 * and a procedure's answer is read right after its call.
 */
#include "forms/readgets.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/restore.h"
#include "forms/pictures.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/cp437.h"

namespace forms {

int8_t SGResult = 0;
uint8_t SGLastKey = 0;
std::string* SGEditText = nullptr;
uint8_t SGGetNo = 0;
bool SGAccept = false;
bool SGRedrawAll = false;
uint8_t SGNextField = 0;
bool SGExit = false;
bool SGSkip = false;

namespace {

// Action codes of the extended keys; plain control keys share them.
enum Code : int {
  kIgnored = -1,
  kWordLeft = 1,
  kNothingB = 2,
  kLastField = 3,
  kRight = 4,
  kUp = 5,
  kWordRight = 6,
  kDelete = 7,
  kBackspace = 8,
  kEnterJ = 10,
  kHome = 11,
  kMemo = 12,
  kEnter = 13,
  kQuit = 17,
  kFirstField = 18,
  kLeft = 19,
  kDeleteWord = 20,
  kUndo = 21,
  kInsert = 22,
  kWrite = 23,
  kDown = 24,
  kClearEnd = 25,
  kNothingZ = 26,
  kEsc = 27,
  kEnd = 240,
  kPgDn = 241,
  kPgUp = 242,
};

// The flag keeps apart codes that share a number: extended 240 is kEnd, while plain 240 is a typed
// character.
struct Key {
  int code;
  bool extended;
};

// Scan codes 59 to 113 without a case of their own pass through unchanged, so F1 reaches SGLastKey
// as 59 although Act does nothing with it.
int MapExtended(uint8_t scanCode) {
  switch (scanCode) {
    case 15:
    case 72: return kUp;
    case 77: return kRight;
    case 80: return kDown;
    case 75: return kLeft;
    case 82: return kInsert;
    case 83: return kDelete;
    case 71: return kHome;
    case 79: return kEnd;
    case 73: return kPgUp;
    case 81: return kPgDn;
    case 117: return kWrite;
    case 115: return kNothingZ;
    case 116: return kNothingB;
    case 119: return kMemo;
    default: return scanCode >= 59 && scanCode <= 113 ? int{scanCode} : int{kIgnored};
  }
}

// An extended key arrives as a 0 followed by its scan code, so the second WaitKey must follow at
// once or the scan code would be taken for a plain key. Tab acts as kDown, yet SGLastKey keeps 9.
Key NextKey() {
  const uint8_t k = core::WaitKey();
  if (k != 0) {
    SGLastKey = k;
    return {k == 9 ? int{kDown} : int{k}, false};
  }
  const int code = MapExtended(core::WaitKey());
  SGLastKey = code == kIgnored ? 0 : static_cast<uint8_t>(code);
  return {code, true};
}

// What Ctrl-T deletes after its first character: letters and digits.
bool IsWordChar(char c) { return (c >= '0' && c <= '9') || IsPictureLetter(c); }

// Runs a field procedure or the memo editor on a nested level. When no level
// can be entered (the error is recorded), it runs on the current one with the
// outer GETs put aside, so that they survive whatever it declares.
template <typename Fn>
void OnNestedLevel(Fn&& fn) {
  const bool pushed = PushGetLevel();
  GetList outer;
  if (!pushed) outer = TakeLevelGets();
  {
    // Of the SG variables only SGResult is put back here. What fn leaves in SGExit, SGSkip,
    // SGAccept and SGNextField stays, which is how a procedure steers the form.
    const core::Restore<int8_t> result(SGResult);  // a nested form has its own result
    fn();
    // Drops whatever fn declared before the outer GETs return to the level.
    ClearGets();
  }
  if (pushed) PopGetLevel();
  else RestoreLevelGets(std::move(outer));
}

// Edits one field during one visit. cur_ is a screen column, while positions p count from 0 inside
// edit_: with columns 10 to 14, width_ is 5 and cur_ 12 is position 2. Columns 9 and 15 stand for
// having left to the left or right. edit_ must stay exactly width_ characters long, because the
// methods index it without further checks.
class FieldEditor {
 public:
  FieldEditor(GetDescriptor& get, int index, int count)
      : g_(get), i_(index), count_(count), width_(get.EndColumn - get.FieldColumn + 1) {}

  // Edits the field; returns the next field's index, or -1 to end the form.
  int Run();

 private:
  int Pos() const { return cur_ - g_.FieldColumn; }
  int End() const { return g_.EndColumn; }
  bool Lit(int p) const { return IsLiteralAt(g_, p); }
  bool Memo() const { return g_.Type == GetType::Memo; }
  bool Inside() const { return cur_ >= g_.FieldColumn && cur_ <= End(); }
  uint8_t ActiveAttr() const { return textui::ActiveColor != 0 ? textui::ActiveColor : g_.GetAttr; }
  // npos means there is no decimal position; being larger than any position, it makes tests such
  // as p > d false.
  std::size_t DecimalPos() const {
    if (g_.Type != GetType::Real || g_.Decimals == 0) return std::string::npos;
    return g_.Picture.find(core::DecimalChar);
  }

  // Takes the text from the GET again and so discards unsaved typing; undo relies on this.
  void Load() {
    edit_ = GetDisplayText(g_);
    edit_.resize(static_cast<std::size_t>(width_), ' ');
  }
  // A field procedure may leave the text empty or of another length.
  void Normalize() {
    if (edit_.empty()) edit_ = textui::Spaces(width_);
    edit_.resize(static_cast<std::size_t>(width_), ' ');
  }
  void Show() { PutFieldText(edit_, g_.Row, g_.FieldColumn, ActiveAttr()); }
  void ShowPart(int p, int n) {
    PutFieldText(edit_.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(n)), g_.Row,
                 g_.FieldColumn + p, ActiveAttr());
  }
  // A long field runs on over the following rows while cur_ keeps counting: column 170 on row 5
  // becomes column 10 on row 7.
  void PlaceCursor() const {
    int c = cur_, r = g_.Row;
    while (c > 80 && c <= 400) {
      c -= 80;
      ++r;
    }
    plat::GotoXY(c, r);
  }

  // May end at End() + 1, also when only literals follow; KeyLoop takes that as leaving the field.
  void MoveRight() {
    ++cur_;
    while (cur_ <= End() && Lit(Pos())) ++cur_;
  }
  void MoveLeft() {
    --cur_;
    while (cur_ >= g_.FieldColumn && Lit(Pos())) --cur_;
  }
  // Behind the last non-blank character, on the last position when full.
  void MoveBehindText() {
    // Literals count as text here: with dots as literals in "12.  .  ", the last one at position 5
    // puts the cursor on 6. A blank field gives 0.
    const std::size_t last = edit_.find_last_not_of(' ');
    int p = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
    if (p >= width_) p = width_ - 1;
    while (p > 0 && Lit(p)) --p;
    cur_ = g_.FieldColumn + p;
  }
  // End of the stretch from p that moves when a character is inserted or
  // deleted: the next literal position, or the field's end.
  int StretchEnd(int p) const {
    // Starts behind p, so the stretch holds at least p itself. With a literal at 2 in "12.34", the
    // stretch from 0 ends at 2.
    int q = p + 1;
    while (q < width_ && !Lit(q)) ++q;
    return q;
  }

  void DeleteAt(int p) {
    if (p < 0 || p >= width_ || Lit(p)) return;
    // Characters close up only as far as the next literal: deleting position 0 of "12.34" gives "2
    // .34" when the dot is a literal.
    const int q = StretchEnd(p);
    for (int k = p; k < q - 1; ++k) edit_[k] = edit_[k + 1];
    edit_[q - 1] = ' ';
    Show();
  }
  void DeleteWord();
  void WordRight();
  void WordLeft();
  void Store(char ch);
  void Typed(char ch);
  void ReformatReal();
  void EditMemo();
  bool Act(const Key& key);
  void KeyLoop();
  bool MayLeave();
  bool RunWhen();
  bool RunValid();
  void Edit();
  int NextIndex();
  // Takes back all that the leaving key set up, including the SGResult of PgUp or PgDn; otherwise
  // a later normal exit would report the wrong ending. abort_ needs no reset, as an aborted field
  // skips the checks.
  void Refuse() {
    cur_ = g_.FieldColumn;
    next_ = i_;
    leaveForm_ = false;
    SGResult = resultAtEntry_;
  }

  GetDescriptor& g_;
  const int i_;
  const int count_;
  const int width_;
  std::string edit_;
  int cur_ = 0;
  // The index that NextIndex counts from: leaving adds 1 to the right and subtracts 1 to the left.
  int next_ = 0;
  // True until a key has been acted on; ignored keys leave it set.
  bool first_ = true;
  // Ends the form after the checks, whereas abort_ ends it without them.
  bool leaveForm_ = false;
  bool abort_ = false;
  bool decimalTyped_ = false;
  bool exitRequested_ = false;  // a field procedure set SGExit
  int8_t resultAtEntry_ = 0;
};

// Each deletion pulls the next character to p, so p stays fixed: "ab cd" at 0 becomes " cd  ". The
// loops also stop once a deletion changes nothing, without which blanks up to the end would loop
// forever.
void FieldEditor::DeleteWord() {
  const int p = Pos();
  if (p < 0 || p >= width_) return;
  auto once = [&] {
    const std::string before = edit_;
    DeleteAt(p);
    return edit_ != before;
  };
  if (edit_[p] == ' ') {
    while (edit_[p] == ' ' && once()) {
    }
  } else if (once()) {
    while (IsWordChar(edit_[p]) && once()) {
    }
  }
}

void FieldEditor::WordRight() {
  int q = Pos();
  if (q >= width_ - 1) return;
  while (q < width_ && edit_[q] != ' ') ++q;
  while (q < width_ && edit_[q] == ' ') ++q;
  if (q >= width_) q = width_ - 1;
  // No further word was found, so the cursor goes back to the last character: in "ab cd   " from
  // position 3 it lands on 4.
  if (edit_[q] == ' ') {
    while (q > 0 && edit_[q] == ' ') --q;
  }
  cur_ = g_.FieldColumn + q;
}

void FieldEditor::WordLeft() {
  int q = Pos();
  // At the first position the cursor stays, unlike the Left key, which leaves the field there.
  if (q <= 0) return;
  --q;
  while (q > 0 && edit_[q] == ' ') --q;
  while (q > 0 && edit_[q - 1] != ' ') --q;
  cur_ = g_.FieldColumn + q;
}

void FieldEditor::Store(char ch) {
  const int p = Pos();
  if (!textui::InsertMode) {
    edit_[p] = ch;
    ShowPart(p, 1);
    return;
  }
  // Inserting pushes the last character of the stretch out: a 9 typed at 0 in "12.34" gives
  // "91.34" when the dot is a literal.
  const int q = StretchEnd(p);
  for (int k = q - 1; k > p; --k) edit_[k] = edit_[k - 1];
  edit_[p] = ch;
  ShowPart(p, q - p);
}

void FieldEditor::Typed(char ch) {
  // Clears for the first key only, so moving the cursor first keeps the old text. It happens
  // before the character is checked, so a refused first character clears the field too.
  if (first_ && (g_.PictureFunction == 'K' || g_.ClearOnType)) {
    edit_ = WithLiterals(g_, textui::Spaces(width_));
    Show();
  }
  if (!AcceptTypedChar(g_, Pos(), ch)) return;
  // The decimal character is not stored; the flag makes KeyLoop call ReformatReal after Act.
  if (g_.Type == GetType::Real && ch == core::DecimalChar) {
    decimalTyped_ = true;
    return;
  }
  Store(ch);
  MoveRight();
}

// After a typed decimal character: the whole part is read and written back
// in the field's format, the cursor goes to the first decimal place.
void FieldEditor::ReformatReal() {
  const std::size_t d = DecimalPos();
  if (d == std::string::npos) return;
  // Only the part before the decimal character is read, so decimals entered earlier are replaced.
  const std::string whole = textui::LTrim(textui::RTrim(edit_.substr(0, d)));
  const double value = textui::ValReal(whole);
  std::string s = textui::RealStr(value, width_, g_.Decimals);
  // A number that does not fit the width leaves text and cursor as they were.
  if (s.size() != static_cast<std::size_t>(width_)) return;
  // A value of 0 has lost the typed minus sign, so it is put back just before the decimal
  // character: with d = 5, four blanks, "-", then the rest from position 5. This allows entries
  // such as -0.5.
  if (value == 0 && !whole.empty() && whole[0] == '-') s = textui::Spaces(static_cast<int>(d) - 1) + "-" + s.substr(d);
  edit_ = WithLiterals(g_, s);
  Show();
  cur_ = g_.FieldColumn + static_cast<int>(d) + 1;
}

void FieldEditor::EditMemo() {
  if (MemoEditProc == nullptr) return;
  int32_t ref = 0;
  std::memcpy(&ref, g_.Variable, sizeof ref);
  const std::string command = g_.Picture;
  OnNestedLevel([&] { MemoEditProc(ref, command); });
  // The reference goes into the variable at once, before Load reads the field again, so a later
  // undo does not bring the old one back.
  std::memcpy(g_.Variable, &ref, sizeof ref);
  Load();
  Show();
}

// Returns false when the key was ignored.
bool FieldEditor::Act(const Key& key) {
  if (!key.extended && key.code >= 32) {
    Typed(static_cast<char>(key.code));
    return true;
  }
  switch (key.code) {
    case kIgnored: return false;
    case kBackspace:
      // Deletes at the nearest position to the left that is no literal. If there is none, the
      // cursor returns to where it was, so Backspace cannot leave the field.
      if (cur_ > g_.FieldColumn) {
        const int was = cur_;
        MoveLeft();
        if (cur_ < g_.FieldColumn) cur_ = was;
        else DeleteAt(Pos());
      }
      break;
    case kLeft:
      MoveLeft();
      if (cur_ < g_.FieldColumn && i_ == 1) SGResult = -2;
      break;
    case kRight:
      // A memo field has no cursor movement inside it, so Right leaves it.
      if (Memo()) cur_ = End() + 1;
      else MoveRight();
      break;
    case kUp:
      cur_ = g_.FieldColumn - 1;
      if (i_ == 1) SGResult = -2;
      break;
    case kDown:
    case kEnter:
    case kEnterJ: cur_ = End() + 1; break;
    case kHome: cur_ = g_.FieldColumn; break;
    case kEnd:
      if (!Memo()) MoveBehindText();
      break;
    case kFirstField:
      // Leaving to the left of field 2 lands on field 1.
      next_ = 2;
      cur_ = g_.FieldColumn - 1;
      break;
    case kLastField:
      // Leaving to the right adds 1: with 5 fields, 4 becomes 5.
      next_ = count_ - 1;
      cur_ = End() + 1;
      break;
    case kWrite:
      leaveForm_ = true;
      SGResult = 0;
      break;
    case kPgDn:
      leaveForm_ = true;
      SGResult = -1;
      break;
    case kPgUp:
      leaveForm_ = true;
      SGResult = -2;
      break;
    // Skips the checks and the ValidProc, but Run still stores the edit text.
    case kQuit:
      abort_ = true;
      SGResult = 1;
      break;
    case kEsc:
      if (textui::EscapeEnabled) {
        abort_ = true;
        SGResult = 2;
      }
      break;
    case kDelete:
      if (!Memo()) DeleteAt(Pos());
      break;
    case kClearEnd:
      if (!Memo()) {
        for (int k = std::max(Pos(), 0); k < width_; ++k) edit_[k] = ' ';
        edit_ = WithLiterals(g_, edit_);
        Show();
      }
      break;
    case kDeleteWord:
      if (!Memo()) DeleteWord();
      break;
    case kInsert: textui::ToggleInsert(); break;
    case kUndo:
      Load();
      cur_ = g_.FieldColumn;
      Show();
      break;
    case kWordRight:
      // Word jumps are limited to fields without a picture.
      if (!Memo() && g_.Picture.empty()) WordRight();
      break;
    case kWordLeft:
      if (!Memo() && g_.Picture.empty()) WordLeft();
      break;
    case kMemo:
      if (Memo()) EditMemo();
      break;
    default: break;  // Ctrl-B, Ctrl-Z, function keys, other control keys
  }
  return true;
}

void FieldEditor::KeyLoop() {
  for (;;) {
    while (cur_ < End() && Lit(Pos())) ++cur_;
    PlaceCursor();
    const Key key = NextKey();
    // Drops misplaced decimal characters and minus signs without a bell and before Act, so they do
    // not count as the first key. A minus is refused among the decimals, behind an existing minus,
    // or beyond position 0 when there is none: with a minus at 2, position 3 is refused.
    if (g_.Type == GetType::Real && !key.extended) {
      const std::size_t d = DecimalPos();
      const auto p = static_cast<std::size_t>(std::max(Pos(), 0));
      if (key.code == static_cast<unsigned char>(core::DecimalChar) && (g_.Decimals == 0 || p > d))
        continue;
      if (key.code == '-') {
        const std::size_t minus = edit_.find('-');
        if ((d != std::string::npos && p >= d) || (minus == std::string::npos ? p > 0 : p > minus))
          continue;
      }
    }
    decimalTyped_ = false;
    if (!Act(key)) continue;
    first_ = false;
    if (decimalTyped_) ReformatReal();
    if (!Inside() || next_ > count_ || leaveForm_ || abort_) return;
  }
}

bool FieldEditor::MayLeave() {
  // Tells leaving by cursor movement from leaving by Ctrl-W, PgUp or PgDn, which keep the cursor
  // inside the field.
  const bool moved = !Inside() || next_ != i_;
  const bool noBlank = edit_.find(' ') == std::string::npos;
  const bool hours = g_.Decimals == 1;
  bool valid = true;
  if (g_.Required) {
    switch (g_.Type) {
      case GetType::Logical:
      case GetType::Char: valid = edit_[0] != ' '; break;
      // DateValid accepts an all-blank date and TimeValid reads blanks as 0, so a required field
      // also needs every position filled.
      case GetType::Date: valid = DateValid(edit_) && noBlank; break;
      case GetType::Time: valid = TimeValid(edit_, hours) && noBlank; break;
      case GetType::Memo: break;
      default:
        // One character that is neither blank nor a literal is enough.
        valid = false;
        for (int p = 0; p < width_; ++p)
          if (!Lit(p) && edit_[p] != ' ') valid = true;
        break;
    }
    if (!valid) {
      textui::Bell();
      Refuse();
      return false;
    }
  } else if ((g_.Type == GetType::Date && !DateValid(edit_)) ||
             (g_.Type == GetType::Time && !TimeValid(edit_, hours))) {
    // Ctrl-W, PgUp and PgDn still leave with an invalid date or time.
    if (moved) {
      textui::Bell();
      Refuse();
      return false;
    }
    // Returns before the range check, so an invalid date or time is not held against the range
    // either.
    return true;
  }
  if (g_.HasRange && !InRange(g_, edit_)) {
    textui::Bell();
    ShowRangeMessage(g_);
    Refuse();
    return false;
  }
  return true;
}

// The WhenProc before editing: false when it ends the form or skips the field.
bool FieldEditor::RunWhen() {
  // Gives the procedure the edit text itself, which it may replace by one of any length; Normalize
  // restores the length before edit_ is indexed again.
  SGEditText = &edit_;
  SGExit = false;
  SGRedrawAll = false;
  OnNestedLevel(g_.WhenProc);
  Normalize();
  if (SGExit) {
    next_ = count_ + 1;
    SGResult = -1;
    SGNextField = 0;
    exitRequested_ = true;
    return false;
  }
  // On this path the text left by the procedure is what Run stores, since Load is not called.
  if (SGSkip) {
    cur_ = End() + 1;
    if (SGNextField == 0) {
      // Keeps the direction of travel: after Up, a skipped field 3 leads to 2, otherwise to 4. For
      // field 1 after Up the result is 0, which counts as no choice, so the form goes on to field
      // 2.
      const int n = SGLastKey == kUp ? i_ - 1 : i_ + 1;
      SGNextField = static_cast<uint8_t>(n > count_ ? 0 : n);
    }
    return false;
  }
  // Picks up a variable changed by the WhenProc; text it wrote through SGEditText is replaced
  // here.
  Load();
  if (SGRedrawAll) DisplayAllGets();
  Show();
  return true;
}

// The ValidProc on leaving: false when it keeps the user in the field.
bool FieldEditor::RunValid() {
  SGSkip = false;
  // Set beforehand, so a procedure that does not touch it accepts the field.
  SGAccept = true;
  SGRedrawAll = false;
  SGGetNo = g_.Number;
  SGEditText = &edit_;
  OnNestedLevel(g_.ValidProc);
  Normalize();
  // Redrawn first, so that the field shows its edit text, not the variable.
  if (SGRedrawAll) DisplayAllGets();
  edit_ = WithLiterals(g_, edit_);
  Show();
  // Tested before SGAccept, so a request to end the form wins over a refusal.
  if (SGExit) {
    next_ = count_ + 1;
    SGResult = -1;
    exitRequested_ = true;
    return true;
  }
  if (!SGAccept) {
    Refuse();
    return false;
  }
  if (SGSkip && Inside()) cur_ = End() + 1;
  return true;
}

// Keys until the field may be left (checks and ValidProc passed) or the
// form is cancelled.
void FieldEditor::Edit() {
  // Done once per visit; after a refusal the cursor starts at the first column instead.
  if (textui::UpChar(g_.PictureFunction) == 'E') MoveBehindText();
  for (;;) {
    KeyLoop();
    if (abort_) return;
    if (!MayLeave()) continue;
    if (g_.ValidProc != nullptr && SGResult != 2 && !RunValid()) continue;
    return;
  }
}

// Where the form goes after this field: a GET index, or -1 to end it.
int FieldEditor::NextIndex() {
  // count_ + 2 lies beyond the last field even after a step back, so it always comes out as -1.
  // Otherwise field 2 of 5 leads to 3 when left to the right and to 1 when left to the left.
  int next = (leaveForm_ || abort_) ? count_ + 2 : next_;
  if (next >= 1 && next <= count_) next += cur_ <= End() ? -1 : 1;
  int result = (next < 1 || next > count_) ? -1 : next;
  // A field procedure's choice does not outlive a request to end the form.
  if (SGNextField != 0 && !leaveForm_ && !abort_ && !exitRequested_) {
    if (SGNextField > count_) {
      core::RaiseError(212, "SGNextField = " + std::to_string(SGNextField) + "\r\n" +
                                "Gültiger Bereich = 1.."_cp + std::to_string(count_) + " [ReadGets]");
      result = -1;
    } else {
      result = SGNextField;
    }
  }
  return result;
}

// The steering variables are cleared before the WhenProc, so a choice made in the previous field
// does not act here. The text is stored on every path, also after a skip, Esc or Ctrl-Q.
int FieldEditor::Run() {
  SGNextField = 0;
  SGSkip = false;
  SGGetNo = g_.Number;
  resultAtEntry_ = SGResult;
  Load();
  Show();
  cur_ = g_.FieldColumn;
  next_ = i_;
  if (g_.WhenProc == nullptr || RunWhen()) Edit();
  StoreGetValue(g_, edit_);
  DisplayGet(i_, true, false);
  return NextIndex();
}

}  // namespace

void ResetFormResults() {
  SGResult = 0;
  SGLastKey = 0;
  SGEditText = nullptr;
  SGGetNo = 0;
  SGAccept = false;
  SGRedrawAll = false;
  SGNextField = 0;
  SGExit = false;
  SGSkip = false;
}

void ReadGets() {
  SGLastKey = 0;
  SGExit = false;
  SGSkip = false;
  SGResult = 0;
  const int count = GetCount();
  if (count == 0) return;
  // A nested form points SGEditText at its own fields, which are gone when it ends; the outer
  // field's pointer must come back.
  std::string* outerEdit = SGEditText;

  for (int n = 1; n <= count; ++n) DisplayGet(n, true, false);
  uint16_t shape = 0;
  textui::ReadCursorShape(shape);
  textui::CursorOn();

  int i = 1, from = 0;
  while (i != -1) {
    GetDescriptor* g = GetAt(i);
    if (g == nullptr) break;
    plat::SetTextAttr(g->SayAttr);
    if (g->NoEdit) {
      // Passes over a field that cannot be edited in the direction of travel: coming from 4, field
      // 3 leads to 2. from starts at 0, so field 1 leads forward.
      const int n = from < i ? i + 1 : i - 1;
      from = i;
      i = (n < 1 || n > count) ? -1 : n;
    } else {
      from = i;
      i = FieldEditor(*g, i, count).Run();
    }
  }

  SGEditText = outerEdit;
  // Gives the fields back their display colour without writing their text again; this needs the
  // descriptors, so it must come before ClearGets.
  if (textui::NoRedisplay) {
    for (int n = 1; n <= GetCount(); ++n) {
      const GetDescriptor* g = GetAt(n);
      PutFieldAttr(g->EndColumn - g->FieldColumn + 1, g->Row, g->FieldColumn, g->SayAttr);
    }
  }
  ClearGets();
  plat::SetTextAttr(textui::SayColor);
  textui::SetCursorShape(shape);
}

}  // namespace forms

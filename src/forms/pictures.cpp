/*
 * Decides which characters a field takes and whether its finished text is acceptable. PICTURE and
 * RANGE write templates and bounds into the field declared last; AcceptTypedChar applies them to a
 * single keystroke through CharAllowed, while DateValid, TimeValid and InRange judge a whole text.
 * Dates and times are turned into plain numbers for comparison with their bounds. WithLiterals and
 * the picture builders also serve the display and declaration of fields.
 */
#include "forms/pictures.h"

#include <algorithm>

#include "core/errors.h"
#include "datetime/dates.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"

namespace forms {

namespace {

// Long enough for the longest type limit, the 11 characters of -2147483648.
constexpr std::size_t kMaxRangeText = 14;

// On a level without fields this asks for number 0 and gets nullptr, which the callers test for.
GetDescriptor* LastGet() { return GetAt(GetCount()); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool In(char c, const std::string& set) { return set.find(c) != std::string::npos; }

// The characters of `text` from 1-based position `pos`, `n` long, padded
// with blanks where the text is shorter.
std::string Part(const std::string& text, std::size_t pos, std::size_t n) {
  // The start is checked first because substr throws when it lies beyond the end of the text.
  std::string s = pos - 1 < text.size() ? text.substr(pos - 1, n) : std::string();
  s.resize(n, ' ');
  return s;
}

struct DateParts {
  std::string day, month, year;
};

// Day, month and year of a date text in the current format (with four-digit
// years or two), padded with blanks where the text is short.
DateParts SplitDate(const std::string& text, bool century) {
  const datetime::DateLayout l = datetime::DateLayoutOf(core::DateFormat, century);
  return {Part(text, static_cast<std::size_t>(l.DayAt()), 2),
          Part(text, static_cast<std::size_t>(l.MonthAt()), 2),
          Part(text, static_cast<std::size_t>(l.YearAt()), static_cast<std::size_t>(l.yearDigits))};
}

// An empty string counts as blank too.
bool Blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Limits of the integer GET types, as range texts.
bool TypeLimits(GetType type, const char*& low, const char*& high) {
  switch (type) {
    case GetType::Byte: low = "0"; high = "255"; return true;
    case GetType::Word: low = "0"; high = "65535"; return true;
    case GetType::Integer: low = "-32768"; high = "32767"; return true;
    case GetType::ShortInt: low = "-128"; high = "127"; return true;
    case GetType::LongInt: low = "-2147483648"; high = "2147483647"; return true;
    default: return false;
  }
}

// Year, month and day are joined in that order, so numeric order is calendar order: 24 December
// 2023 becomes 20231224. Two-digit years compare by those digits alone, with 991231 above 000101.
double DateNumber(const std::string& text, bool century) {
  const DateParts p = SplitDate(text, century);
  return textui::ValReal(p.year + p.month + p.day);
}

// Skips the separators: 12:34:56 becomes 123456 and 12:34 becomes 1234. Bounds therefore need the
// same form, with or without seconds, as the field.
double TimeNumber(const std::string& text) {
  return textui::ValReal(Part(text, 1, 2) + Part(text, 4, 2) + (text.size() > 5 ? Part(text, 7, 2) : ""));
}

}  // namespace

bool IsPictureLetter(char c) {
  // Plain char may be signed, which would make codes from 128 up negative. The two upper ranges
  // hold code page 437 letters such as ä at 132.
  const auto u = static_cast<unsigned char>(c);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (u >= 128 && u <= 154) ||
         (u >= 160 && u <= 167);
}

// Whatever is not listed here is a literal in a picture. Case matters: L is a placeholder, l is a
// literal.
bool IsPlaceholder(char c) {
  return c == '9' || c == '#' || c == 'A' || c == 'a' || c == 'L' || c == 'Y' || c == '!' ||
         c == 'X' || c == 'x';
}

std::string DatePicture() { return datetime::CurrentDateLayout().Picture(); }

std::string TimePicture(int width) { return width == 5 ? "99:99" : "99:99:99"; }

std::string RealPicture(int width, int decimals) {
  std::string p(static_cast<std::size_t>(std::max(width, 0)), '#');
  // Width 8 with 2 decimals puts the separator at index 5, giving five places before it and two
  // after. If the decimals leave no column for it, the picture stays all placeholders.
  if (decimals > 0 && width - decimals >= 1) p[static_cast<std::size_t>(width - decimals - 1)] = core::DecimalChar;
  return p;
}

// Positions count from 0, and those past the end of the picture are free for input.
bool IsLiteralAt(const GetDescriptor& get, int pos) {
  // A memo GET's picture is only the command text of the memo editor.
  if (get.Type == GetType::Memo || pos < 0 || static_cast<std::size_t>(pos) >= get.Picture.size())
    return false;
  return !IsPlaceholder(get.Picture[static_cast<std::size_t>(pos)]);
}

std::string WithLiterals(const GetDescriptor& get, std::string text) {
  // Literals replace what stands in their place and shift nothing: 24x12 under 99.99 becomes
  // 24.12.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (IsLiteralAt(get, static_cast<int>(i))) text[i] = get.Picture[i];
  return text;
}

// Date, time and real fields keep their standard picture, and only a flag is taken from the
// template. For the others the picture usually sets the width as well, replacing the one given to
// SayGet.
void PICTURE(const std::string& templ) {
  GetDescriptor* get = LastGet();
  if (get == nullptr) return;
  switch (get->Type) {
    case GetType::Date: return;
    case GetType::Time:
      if (!templ.empty() && (templ[0] == 'H' || templ[0] == 'h')) get->Decimals = 1;
      return;
    case GetType::Real:
      if (templ.size() > 1 && (templ[1] == 'Z' || templ[1] == 'z')) {
        get->PictureFunction = 'Z';
        // The field was already drawn by SayGet, so a zero has to be redrawn to turn blank.
        DisplayGet(get->Number, false, false);
      }
      return;
    default: break;
  }

  std::string picture;
  bool sized = false;  // the field takes the width of the picture
  if (get->Type == GetType::Memo) {
    picture = templ;
  } else if (templ.empty() || templ[0] != '@') {
    picture = templ;
    sized = !templ.empty();
  } else if (templ.size() >= 2) {
    // The letter after @ is the function, and a picture may follow from the fourth character on.
    // "@R 999" makes the field required with picture 999 and width 3.
    const char f = templ[1];
    const char fu = textui::UpChar(f);
    get->PictureFunction = f;
    // Other letters act as a placeholder for the whole field: "@!" on a field of width 10 becomes
    // ten exclamation marks. A picture given after the letter replaces this filling.
    if (fu != 'E' && fu != 'K' && fu != 'R' && fu != 'Z') {
      picture = std::string(get->Width, f);
      sized = true;
    }
    if (fu == 'R') get->Required = true;
    if (templ.size() > 3) {
      picture = templ.substr(3);
      sized = true;
    }
  }
  // The cut also keeps the length within the 8-bit Width assigned below.
  picture = picture.substr(0, 255);

  if (plat::MaxAvail() < picture.size() + 1) {
    plat::GotoXY(get->Column, get->Row);
    // The field goes on without a picture and with its old width, but a function letter or
    // required flag set above remains.
    get->Picture.clear();
    core::RaiseError(217, "[PICTURE]");
    return;
  }
  get->Picture = picture;
  if (sized) {
    get->Width = static_cast<uint8_t>(picture.size());
    // The end column depends on the width and has to follow it.
    get->EndColumn = static_cast<uint16_t>(get->FieldColumn + get->Width - 1);
  }
  if (textui::UpChar(get->PictureFunction) == 'Z') DisplayGet(get->Number, false, false);
}

// For a character field, low is the set of allowed characters and high isn't used by the check.
// Bounds are not swapped: with low above high, a number, date or time is never in range.
void RANGE(const std::string& low, const std::string& high) {
  GetDescriptor* get = LastGet();
  if (get == nullptr) return;
  switch (get->Type) {
    case GetType::Logical:
    case GetType::Text:
    case GetType::Memo: return;
    default: break;
  }
  get->HasRange = true;
  get->RangeLow = low.substr(0, kMaxRangeText);
  get->RangeHigh = high.substr(0, kMaxRangeText);
  const char* min = nullptr;
  const char* max = nullptr;
  if (!TypeLimits(get->Type, min, max)) return;
  const double lo = textui::ValReal(min), hi = textui::ValReal(max);
  // Both bounds are brought into the type, from either side.
  for (std::string* bound : {&get->RangeLow, &get->RangeHigh}) {
    // On a byte field, -5 to 300 becomes 0 to 255. Real, date and time bounds have returned above
    // and stay as given.
    const double v = textui::ValReal(*bound);
    if (v < lo) *bound = min;
    if (v > hi) *bound = max;
  }
}

// A character has to pass the type first and then the placeholder, so a minus under # is still
// refused in a byte field. Placeholder 0 means that no picture covers the position, and the type
// alone decides.
bool CharAllowed(char ch, GetType type, char placeholder) {
  const bool digitOrBlank = IsDigit(ch) || ch == ' ';
  switch (type) {
    case GetType::Logical:
      if (!In(ch, textui::LogicalLetters)) return false;
      break;
    case GetType::Byte:
    case GetType::Word:
      if (!digitOrBlank) return false;
      break;
    case GetType::Real:
      if (!digitOrBlank && ch != '-' && ch != core::DecimalChar) return false;
      break;
    case GetType::Integer:
    case GetType::ShortInt:
    case GetType::LongInt:
      if (!digitOrBlank && ch != '-') return false;
      break;
    case GetType::Memo: return false;  // its text is only "MEMO" or "memo"
    default: break;
  }
  switch (placeholder) {
    case '9': return digitOrBlank;
    case '#': return digitOrBlank || ch == '-' || ch == core::DecimalChar;
    case 'A':
    case 'a': return IsPictureLetter(ch);
    case 'L': return In(ch, textui::LogicalLetters);
    case 'Y': {
      const char u = textui::UpChar(ch);
      return u == textui::NoChar || u == textui::YesChar;
    }
    default: return true;
  }
}

// Changes ch only when it is accepted. A and Y turn it into upper case, while a and L leave it as
// typed.
bool AcceptTypedChar(const GetDescriptor& get, int pos, char& ch) {
  char placeholder = 0;
  if (get.Type != GetType::Memo && pos >= 0 && static_cast<std::size_t>(pos) < get.Picture.size())
    placeholder = get.Picture[static_cast<std::size_t>(pos)];
  if (!CharAllowed(ch, get.Type, placeholder)) {
    textui::Bell();
    return false;
  }
  if (placeholder == '!' || placeholder == 'A' || placeholder == 'Y' || get.PictureFunction == '!')
    ch = textui::UpChar(ch);
  return true;
}

bool DateValid(const std::string& text) {
  const auto [day, month, year] = SplitDate(text, datetime::CenturyOn);
  // A date left entirely blank is valid; one that is partly blank is not.
  if (Blank(day) && Blank(month) && Blank(year)) return true;
  // Comparing as text works because both sides have two characters. A blank sorts below 0, so a
  // day typed as " 5" is refused while "05" passes.
  bool ok = !Blank(day) && !Blank(month) && !Blank(year) && month >= "01" && month <= "12" &&
            day >= "01" && day <= "31";
  // 30 February fails here in any year; 29 February goes on to the leap year test, which refuses
  // 2023 and accepts 2024.
  if (ok && month == "02" && day > "29") ok = false;
  if (ok && day == "31" && (month == "04" || month == "06" || month == "09" || month == "11"))
    ok = false;
  if (ok && month == "02" && day == "29" && !datetime::IsLeapYear(textui::ValInt(year))) ok = false;
  // With the century on, a year of two digits and two blanks is refused.
  if (ok && datetime::CenturyOn && textui::RTrim(year).size() < 4) ok = false;
  if (!ok) textui::Bell();
  return ok;
}

// Works on a copy in which blanks count as zeros, so " 9:5 " is checked as 09:50. In the
// five-character form the first pair is limited to 59 unless hoursField is set: 75:00 passes only
// with it. The eight-character form doesn't limit the first pair, and other lengths pass.
bool TimeValid(const std::string& text, bool hoursField) {
  std::string t = text;
  std::replace(t.begin(), t.end(), ' ', '0');
  if (t.size() == 5) return t.substr(3, 2) <= "59" && (hoursField || t.substr(0, 2) <= "59");
  if (t.size() == 8) return t.substr(3, 2) <= "59" && t.substr(6, 2) <= "59";
  return true;
}

bool InRange(const GetDescriptor& get, const std::string& text) {
  if (!get.HasRange) return true;
  double value = 0, low = 0, high = 0;
  if (IsNumericGet(get.Type)) {
    value = textui::ValReal(text);
    low = textui::ValReal(get.RangeLow);
    high = textui::ValReal(get.RangeHigh);
  } else if (get.Type == GetType::Date) {
    // Ten columns mean a four-digit year. The width of the field decides, not the current century
    // setting, so the split matches the picture the field was declared with.
    const bool century = get.Width >= 10;
    value = DateNumber(text, century);
    low = DateNumber(get.RangeLow, century);
    high = DateNumber(get.RangeHigh, century);
  } else if (get.Type == GetType::Time) {
    value = TimeNumber(text);
    low = TimeNumber(get.RangeLow);
    high = TimeNumber(get.RangeHigh);
  } else if (get.Type == GetType::Char) {
    // Membership in the set replaces the comparison, and an empty text is out of range.
    return !text.empty() && In(text[0], get.RangeLow);
  } else {
    return true;
  }
  // Both bounds belong to the range.
  return low <= value && value <= high;
}

void ShowRangeMessage(const GetDescriptor& get) {
  // Rows count from 0 in RowColMode but from 1 on the screen; the clamp then keeps the message
  // within 25 rows.
  int row = textui::MessageRow + (textui::RowColMode ? 1 : 0);
  row = std::clamp(row, 1, 25);
  std::string text = "Reichweite = " + get.RangeLow;
  if (get.Type != GetType::Char) text += " bis " + get.RangeHigh;
  text += "   Taste drücken..."_cp;
  // Kept on its own row: the row is all that is saved and put back.
  text = text.substr(0, 80 - 18);

  // One row of 80 cells at two bytes each, character and attribute, which is also why the cell
  // index is doubled for the offset.
  uint8_t saved[160];
  const int offset = plat::CellIndex(1, row) * 2;
  textui::ScreenToMemory(offset, saved, 80);
  textui::PutText(std::string(80, ' '), row, 1, textui::SayColor);
  textui::PutText(text, row, 19, textui::SayColor);
  const plat::TextWindow w = plat::CurrentWindow();
  // The message is placed in screen coordinates but GotoXY counts from the window's corner, so the
  // origin is subtracted. In a window starting at column 1, a text of 10 characters leaves the
  // cursor at column 29, just behind it.
  plat::GotoXY(19 + static_cast<int>(text.size()) - w.left + 1, row - w.top + 1);
  // After the first key, whatever else is waiting is read and dropped, so it can't end up as input
  // in the field.
  core::WaitKey();
  while (core::KeyReady()) core::WaitKey();
  textui::MemoryToScreen(saved, offset, 80);
}

}  // namespace forms

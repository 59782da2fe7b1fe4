// The GET table of the forms: SayGet declares an input field on a program
// variable, shows prompt and value and appends its descriptor to the table of
// the current nesting level (six levels, for field procedures that run forms
// of their own). Owns the descriptors, the level tables and the display of a
// GET. Pictures and checks live in pictures.h, the editing loop in readgets.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "table/fieldrecord.h"

namespace forms {

// GET type codes: how the variable is laid out in memory.
//   0 logical byte (0 false)      6 text: length byte, then the characters
//   1 unsigned byte               7 unsigned 16-bit word
//   2 one character               8 signed 16-bit integer
//   3 date text (as 6)            9 signed 8-bit integer
//   4 time text (as 6)           10 signed 32-bit integer
//   5 6-byte real (Real48)       11 memo reference, signed 32-bit (0 = none)
// Multi-byte numbers are little-endian and need no alignment.
enum class GetType : uint8_t {
  Logical, Byte, Char, Date, Time, Real, Text, Word, Integer, ShortInt, LongInt, Memo,
};

// A field procedure (WhenProc, ValidProc): no arguments; it talks to the form
// through the SG variables of readgets.h.
using GetProc = void (*)();

// One declared field. Columns are window-relative, 1-based; a field may run
// past column 80 and go on at the start of the following rows.
struct GetDescriptor {
  std::string Prompt;
  std::string Picture;        // empty: no template
  char PictureFunction = 0;   // letter of "@X", as written; 0 = none
  uint8_t SayAttr = 0;
  uint8_t GetAttr = 0;
  uint8_t Row = 1;
  uint8_t Column = 1;
  uint16_t FieldColumn = 1;   // Column + length of Prompt
  void* Variable = nullptr;
  uint16_t EndColumn = 1;     // Invariant: EndColumn == FieldColumn + Width - 1
  uint8_t Decimals = 0;
  bool NoEdit = false;
  bool Required = false;
  bool HasRange = false;
  bool ClearOnType = false;
  std::string RangeLow, RangeHigh;  // at most 14 characters each
  GetType Type = GetType::Logical;
  GetProc WhenProc = nullptr;
  GetProc ValidProc = nullptr;
  uint8_t Number = 0;         // position in its level's table, from 1
  uint8_t Width = 1;
  uint16_t Capacity = 0;      // characters a text variable holds; 0 = unknown (255)
};

inline constexpr int kMaxGetLevels = 6;
inline constexpr int kMaxGets = 128;

// Current nesting level, 1 to 6; 1 after start-up.
extern int8_t GetLevel;

// The memo editing procedure; installed by the memo layer at its start-up.
// Gets the memo reference to edit (changed in place) and the command text.
using MemoEditProcType = void (*)(int32_t& blockNo, const std::string& command);
extern MemoEditProcType MemoEditProc;

// Start-up of the GET table: empties every level, makes level 1 current,
// clears the form results (readgets.h) and MemoEditProc, and installs the
// "forget every level" step in the forms utilities' shutdown and the table
// search's last-key hook (SGLastKey). SayGet runs it on first use when the
// program has not.
void StartGets();

// Declares a GET on the current level at window position (x, y) (row first,
// 0-based in RowColMode) on `variable`, laid out as `type` says. Shows prompt
// and value in the SAY colour. Too deep or 128 GETs: a notice at (x, y),
// nothing declared. Memo GET without MemoEditProc, an unknown type or no
// variable: error 220. No memory: error 217 "[SayGet]".
void SayGet(uint8_t x, uint8_t y, const std::string& prompt, void* variable, GetType type,
            uint8_t width, uint8_t decimals);
// The same for a text variable of known size: stored texts are cut to
// `capacity` characters, so a field wider than its variable writes no more.
void SayGetSized(uint8_t x, uint8_t y, const std::string& prompt, void* variable, GetType type,
                 uint8_t width, uint8_t decimals, uint16_t capacity);
template <std::size_t N>
void SayGet(uint8_t x, uint8_t y, const std::string& prompt, table::PString<N>* variable, GetType type,
            uint8_t width, uint8_t decimals) {
  SayGetSized(x, y, prompt, variable, type, width, decimals, static_cast<uint16_t>(N));
}

// Refine the last declared GET of the current level; nothing without GETs.
void SetClearOnType();
void SetNoEdit();
void SetRequired();
void SetWhen(GetProc proc);
void SetValid(GetProc proc);

// The numeric types: byte, real, word, integer, signed byte, 32-bit integer.
bool IsNumericGet(GetType type);

// Number of GETs on the current level, and GET n (1-based) of it; nullptr
// when there is no such GET.
int GetCount();
GetDescriptor* GetAt(int n);

// The text a GET shows for its variable, exactly Width characters.
std::string GetDisplayText(const GetDescriptor& get);
// Stores an edit text into the GET's variable in the layout of its type (as
// ReadGets does when a field is left); a memo GET is left alone.
void StoreGetValue(const GetDescriptor& get, const std::string& editText);

// Shows GET n of the current level: with inGetColor only the value, in
// ActiveColor (when `active` and ActiveColor is set) or its GetAttr;
// otherwise prompt and value in its SayAttr.
void DisplayGet(int n, bool inGetColor, bool active);
void DisplayAllGets();

// Forgets the GETs of the current level, redrawing them in their GET colour
// first unless NoRedisplay is on. The level's table stays.
void ClearGets();

// Enter a new nesting level. Error 220 at level 6, 217 without 512 bytes of
// memory; returns whether the level was entered.
bool PushGetLevel();
// Leaves the current level (level 1 stays).
void PopGetLevel();

// For ReadGets: takes the GETs off the current level and puts them back, so
// that a field procedure can run on an empty level when no new level could
// be entered and the outer GETs still survive it.
using GetList = std::vector<std::unique_ptr<GetDescriptor>>;
GetList TakeLevelGets();
void RestoreLevelGets(GetList gets);

// Writes `text` from window position (column, row) in `attr`, going on at
// the start of the next rows past column 80; cut at the end of the screen.
void PutFieldText(const std::string& text, int row, int column, uint8_t attr);
// Sets the attribute of `count` cells the same way.
void PutFieldAttr(int count, int row, int column, uint8_t attr);

}  // namespace forms

// Input templates of the forms: the picture language (placeholders, literals,
// "@X" functions), the standard pictures of dates, times and reals, ranges,
// and the checks of a typed character and of a field that is left.
//
// Placeholders:  9 digit/blank   # digit/blank/-/DecimalChar   A a letter
//                L logical letter   Y yes/no letter   ! X x any character
// Every other picture character is a literal: shown, skipped by the cursor.
// "@X" names a function: E cursor behind the text, K first key clears,
// R required, Z zero shows blank, any other letter: Width copies of it.
#pragma once

#include <cstdint>
#include <string>

#include "forms/gets.h"

namespace forms {

// Attaches a picture to the last declared GET of the current level (see the
// rules of the language above). Dates, times and reals keep their standard
// picture; "H..." marks a time as an hours field, "@Z" zero-blanks a real.
// No memory: error 217 "[PICTURE]", the GET keeps no picture.
void PICTURE(const std::string& templ);

// Range of the last declared GET (types 1 to 5 and 7 to 10), in display form,
// each bound cut to 14 characters; integer bounds are brought into the type.
// For a character GET `low` is the set of allowed characters.
void RANGE(const std::string& low, const std::string& high);

// The letters of placeholders "A" and "a": A-Z, a-z, CP437 128-154 and 160-167.
bool IsPictureLetter(char c);

// True for the nine placeholder characters.
bool IsPlaceholder(char c);

// The standard pictures: of a date for the current DateFormat and century
// setting, of a time of width 5 or 8, of a real.
std::string DatePicture();
std::string TimePicture(int width);
std::string RealPicture(int width, int decimals);

// Whether `ch` may be typed into a field of `type` at a position with
// `placeholder` (0 when the field has no picture there).
bool CharAllowed(char ch, GetType type, char placeholder);

// Checks a character typed at position `pos` (0-based) of `get`: refused,
// it rings the Bell and returns false; accepted, it may turn `ch` to upper
// case and returns true.
bool AcceptTypedChar(const GetDescriptor& get, int pos, char& ch);

// Date text in the layout of DateFormat and the century setting; an all-blank
// date is valid. Rings the Bell when it answers false.
bool DateValid(const std::string& text);
// "MM:SS" (or "HH:MM" for an hours field) or "HH:MM:SS"; blanks count as 0.
bool TimeValid(const std::string& text, bool hoursField);
// True when the GET has no range or `text` lies within it.
bool InRange(const GetDescriptor& get, const std::string& text);

// The range notice on the message row: "Reichweite = low bis high   Taste
// drücken...", waits for a key, empties the keyboard and restores the row.
void ShowRangeMessage(const GetDescriptor& get);

// `text` with every literal of the GET's picture put at its own position
// (blanks in, an empty template out: WithLiterals(get, Spaces(width))).
std::string WithLiterals(const GetDescriptor& get, std::string text);
// Whether position `pos` (0-based) of the GET's field is a literal.
bool IsLiteralAt(const GetDescriptor& get, int pos);

}  // namespace forms

// The headless back end: the same screen memory in memory only, keys from a
// script the test gives, and virtual time (delays return at once and move the
// clock on). Tests read the screen back as UTF-8 text and as attributes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::headless {

// Key script. Bytes are DOS key bytes (see keys.h: Ext(scan::F1) for F1).
void Type(std::string_view keyBytes);
// Types what a terminal sends (UTF-8 text, escape sequences), decoded as the
// terminal back end decodes it, the terminal then going quiet; refused
// characters ring the bell there, as on the terminal.
void TypeOnTerminal(std::string_view terminalBytes);
// Runs `action` when the program asks for the next key after the keys before it
// (a program that only polls KeyPressed reaches it after many idle polls).
void Then(std::function<void()> action);
// Lets `milliseconds` of virtual time pass before the next key is delivered.
void Wait(unsigned milliseconds);
// Key bytes not yet read.
std::size_t PendingKeys();
// How often the program waited for a key after the script had run out. Each
// such read returns Esc; after many the process ends with exit code 125 so
// that a test never hangs.
int ExhaustedReads();

// Screen read back. Rows and columns are 1-based.
std::string Row(int row);                  // 80 characters as UTF-8
std::string Text(int col, int row, int n); // n characters as UTF-8
std::string Screen();                      // all rows joined by "\n", trailing blanks cut
uint8_t Char(int col, int row);            // code page 437 byte
uint8_t Attr(int col, int row);
bool CursorVisible();

// Tones: every Sound() call and every bell character (frequency 0).
struct Tone {
  unsigned frequency;
  uint64_t atMs;
};
const std::vector<Tone>& Tones();
void ClearTones();

}  // namespace plat::headless

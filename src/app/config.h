// The application's settings record, kept as record 1 (bytes 10 to 19) of the
// file Install.dat in the current directory; bytes 0 to 9 are never used.
//
//   offset size field             default
//   10     1    LabelMargin       4     blanks before every label line
//   11     1    PrinterPort       1     n of "LPTn" for labels and lists
//   12     1    PrinterNlq        0     near-letter quality before each line
//   13     1    PrinterGermanSet  0     German letters for a DIN 66003 printer
//   14     1    ColorScreen       1     1 colour screens, 0 monochrome
//   15     1    PrefixText length 2
//   16     4    PrefixText        "D-"  read by nothing
#pragma once

#include <cstdint>

namespace app {

inline constexpr const char* kConfigFile = "Install.dat";

#pragma pack(push, 1)
struct ConfigRecordLayout {
  uint8_t LabelMargin;
  uint8_t PrinterPort;
  uint8_t PrinterNlq;
  uint8_t PrinterGermanSet;
  uint8_t ColorScreen;
  uint8_t PrefixLength;
  char PrefixText[4];
};
#pragma pack(pop)
static_assert(sizeof(ConfigRecordLayout) == 10);

extern ConfigRecordLayout ConfigRecord;

// Fills ConfigRecord from Install.dat; a file that cannot be opened is
// created with the defaults. An input/output failure after that (a file too
// short to hold record 1, a failed write) ends the program with a run-time
// error whose number is the DOS or I/O error.
void ReadConfig();
// Writes ConfigRecord as record 1 of Install.dat; failures as in ReadConfig.
void WriteConfig();

}  // namespace app

// The editor's help file EDITOR.HLP: its topic menu and topics, opened with
// F1 from an edit and walked with the keys of the input's first byte. The
// help ends, the edit goes on and the help file is never written.
#include <string>

#include "editor/editor.h"
#include "fuzzing.h"
#include "platform/headless.h"
#include "platform/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzzing::Reset();
  const std::string_view help = fuzzing::Bytes(data + 1, size - 1);
  fuzzing::WriteFile("EDITOR.HLP", help);
  fuzzing::WriteFile("T.TXT", "Text\r\n");
  // Up to four moves in the menu and the topic, each from two bits.
  const uint8_t moves[] = {plat::scan::Down, plat::scan::PgDn, plat::scan::End, plat::scan::Up};
  std::string keys = plat::Ext(plat::scan::F1);
  for (int k = 0; k < 4; ++k) {
    keys += plat::Ext(moves[(data[0] >> (2 * k)) & 3]);
    if (k == 1) keys += "\r";
  }
  // Esc ends the help, then the edit; "j" answers leaving a changed text unchanged.
  fuzzing::TypeThenClose(keys, "\x1Bj");
  editor::EditFile("T.TXT", "");
  FUZZ_CHECK(fuzzing::ReadFile("EDITOR.HLP") == help);
  FUZZ_CHECK(fuzzing::ReadFile("T.TXT") == "Text\r\n");
  return 0;
}

// The label mask QXMODELL.MSK: read line by line (CR LF, LF or CR; byte 26
// ends the text) and filled with a model's values for one label through the
// print menu, to a printer port that is a file. Every printed line ends in
// CR LF and holds at most the margin, the near-letter-quality switch and
// 255 characters, and no more lines come out than the mask has.
#include <algorithm>
#include <string>

#include "app/model.h"
#include "app/printing.h"
#include "app/config.h"
#include "core/errors.h"
#include "fuzzing.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "screen/library.h"
#include "table/table.h"

namespace {

// One model, made once by the program itself and kept as bytes.
const std::string& ModelTableBytes() {
  static const std::string bytes = fuzzing::ModelTable(1, [](int) {
    app::ModelRecord.BEZ = "Straßenbahn"_cp;
    app::ModelRecord.MODELLNR = "A3";
    app::ModelRecord.KENNUNG = "ab-3";
    app::ModelRecord.HERSTELLER = "Märklin"_cp;
  });
  return bytes;
}

// The settings: margin from the first input byte, NLQ and German letters
// from its bits 6 and 7, colour screens, port LPT1.
std::string Settings(uint8_t mode) {
  std::string bytes(10, '\0');
  bytes += std::string{static_cast<char>(mode & 0x3F), 1, static_cast<char>((mode >> 6) & 1),
                       static_cast<char>(mode >> 7), 1, 2, 'D', '-', 0, 0};
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzzing::Reset();
  const std::string& models = ModelTableBytes();
  fuzzing::Reset();
  fuzzing::WriteFile(app::kModelTable, models);
  fuzzing::WriteFile("QXMODELL.DBT", fuzzing::EmptyMemoFile());
  fuzzing::WriteFile("Install.dat", Settings(data[0]));
  const std::string_view mask = fuzzing::Bytes(data + 1, size - 1);
  fuzzing::WriteFile("QXMODELL.MSK", mask);
  // What the print menu needs of the catalogue's start: its settings, its
  // screens and the model table.
  app::ReadConfig();
  screen::OpenLibrary(1, "COLOR.LIB", true);
  table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
  FUZZ_CHECK(core::ErrorNr == 0);
  // Entry 6 of the print menu: the label of the model shown.
  fuzzing::TypeThenClose("6", "\x1B");
  app::PrintCommand();
  const std::string printed = fuzzing::ReadFile("LPT1.OUT");
  const std::size_t text = std::min(mask.find('\x1A'), mask.size());
  const auto ends = static_cast<std::size_t>(
      std::count_if(mask.begin(), mask.begin() + static_cast<std::ptrdiff_t>(text),
                    [](char c) { return c == '\r' || c == '\n'; }));
  std::size_t lines = 0;
  for (std::size_t at = 0; at < printed.size(); ++lines) {
    const std::size_t end = printed.find("\r\n", at);
    FUZZ_CHECK(end != std::string::npos);
    FUZZ_CHECK(end - at <= 3 + 255);
    at = end + 2;
  }
  FUZZ_CHECK(lines <= ends + 1);
  table::CloseDatabases();
  return 0;
}

// Report format files, loaded and run over a small model table to a file.
// The first input byte chooses: the rest is a whole report file or patches
// (fuzzing::Patch) to one of the five shipped lists (bits 1 to 3). A load
// gives its error or a report; a run ends, with the output file written,
// and the table is left at its end.
#include <string>

#include "app/model.h"
#include "core/errors.h"
#include "fuzzing.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "report/format.h"
#include "report/report.h"
#include "table/table.h"

namespace {

constexpr std::string_view kNames[] = {"Lok BR 01", "G-Wagen", "Brücke"_cp};

// Three models, made once by the program itself and kept as bytes.
const std::string& ModelTableBytes() {
  static const std::string bytes = fuzzing::ModelTable(3, [](int n) {
    app::ModelRecord.BEZ = kNames[n];
    app::ModelRecord.MODELLNR = "4711";
    app::ModelRecord.BAUJAHR = "1936";
  });
  return bytes;
}

const char* const kLists[] = {"QXMODEL.LST", "QXMODEL2.LST", "QXMODEL3.LST", "QXMODEL4.LST", "QXMODEL5.LST"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzzing::Reset();
  const std::string& table = ModelTableBytes();
  fuzzing::Reset();
  fuzzing::WriteFile(app::kModelTable, table);
  fuzzing::WriteFile("QXMODELL.DBT", fuzzing::EmptyMemoFile());
  const std::string_view rest = fuzzing::Bytes(data + 1, size - 1);
  if (data[0] & 1) {
    std::string file = fuzzing::ReadFile(plat::FindDataFile(kLists[(data[0] >> 1) % 5]));
    FUZZ_CHECK(!file.empty());
    fuzzing::Patch(file, rest);
    fuzzing::WriteFile("T.RPT", file);
  } else {
    fuzzing::WriteFile("T.RPT", rest);
  }
  table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
  FUZZ_CHECK(core::ErrorNr == 0);
  table::GoTop();
  report::ReportForm("T.RPT TO FILE OUT");
  const uint16_t error = core::ErrorNr;
  FUZZ_CHECK(report::ReportAborted <= 1);
  if (error == 0 && report::ReportAborted == 0) {
    FUZZ_CHECK(fuzzing::FileExists("OUT.TXT"));
    FUZZ_CHECK(table::dEOF());
  }
  table::CloseDatabases();
  return 0;
}

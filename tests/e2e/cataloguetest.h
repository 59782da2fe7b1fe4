// The fixture of the catalogue's end-to-end tests: the whole program on the
// headless back end with a key script, a catalogue written beforehand through
// the table engine, and the model table read back byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/model.h"
#include "app/program.h"
#include "memo/memo.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "table/table.h"
#include "testsupport.h"

namespace e2etest {

using plat::Ext;
using plat::headless::Then;
using plat::headless::Type;
using qxtest::ReadFile;
using qxtest::RowOf;

constexpr int kHeader = 577, kRecord = 299;
constexpr char kCtrlW = 23;

inline std::string Cp(const std::string& utf8) { return plat::Utf8ToCp437(utf8); }

// A model as the tests write it (UTF-8 texts); the other fields stay blank.
struct Model {
  std::string number{}, id{}, archived{}, name{};
  std::string year{}, drive{}, power{}, scale{}, maker{}, catalogue{};
  std::string remarks{};    // the general remarks (memo), one line; empty: none
  std::string technical{};  // the special technical data (memo), one line
  bool deleted = false;
};

class CatalogueTest : public qxtest::TempDirTest {
 protected:
  // Runs the program with the keys that `script` types after the start screen.
  // `monoDisplay` runs it as with --mono.
  qxtest::RunResult Run(const std::function<void()>& script, bool monoDisplay = false) {
    return qxtest::RunInChild(
        [&] {
          Type("\r");  // the information screen waits for a key and empties the buffer
          Then([] {});
          script();
        },
        [monoDisplay] {
          if (monoDisplay) plat::SetMonochrome(true);
          app::RunProgram();
        });
  }

  static std::string Record(int n) {
    return ReadFile("QXMODELL.DBF").substr(kHeader + (n - 1) * kRecord, kRecord);
  }
  static int RecordCount() {
    return static_cast<int>((ReadFile("QXMODELL.DBF").size() - kHeader) / kRecord);
  }
  static std::string Cp(const std::string& utf8) { return plat::Utf8ToCp437(utf8); }

  // "N", then the model number, identifier and name, then Ctrl-W.
  static void AddModel(const std::string& number, const std::string& id, const std::string& name) {
    Type("n");
    Type(Cp(number) + "\r" + Cp(id) + "\r\r" + Cp(name));
    Type(std::string(1, kCtrlW));
  }

  // A memo text of one line; 0 for none.
  static int32_t WriteText(const std::string& line) {
    if (line.empty()) return 0;
    if (!memo::LinesReady()) memo::AllocateLines();
    memo::ClearLines();
    memo::StoreLine(Cp(line), 1);
    memo::LineCount = 1;
    return memo::WriteMemo();
  }

  // A new catalogue of these models, in this record order, without index
  // files (the program's start builds them).
  static void WriteCatalogue(const std::vector<Model>& models) {
    app::CreateModelTable(app::kModelTable);
    table::USE("QXMODELL", &app::ModelRecord, sizeof app::ModelRecord);
    for (const Model& m : models) {
      table::ClearRecord();
      app::ModelRecordLayout& r = app::ModelRecord;
      r.MODELLNR = Cp(m.number);
      r.KENNUNG = Cp(m.id);
      r.ARCHIVIERT = Cp(m.archived);
      r.BEZ = Cp(m.name);
      r.BAUJAHR = Cp(m.year);
      r.ANTRIEB = Cp(m.drive);
      r.LEISTUNG = Cp(m.power);
      r.MASS = Cp(m.scale);
      r.HERSTELLER = Cp(m.maker);
      r.KATNR = Cp(m.catalogue);
      r.BEMERKUNG = WriteText(m.remarks);
      r.STD = WriteText(m.technical);
      table::Append();
      if (m.deleted) table::DeleteRec();
    }
    table::USE("", nullptr, 0);
  }
};

}  // namespace e2etest

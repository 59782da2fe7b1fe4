// The benchmarks' model records: realistic values for record number i of a
// table shaped like the program's model table.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

#include <benchmark/benchmark.h>

#include <string>

#include "app/model.h"
#include "benchsupport.h"
#include "core/errors.h"
#include "platform/cp437.h"
#include "table/fieldrecord.h"
#include "table/table.h"

namespace qxbench {

// Number `n` as text, without allocating.
template <std::size_t N>
void PutNumber(table::PString<N>& s, int32_t n) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  s.assign(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// Model number i: a few fields that change from record to record, the rest
// fixed texts of realistic length.
inline void FillRecord(app::ModelRecordLayout& rec, int32_t i) {
  rec.Deleted = 0;  // the field record keeps the flag of the last DeleteRec
  PutNumber(rec.MODELLNR, i);
  PutNumber(rec.KENNUNG, i * 7 % 100000);
  rec.ARCHIVIERT = "22.12.2026";
  rec.BEZ = (i & 1) ? "Dampflok BR 01" : "Kranwagen";
  rec.BAUJAHR = "1936";
  rec.ANTRIEB = "Elektro, 12 V";
  rec.LEISTUNG = "2240 PS";
  rec.GETRIEBE = "Schnecke";
  rec.MASS = "1:87";
  rec.LAENGE = "27,4 cm";
  rec.BREITE = "3,6 cm";
  rec.FARBE = "schwarz/rot";
  rec.HERSTELLER = "Märklin"_cp;
  PutNumber(rec.KATNR, 30000 + i % 5000);
}

// The benchmark's model table of `models` records (every `deletedEvery`-th
// marked deleted; 0: none), built once per program in a scratch folder of its
// own that stays current, and opened with `rec` as its field record. False,
// with the benchmark stopped and the error named, when it cannot be built.
inline bool OpenModelTable(benchmark::State& state, app::ModelRecordLayout& rec, int32_t models,
                           int32_t deletedEvery) {
  static ScratchDir dir;
  static bool built = false;
  core::ErrorNr = 0;
  if (!built) {
    app::CreateModelTable("QXMODELL.DBF");
    table::USE("QXMODELL", &rec, sizeof rec);
    for (int32_t i = 1; i <= models && core::ErrorNr == 0; ++i) {
      FillRecord(rec, i);
      table::Append();
      if (deletedEvery > 0 && i % deletedEvery == 0) table::DeleteRec();
    }
    built = core::ErrorNr == 0;
    table::CloseArea();
  }
  if (built) table::USE("QXMODELL", &rec, sizeof rec);
  if (!built || core::ErrorNr != 0) {
    state.SkipWithError(("the model table could not be built: " + core::ErrorText).c_str());
    return false;
  }
  return true;
}

}  // namespace qxbench

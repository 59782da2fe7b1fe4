// The benchmarks' model records: realistic values for record number i of a
// table shaped like the program's model table.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

#include "app/model.h"
#include "platform/cp437.h"
#include "table/fieldrecord.h"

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

}  // namespace qxbench

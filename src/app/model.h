// The model table QXMODELL.DBF: its 17 fields, the in-memory copy of the
// current model (ModelRecord, the table's field record) and the creation of
// a missing table with its memo file.
#pragma once

#include <cstdint>
#include <string_view>

#include "table/dbf.h"
#include "table/fieldrecord.h"

namespace app {

#pragma pack(push, 1)
// Field record layout of the model table: the deleted flag, then one element
// per field in table order (texts hold their field's full width after a read).
struct ModelRecordLayout {
  uint8_t Deleted;
  table::PString<10> MODELLNR;
  table::PString<10> KENNUNG;
  table::PString<10> ARCHIVIERT;
  table::PString<22> BEZ;
  table::PString<22> BAUJAHR;
  table::PString<22> ANTRIEB;
  table::PString<22> LEISTUNG;
  table::PString<22> GETRIEBE;
  table::PString<22> MASS;
  table::PString<22> LAENGE;
  table::PString<22> BREITE;
  table::PString<22> FARBE;
  table::PString<20> HERSTELLER;
  table::PString<20> KATNR;
  table::Int32LE BEMERKUNG;  // first block of the memo, 0 when there is none
  table::Int32LE STD;
  table::Int32LE ERSATZ;
};
#pragma pack(pop)
static_assert(sizeof(ModelRecordLayout) == 295);

extern ModelRecordLayout ModelRecord;

inline constexpr const char* kModelTable = "QXMODELL.DBF";
inline constexpr const char* kModelMemo = "QXMODELL.DBT";
// The screen libraries, shipped with the program.
inline constexpr const char* kColourLibrary = "COLOR.LIB";
inline constexpr const char* kMonoLibrary = "MONO.LIB";
inline constexpr int kModelFieldCount = 17;

// Up to 128 field descriptions for CreateDbf, with their count.
struct FieldList {
  uint8_t count = 0;
  table::FieldDesc entries[table::kMaxFields];
};

// Appends a field. A type other than C, D, L, M, N (after upper-casing), an
// N field longer than 19, with more than 15 decimals or with decimals that
// leave no room for the point, and a C field longer than 254 are programming
// errors: run-time error 201.
void AddField(FieldList& list, std::string_view name, char type, uint8_t length, uint8_t decimals);

// Writes "Erstelle <name>..." at the cursor and creates the empty model table
// and its memo file. Failures leave ErrorNr set (HaltOnError is off by then).
void CreateModelTable(std::string_view fileName);

}  // namespace app

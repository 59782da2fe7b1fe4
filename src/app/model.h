// The model table QXMODELL.DBF: its 17 fields, the in-memory copy of the
// current model (ModelRecord, the table's field record) and the creation of
// a missing table with its memo file.
#pragma once

#include <cstdint>
#include <string_view>

#include "table/dbf.h"
#include "table/fieldrecord.h"

#pragma pack(push, 1)
// Field record layout of the model table: the deleted flag, then one element
// per field in table order (texts hold their field's full width after a read).
struct ModelRecordLayout {
  uint8_t Deleted;
  PString<10> MODELLNR;
  PString<10> KENNUNG;
  PString<10> ARCHIVIERT;
  PString<22> BEZ;
  PString<22> BAUJAHR;
  PString<22> ANTRIEB;
  PString<22> LEISTUNG;
  PString<22> GETRIEBE;
  PString<22> MASS;
  PString<22> LAENGE;
  PString<22> BREITE;
  PString<22> FARBE;
  PString<20> HERSTELLER;
  PString<20> KATNR;
  Int32LE BEMERKUNG;  // first block of the memo, 0 when there is none
  Int32LE STD;
  Int32LE ERSATZ;
};
#pragma pack(pop)
static_assert(sizeof(ModelRecordLayout) == 295);

extern ModelRecordLayout ModelRecord;

inline constexpr const char* kModelTable = "QXMODELL.DBF";
inline constexpr int kModelFieldCount = 17;

// Up to 128 field descriptions for CreateDbf, with their count.
struct FieldList {
  uint8_t count = 0;
  FieldDesc entries[kMaxFields];
};

// Appends a field. A type other than C, D, L, M, N (after upper-casing), an
// N field longer than 19, with more than 15 decimals or with decimals that
// leave no room for the point, and a C field longer than 254 are programming
// errors: run-time error 201.
void AddField(FieldList& list, std::string_view name, char type, uint8_t length, uint8_t decimals);

// Writes "Erstelle <name>..." at the cursor and creates the empty model table
// and its memo file. Failures leave ErrorNr set (HaltOnError is off by then).
void CreateModelTable(std::string_view fileName);

/*
 * Holds the current model's field record and writes the empty model table. CreateModelTable passes
 * its field definitions through AddField, which checks each and collects it in a FieldList, and
 * CreateDbf gets the result.
 */
#include "app/model.h"

#include <cctype>

#include "core/errors.h"
#include "platform/console.h"
#include "platform/cp437.h"

namespace app {

ModelRecordLayout ModelRecord{};

namespace {

// Decimals need a digit and the point before them: N with length 5 and 3 decimals passes (5 > 4),
// with length 4 it does not (4 > 4).
bool FieldIsValid(char type, uint8_t length, uint8_t decimals) {
  switch (type) {
    case 'C': return length <= 254;
    case 'D': case 'L': case 'M': return true;
    case 'N': return length <= 19 && decimals <= 15 && (decimals == 0 || length > decimals + 1);
    default: return false;
  }
}

}  // namespace

void AddField(FieldList& list, std::string_view name, char type, uint8_t length, uint8_t decimals) {
  type = plat::UpCaseAscii(type);
  if (!FieldIsValid(type, length, decimals) || list.count >= table::kMaxFields) core::RunTimeError(201);
  table::FieldDesc& field = list.entries[list.count++];
  field.Name = std::string(name.substr(0, 10));
  field.Type = type;
  field.Length = length;
  field.Decimals = decimals;
}

void CreateModelTable(std::string_view fileName) {
  plat::WriteLn("Erstelle " + std::string(fileName) + "...");
  struct FieldDef {
    const char* name;
    char type;
    uint8_t length;
  };
  // Order and text widths must match ModelRecordLayout; a new field also changes kModelFieldCount
  // and the size asserted there.
  static constexpr FieldDef kFields[kModelFieldCount] = {
      {"MODELLNR", 'C', 10},   {"KENNUNG", 'C', 10},    {"ARCHIVIERT", 'C', 10},
      {"BEZ", 'C', 22},        {"BAUJAHR", 'C', 22},    {"ANTRIEB", 'C', 22},
      {"LEISTUNG", 'C', 22},   {"GETRIEBE", 'C', 22},   {"MASS", 'C', 22},
      {"LAENGE", 'C', 22},     {"BREITE", 'C', 22},     {"FARBE", 'C', 22},
      {"HERSTELLER", 'C', 20}, {"KATNR", 'C', 20},      {"BEMERKUNG", 'M', 10},
      {"STD", 'M', 10},        {"ERSATZ", 'M', 10},
  };
  FieldList list;
  for (const FieldDef& f : kFields) AddField(list, f.name, f.type, f.length, 0);
  table::WorkArea scratch;
  table::CreateDbf(scratch, fileName, list.count, list.entries);
}

}  // namespace app

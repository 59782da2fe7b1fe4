/*
 * Shows, changes or adds a model through a form bound to EditRecord, a copy of the record buffer
 * ModelRecord. RecordForm fills the copy, declares input fields over its members and lets ReadGets
 * edit them. Only an accepted result that differs is copied back and written with Replace or
 * Append. ReportWriteFailure follows each write, including the deletion mark.
 */
#include "app/recordform.h"

#include <cstring>

#include "app/failure.h"
#include "app/model.h"
#include "datetime/dates.h"
#include "forms/gets.h"
#include "forms/pictures.h"
#include "forms/readgets.h"
#include "core/errors.h"
#include "platform/cp437.h"
#include "table/table.h"

namespace app {

namespace {

// Outlives RecordForm because the declared fields point straight at its members.
ModelRecordLayout EditRecord{};

enum class Look { Plain, Upper, Memo };

struct FormField {
  int column, row;
  Look look;
};

template <std::size_t N>
void DeclareText(table::PString<N>& member, const FormField& f) {
  forms::SayGet(static_cast<uint8_t>(f.column), static_cast<uint8_t>(f.row), "", &member, forms::GetType::Text,
         static_cast<uint8_t>(N), 0);
  if (f.look == Look::Upper) forms::PICTURE("@!");
}

void DeclareMemo(table::Int32LE& member, const FormField& f) {
  // Without a memo editor the declaration is refused (220) and the form goes on.
  forms::SayGet(static_cast<uint8_t>(f.column), static_cast<uint8_t>(f.row), "", &member, forms::GetType::Memo, 10, 0);
  // After a refusal the last declared field is the previous one, and SetNoEdit would lock that
  // instead; comparing the pointer prevents it.
  if (forms::GetCount() > 0 && forms::GetAt(forms::GetCount())->Variable == &member) forms::SetNoEdit();
}

void DeclareFields(ModelRecordLayout& r) {
  DeclareText(r.MODELLNR, {18, 4, Look::Upper});
  DeclareText(r.KENNUNG, {39, 4, Look::Upper});
  DeclareText(r.ARCHIVIERT, {67, 4, Look::Upper});
  DeclareText(r.BEZ, {18, 8, Look::Plain});
  DeclareText(r.BAUJAHR, {18, 9, Look::Upper});
  DeclareText(r.ANTRIEB, {18, 11, Look::Plain});
  DeclareText(r.LEISTUNG, {18, 12, Look::Plain});
  DeclareText(r.GETRIEBE, {18, 14, Look::Plain});
  DeclareText(r.MASS, {18, 15, Look::Upper});
  DeclareText(r.LAENGE, {18, 16, Look::Plain});
  DeclareText(r.BREITE, {18, 17, Look::Plain});
  DeclareText(r.FARBE, {18, 18, Look::Plain});
  DeclareText(r.HERSTELLER, {58, 18, Look::Plain});
  DeclareText(r.KATNR, {58, 19, Look::Plain});
  DeclareMemo(r.BEMERKUNG, {18, 20, Look::Memo});
  DeclareMemo(r.ERSATZ, {58, 20, Look::Memo});
}

bool EditedCopyDiffers() { return std::memcmp(&EditRecord, &ModelRecord, sizeof ModelRecord) != 0; }

bool FormAccepted() { return forms::SGResult <= 0; }

}  // namespace

void ReportWriteFailure() {
  if (!ShowFailure("Die Änderung wurde nicht gespeichert."_cp)) return;
  // Rereads the record, dropping the values that never reached the table.
  table::SKIP(0);
  core::ErrorNr = 0;
}

void RecordForm(FormMode mode) {
  // Without a current model a change is a new model, archive date and all.
  if (mode == FormMode::Change && (table::RecCount() == 0 || table::RecNo() > table::RecCount())) mode = FormMode::New;
  if (mode == FormMode::New) {
    table::ClearRecord();
    ModelRecord.ARCHIVIERT.assign(datetime::Today().substr(0, 10));
  }
  EditRecord = ModelRecord;
  DeclareFields(EditRecord);
  if (mode == FormMode::Show) {
    // Declaring the fields is enough to show them; they are dropped here without being read.
    forms::ClearGets();
    return;
  }
  forms::ReadGets();
  // For a new model the comparison is with the cleared record and today's date, so an untouched
  // form adds nothing.
  const bool write = FormAccepted() && EditedCopyDiffers();
  if (write) ModelRecord = EditRecord;
  if (mode == FormMode::Change) {
    if (write) {
      table::Replace();
      ReportWriteFailure();
    }
  } else if (write) {
    table::Append();
    ReportWriteFailure();
  } else {
    table::SKIP(0);  // reads the current model back over the cleared record
  }
}

void ToggleDeleted() {
  if (table::RecCount() == 0) return;
  if (ModelRecord.Deleted) table::RecallRec();
  else table::DeleteRec();
  ReportWriteFailure();
}

}  // namespace app

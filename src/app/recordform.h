// The record form: the fields of a model laid over the record screen, used to
// show the current model, to change it and to add a new one. It edits a
// working copy and writes only what was changed and not cancelled.
#pragma once

namespace app {

enum class FormMode { New, Change, Show };

void RecordForm(FormMode mode);
// A write the table engine could not make reaches the user, with the
// system's error text. The table is as it was before, so the user can free
// space and try again; the current model is read back from the table.
void ReportWriteFailure();
// The "L" command: marks the current model as deleted, or removes the mark.
void ToggleDeleted();

}  // namespace app

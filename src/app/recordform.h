// The record form: the fields of a model laid over the record screen, used to
// show the current model, to change it and to add a new one. It edits a
// working copy and writes only what was changed and not cancelled.
#pragma once

namespace app {

enum class FormMode { New, Change, Show };

void RecordForm(FormMode mode);
// The "L" command: marks the current model as deleted, or removes the mark.
void ToggleDeleted();

}  // namespace app

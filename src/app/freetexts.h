// The three free texts of a model (remarks, special technical data, spare
// parts) in the memo file: the technical data always shown beside the record
// form, and the "M" command that edits one of the three in the text editor.
#pragma once

namespace app {

// The current model's special technical data, drawn (not edited) in the
// record screen's window at columns 44 to 76, rows 8 to 14.
void ShowTechnicalData();
// The "M" command: the menu of the three texts, then the chosen one in the
// editor; a text saved or removed there is stored in the model's record.
void EditFreeText();

}  // namespace app

// Private to the picker: what the file picker shares with the pick list.
#pragma once

namespace picker::detail {

// The box "Keine Dateien" at the top left corner of PickWindow, in its
// colours and frame style, until Esc is typed; the screen under it is put
// back. Shows nothing when the screen cannot be saved.
void ShowNoFilesBox();

}  // namespace picker::detail

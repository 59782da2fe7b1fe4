/*
 * Shifts the shared screen::ProgressBox while a bar is shown and restores the saved copy on
 * destruction, once the bar has stopped.
 */
#include "app/progress.h"

namespace app {

ProgressUnderMessage::ProgressUnderMessage(bool shown, int32_t steps) : shown_(shown), box_(screen::ProgressBox) {
  if (!shown_) return;
  // A box on rows 10 to 13 moves to 14 to 17.
  screen::ProgressBox.Top = static_cast<uint8_t>(box_.Top + 4);
  screen::ProgressBox.Bottom = static_cast<uint8_t>(box_.Bottom + 4);
  screen::StartProgressAt("", 0, steps);
}

ProgressUnderMessage::~ProgressUnderMessage() {
  if (!shown_) return;
  screen::StopProgress();
  screen::ProgressBox = box_;
}

void ProgressUnderMessage::Step(int32_t done) const {
  if (shown_) screen::ProgressStepAt(done);
}

}  // namespace app

// The bar of long work under the message box that names it: the box stands
// in the progress box's own rows, so the bar goes four rows lower.
#pragma once

#include <cstdint>

#include "screen/messages.h"

namespace app {

// From this size of the model table on, rebuilding and reorganising take
// long enough to show their progress.
inline constexpr int32_t kShowProgressFrom = 5000;

// A bar of `steps` steps, shown only when `shown`; the progress box and its
// settings are as before once it goes.
class ProgressUnderMessage {
 public:
  ProgressUnderMessage(bool shown, int32_t steps);
  ~ProgressUnderMessage();
  ProgressUnderMessage(const ProgressUnderMessage&) = delete;
  ProgressUnderMessage& operator=(const ProgressUnderMessage&) = delete;

  // The bar at step `done`.
  void Step(int32_t done) const;

 private:
  bool shown_;
  screen::BoxRect box_;
};

}  // namespace app

/*
 * Puts errors into message boxes: one overload takes the recorded error out of core and hands it
 * to the other, which builds the box's text.
 */
#include "app/failure.h"

#include <string>

#include "core/errors.h"
#include "platform/cp437.h"
#include "screen/messages.h"

namespace app {

void ShowFailure(std::string_view headline, uint16_t number, std::string_view what) {
  std::string text = std::string(headline) + ";Fehler " + std::to_string(number) + ": " + core::ErrorMessage(number);
  if (!what.empty()) text += ";" + std::string(what);
  screen::MessageBox(text + ";;Taste drücken..."_cp, "");
}

bool ShowFailure(std::string_view headline) {
  if (core::ErrorNr == 0) return false;
  const uint16_t number = core::ErrorNr;
  const std::string what = core::TakeErrorText();
  // Cleared once number and text are copied, before the box opens.
  core::ErrorNr = 0;
  ShowFailure(headline, number, what);
  return true;
}

}  // namespace app

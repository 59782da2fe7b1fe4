// Failures the user must hear of: a message box that says what did not
// happen, with the error's number, its German message and what failed.
#pragma once

#include <cstdint>
#include <string_view>

namespace app {

// With an error recorded (ErrorNr): shows `headline` (";" separates lines),
// "Fehler n: " + the German message and ErrorText in a message box, waits
// for a key, and clears the error. False, showing nothing, without an error.
bool ShowFailure(std::string_view headline);
// The same for an error number that was not recorded, with `what` failed.
void ShowFailure(std::string_view headline, uint16_t number, std::string_view what);

}  // namespace app

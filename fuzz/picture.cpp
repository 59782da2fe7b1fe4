// PICTURE templates and ranges of a GET, and the typing into it: the input
// gives the field's type, width and decimals (bytes 0 to 2), then, split by
// byte 255, the template, the range's bounds and the keys typed. The field
// keeps its layout rule, the form ends, and nothing is written beyond the
// variable.
#include <cstring>

#include "core/errors.h"
#include "forms/gets.h"
#include "forms/pictures.h"
#include "forms/readgets.h"
#include "fuzzing.h"
#include "platform/headless.h"
#include "table/fieldrecord.h"
#include "textui/textui.h"

namespace {

// The variable with a guard behind it that nothing may touch.
struct Guarded {
  table::PString<255> value;
  uint8_t guard[32];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  fuzzing::Reset();
  const auto type = static_cast<forms::GetType>(data[0] % static_cast<int>(forms::GetType::Memo));
  const uint8_t width = data[1];
  const uint8_t decimals = data[2] % 20;
  const std::string_view input = fuzzing::Bytes(data + 3, size - 3);
  const std::string templ(fuzzing::Part(input, 0)), low(fuzzing::Part(input, 1)),
      high(fuzzing::Part(input, 2));
  const std::string keys(fuzzing::Part(input, 3).substr(0, 200));
  if (data[0] & 0x80) textui::SetCountry(5);
  if (data[0] & 0x40) textui::SetRowColMode(0);
  if (data[0] & 0x20) textui::EnableEscape();

  Guarded variable;
  std::memset(variable.guard, 0xA5, sizeof variable.guard);
  variable.value = "12.05.1999";
  forms::SayGetSized(2, 3, "Feld: ", &variable.value, type, width, decimals, 255);
  if (forms::GetCount() == 0) return 0;
  if (!templ.empty()) forms::PICTURE(templ);
  if (!low.empty() || !high.empty()) forms::RANGE(low, high);
  const forms::GetDescriptor& get = *forms::GetAt(1);
  FUZZ_CHECK(get.EndColumn == get.FieldColumn + get.Width - 1);
  FUZZ_CHECK(get.RangeLow.size() <= 14 && get.RangeHigh.size() <= 14);
  FUZZ_CHECK(forms::GetDisplayText(get).size() == get.Width);

  // Ctrl-Q ends any form, whatever its fields hold.
  fuzzing::TypeThenClose(keys + "\r", "\x11");
  core::ErrorNr = 0;
  forms::ReadGets();
  for (uint8_t b : variable.guard) FUZZ_CHECK(b == 0xA5);
  if (type == forms::GetType::Text || type == forms::GetType::Date || type == forms::GetType::Time)
    FUZZ_CHECK(variable.value.len <= 255);
  forms::ClearGets();
  return 0;
}

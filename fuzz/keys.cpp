// The terminal key decoder: any bytes, fed in pieces of any size. The
// decoder never holds back more than a short sequence, what it gives out is
// well-formed key bytes (every extended key is a 0 with a scan code), and
// without pauses between the pieces the keys are those of the whole input.
#include <string>

#include "fuzzing.h"
#include "platform/keys.h"

namespace {

// A 0 always comes with its scan code.
bool WellFormed(const std::string& keys) {
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (keys[k] == '\0' && ++k == keys.size()) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The first byte sets the pieces' size and the terminal's Shift+F1 rule.
  if (size == 0) return 0;
  const std::size_t piece = 1 + (data[0] & 0x3F);
  const std::string_view input = fuzzing::Bytes(data + 1, size - 1);
  plat::KeyDecoder decoder;
  decoder.SetShiftedF1F2AsF11F12((data[0] & 0x40) != 0);
  std::string out;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    decoder.Feed(input.substr(at, piece), out);
    FUZZ_CHECK(decoder.Buffered() <= 64);
    if (data[0] & 0x80) decoder.Timeout(out);
  }
  decoder.Timeout(out);
  FUZZ_CHECK(!decoder.Pending());
  FUZZ_CHECK(WellFormed(out));
  FUZZ_CHECK(out.size() <= 2 * input.size());
  FUZZ_CHECK(WellFormed(plat::DecodeKeys(input)));
  plat::KeyDecoder all;
  all.SetShiftedF1F2AsF11F12((data[0] & 0x40) != 0);
  std::string whole;
  all.Feed(input, whole);
  all.Timeout(whole);
  if (!(data[0] & 0x80)) FUZZ_CHECK(out == whole);
  return 0;
}

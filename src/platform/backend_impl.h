// Private to the platform layer: what the console asks of a back end (the
// terminal or the headless one), and the shared key queue both fill. Owns the
// current back end.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

namespace plat::detail {

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows screen memory and the cursor.
  virtual void Render() = 0;
  // Waits up to `timeoutMs` for input and appends decoded key bytes to the
  // key queue. Returns false when the input has gone away (hang-up).
  virtual bool WaitInput(int timeoutMs) = 0;
  // Appends key bytes that are already there, without waiting (KeyPressed).
  virtual void PollInput() = 0;
  // True while the screen cannot be shown (terminal too small); what is
  // typed meanwhile is dropped, never queued.
  virtual bool Blocked() { return false; }
  // True once the user asked to end the program while it was blocked.
  virtual bool EndRequested() { return false; }
  // A tone (frequency 0: the bell character).
  virtual void Beep(unsigned frequency) = 0;
  virtual void Sleep(unsigned ms) = 0;
  virtual uint64_t NowMs() = 0;
  virtual void Stop() = 0;
  virtual bool Headless() const = 0;
};

Backend* CurrentBackend();  // never null: a headless one is made on first use
void SetBackend(std::unique_ptr<Backend> backend);
std::deque<uint8_t>& KeyQueue();

// Records a tone for the headless back end and sounds the terminal bell.
void RecordTone(unsigned frequency);

// How a back end shows a BIOS cursor shape (start scan line in the high
// byte, end line in the low one). Hidden: bit 5 of the start line, or a
// start below the end (as a VGA shows no cursor then). An underline: one
// or two scan lines (the normal cursor, the editor's overwrite cursor). A
// block: three lines or more (the insert cursors, half and full blocks).
enum class CursorLook { Hidden, Underline, Block };
CursorLook CursorLookOf(uint16_t shape);

// The console's cursor, as CursorLookOf shows it, is hidden.
bool CursorHidden();

// Runs the hook that SetHangupHook installed, if any.
void RunHangupHook();

// Monotonic real milliseconds.
uint64_t RealMonotonicMs();

}  // namespace plat::detail

/*
 * Runs a program with no terminal: a queue of script items stands in for the user and a counter
 * for the clock. Script calls append at the back; when the program waits or polls for input, items
 * leave at the front, and key items put their bytes into the shared key queue. Actions therefore
 * run inside the program's own request for input. Script and tone functions reach the back end
 * through H(), which starts one if another kind is current, while the screen functions read video
 * memory directly.
 */
#include "platform/headless.h"

#include <cstdio>
#include <deque>
#include <unistd.h>
#include <variant>

#include "platform/backend.h"
#include "platform/backend_impl.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keys.h"

namespace plat {
namespace {

struct KeyItem { std::string bytes; };
struct ActionItem { std::function<void()> action; };
struct WaitItem { unsigned ms; };
using ScriptItem = std::variant<KeyItem, ActionItem, WaitItem>;

// Script exhaustion: every read then answers Esc, so that menus and forms
// unwind; a program that still wants keys after this many is stuck.
constexpr int kMaxExhaustedReads = 2000;
constexpr int kIdlePollsPerEsc = 1000;

class HeadlessBackend final : public detail::Backend {
 public:
  void Render() override {}

  // An action or an empty key text may leave the queue empty, so the loop goes on to the next
  // item. True without a queued key comes only after a wait.
  bool WaitInput(int /*timeoutMs*/) override {
    while (detail::KeyQueue().empty()) {
      if (script_.empty()) {
        Exhausted();
        return true;
      }
      // After a wait the key wait renders (and ticks) before the script goes on.
      if (RunHead(/*runActions=*/true) == Ran::Wait) return true;
    }
    return true;
  }

  void PollInput() override {
    // Polling stops at an action or a wait, so neither takes effect until enough polls in a row
    // have found no key.
    while (detail::KeyQueue().empty() && !script_.empty() &&
           std::holds_alternative<KeyItem>(script_.front()))
      RunHead(false);
    if (!detail::KeyQueue().empty()) {
      idlePolls_ = 0;
    } else if (++idlePolls_ >= kIdlePollsPerEsc) {
      // A program that only polls would never reach the action or wait at
      // the head of the script, or the end of it: move on as a read would.
      idlePolls_ = 0;
      if (script_.empty())
        Exhausted();
      else
        RunHead(/*runActions=*/true);
    }
  }

  void Beep(unsigned frequency) override { tones_.push_back({frequency, nowMs_}); }
  void Sleep(unsigned ms) override { nowMs_ += ms; }
  uint64_t NowMs() override { return nowMs_; }
  void Stop() override {}
  bool Headless() const override { return true; }

  std::deque<ScriptItem> script_;
  std::vector<headless::Tone> tones_;
  int exhausted_ = 0;

 private:
  enum class Ran { Keys, Action, Wait };

  Ran RunHead(bool runActions) {
    // The item leaves the script before its action runs, so an action that itself asks for input
    // continues with the next item instead of starting itself again.
    ScriptItem item = std::move(script_.front());
    script_.pop_front();
    if (auto* k = std::get_if<KeyItem>(&item)) {
      for (char c : k->bytes) detail::KeyQueue().push_back(static_cast<uint8_t>(c));
      return Ran::Keys;
    }
    if (auto* a = std::get_if<ActionItem>(&item)) {
      // With runActions false an action would be dropped unrun; PollInput passes false only after
      // seeing a key item at the head.
      if (runActions && a->action) a->action();
      return Ran::Action;
    }
    nowMs_ += std::get<WaitItem>(item).ms;
    return Ran::Wait;
  }

  void Exhausted() {
    // The 2000th exhausted read still gets Esc; the 2001st ends the process at once, without exit
    // handlers.
    if (++exhausted_ > kMaxExhaustedReads) {
      static const char msg[] = "headless: key script exhausted, program still waits for keys\n";
      (void)!::write(2, msg, sizeof msg - 1);
      ::_exit(125);
    }
    detail::KeyQueue().push_back(27);
  }

  // Virtual time starts well above zero so that differences never underflow.
  uint64_t nowMs_ = 1'000'000;
  int idlePolls_ = 0;
};

HeadlessBackend* Headless() {
  auto* b = dynamic_cast<HeadlessBackend*>(detail::CurrentBackend());
  return b;
}

HeadlessBackend& H() {
  HeadlessBackend* b = Headless();
  if (b == nullptr) {
    StartHeadless();
    b = Headless();
  }
  return *b;
}

const uint8_t* Cell(int col, int row) {
  // A cell takes two bytes, the character and then its attribute.
  return VideoMemory() + CellIndex(col, row) * 2;
}

}  // namespace

namespace detail {
std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }
}  // namespace detail

namespace headless {

void Type(std::string_view keyBytes) { H().script_.push_back(KeyItem{std::string(keyBytes)}); }

void TypeOnTerminal(std::string_view terminalBytes) {
  KeyDecoder decoder;
  std::string keys;
  decoder.Feed(terminalBytes, keys);
  // Without this a lone Esc at the end would stay pending in the decoder and be lost.
  decoder.Timeout(keys);
  // One tone stands for any number of refused characters, and it is queued ahead of all the keys.
  if (decoder.Refused() > 0) Then([] { detail::RecordTone(0); });
  Type(keys);
}

void Then(std::function<void()> action) { H().script_.push_back(ActionItem{std::move(action)}); }
void Wait(unsigned milliseconds) { H().script_.push_back(WaitItem{milliseconds}); }

// An extended key counts as two, its 0 byte and its scan code.
std::size_t PendingKeys() {
  std::size_t n = detail::KeyQueue().size();
  for (const auto& item : H().script_)
    if (const auto* k = std::get_if<KeyItem>(&item)) n += k->bytes.size();
  return n;
}

int ExhaustedReads() { return H().exhausted_; }

std::string Text(int col, int row, int n) {
  std::string out;
  // The text stops at the right edge, so it can hold fewer than n characters.
  for (int c = col; c < col + n && c <= kScreenCols; ++c) {
    const uint8_t ch = Cell(c, row)[0];
    AppendUtf8(out, ch == 0 ? U' ' : kCp437ToUnicode[ch]);
  }
  return out;
}

std::string Row(int row) { return Text(1, row, kScreenCols); }

std::string Screen() {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string line = Row(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    // Blank rows keep their line break, so a row's place in the text still gives its number.
    if (r < kScreenRows) out += '\n';
  }
  return out;
}

uint8_t Char(int col, int row) { return Cell(col, row)[0]; }
uint8_t Attr(int col, int row) { return Cell(col, row)[1]; }
bool CursorVisible() { return !detail::CursorHidden(); }

const std::vector<Tone>& Tones() { return H().tones_; }
void ClearTones() { H().tones_.clear(); }

}  // namespace headless
}  // namespace plat

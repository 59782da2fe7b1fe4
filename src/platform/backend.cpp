#include "platform/backend.h"

#include <chrono>

#include "platform/backend_impl.h"
#include "platform/console.h"

namespace plat {
namespace detail {
namespace {
// Never destroyed: the exit handlers that give the terminal back run after
// static destructors, and must still find the back end.
std::unique_ptr<Backend>& Slot() {
  static auto* backend = new std::unique_ptr<Backend>();
  return *backend;
}
}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend();  // headless.cpp

Backend* CurrentBackend() {
  if (!Slot()) Slot() = MakeHeadlessBackend();
  return Slot().get();
}

void SetBackend(std::unique_ptr<Backend> backend) {
  if (Slot()) Slot()->Stop();
  Slot() = std::move(backend);
  KeyQueue().clear();
}

std::deque<uint8_t>& KeyQueue() {
  static auto* queue = new std::deque<uint8_t>();
  return *queue;
}

void RecordTone(unsigned frequency) { CurrentBackend()->Beep(frequency); }

uint64_t RealMonotonicMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace detail

void StartHeadless() {
  detail::SetBackend(detail::MakeHeadlessBackend());
  ResetConsole();
}

void StopConsole() {
  if (detail::Slot()) detail::Slot()->Stop();
}

bool IsHeadless() { return detail::CurrentBackend()->Headless(); }

}  // namespace plat

// A guard that puts a variable back to the value it had when the guard was
// made, however the scope is left: the one way settings are restored after a
// step that changes them for a while.
#pragma once

#include <utility>

namespace core {

template <typename T>
class Restore {
 public:
  explicit Restore(T& variable) : variable_(variable), saved_(variable) {}
  // Saves the variable, then sets it to `value` for the guard's lifetime.
  Restore(T& variable, T value) : Restore(variable) { variable_ = std::move(value); }
  ~Restore() { variable_ = saved_; }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;
  const T& Saved() const { return saved_; }

 private:
  T& variable_;
  T saved_;
};

}  // namespace core

#pragma once
// The one way code that can fail with a reason answers: a Result holds the value or
// the reason there is none, and is returned to the caller, never kept for a later read.
//
//   Result<std::string> Imsi();          // return imsi;  or  return Fail(Failure{code, text});
//   if (const auto imsi = Imsi()) Use(*imsi); else Report(imsi.Error());
//
// Reading the value of a failed Result (or the reason of a good one) is a programming
// fault and stops the process: it never reads a moved-from or absent object.

#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace netconnect {

// The usual reason: a code for GetLastError and a text for a person.
struct Failure {
  int code = 0;
  std::string text;
  bool operator==(const Failure&) const = default;
};

// A reason on its way into a Result, so that a value and a reason of the same type
// never mix: `return Fail(Failure{...})`.
template <typename E>
struct Failed {
  E reason;
};

template <typename E>
Failed<std::decay_t<E>> Fail(E&& reason) {
  return {std::forward<E>(reason)};
}

template <typename T, typename E = Failure>
class [[nodiscard]] Result {
 public:
  using Value = T;
  using Reason = E;

  // Implicit on purpose, both: `return value;` and `return Fail(...);`.
  Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
  template <typename R>
  Result(Failed<R> failed) : m_state(std::in_place_index<1>, std::move(failed.reason)) {}

  bool HasValue() const noexcept { return m_state.index() == 0; }
  explicit operator bool() const noexcept { return HasValue(); }

  T& operator*() & { return Checked(std::get_if<0>(&m_state)); }
  const T& operator*() const& { return Checked(std::get_if<0>(&m_state)); }
  T&& operator*() && { return std::move(Checked(std::get_if<0>(&m_state))); }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }
  const E& Error() const { return Checked(std::get_if<1>(&m_state)); }

  template <typename U>
  T ValueOr(U&& fallback) const& {
    return HasValue() ? **this : static_cast<T>(std::forward<U>(fallback));
  }

  // A good Result equals a value when its value does; a failed one equals none.
  friend bool operator==(const Result& result, const T& value) { return result.HasValue() && *result == value; }

 private:
  template <typename P>
  static P& Checked(P* p) {
    if (p == nullptr) std::abort();
    return *p;
  }

  std::variant<T, E> m_state;
};

// An operation that gives nothing but can fail: success, or the reason.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  using Value = void;
  using Reason = E;

  Result() = default;
  template <typename R>
  Result(Failed<R> failed) : m_failed(true), m_reason(std::move(failed.reason)) {}

  bool HasValue() const noexcept { return !m_failed; }
  explicit operator bool() const noexcept { return HasValue(); }
  const E& Error() const {
    if (!m_failed) std::abort();
    return m_reason;
  }

 private:
  bool m_failed = false;
  E m_reason{};
};

}  // namespace netconnect

#pragma once
// The tracer one sibling's proxies share: it names the direction of each call and runs
// the call, reporting its result or the exception it let through.

#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/tracing/trace_format.h"

namespace netconnect::platform::trace {

// Receives one trace line, without a line end; called from whichever thread made the call.
using TraceFn = std::function<void(const std::string& line)>;

class Tracer {
 public:
  Tracer(std::string sibling, TraceFn fn) : m_sibling(std::move(sibling)), m_fn(std::move(fn)) {}

  // A call from the plugin into the sibling, once its outcome is known.
  void Down(const std::string& call, const std::string& outcome) const {
    Emit("plugin -> " + m_sibling + ": " + call + outcome);
  }
  // A call from the sibling into the plugin, as it starts (what it causes follows it).
  void Up(const std::string& call) const { Emit(m_sibling + " -> plugin: " + call); }

  // Runs `f`, reports it with its result formatted by `format`, passes exceptions on.
  template <typename F, typename Format>
  auto Call(const std::string& call, F&& f, Format&& format) const -> decltype(f()) {
    try {
      if constexpr (std::is_void_v<decltype(f())>) {
        f();
        Down(call, "");
      } else {
        auto result = f();
        Down(call, " = " + format(result));
        return result;
      }
    } catch (const std::exception& e) {
      Down(call, std::string(" threw: ") + e.what());
      throw;
    } catch (...) {
      Down(call, " threw an exception of unknown type");
      throw;
    }
  }
  template <typename F>
  void Call(const std::string& call, F&& f) const {
    Call(call, std::forward<F>(f), [](auto) { return std::string(); });
  }

 private:
  void Emit(const std::string& line) const {
    if (m_fn) m_fn(line);
  }
  std::string m_sibling;
  TraceFn m_fn;
};

// Release and GetLastError, the first two operations of every interface a sibling hands
// out; `prefix` names the object in the line ("" for a sibling's interface).
template <typename Interface>
class TracingBase : public Interface {
 public:
  TracingBase(Interface* inner, const Tracer& tracer, std::string prefix = {})
      : m_inner(inner), m_tracer(tracer), m_prefix(std::move(prefix)) {}
  void Release() override {
    m_tracer.Call(m_prefix + "Release()", [&] { m_inner->Release(); });
  }
  int GetLastError() override {
    return m_tracer.Call(
        m_prefix + "GetLastError()", [&] { return m_inner->GetLastError(); }, Int);
  }

 protected:
  // Runs one operation of the inner interface, traced as "prefix<call>".
  template <typename F, typename Format>
  auto Traced(const std::string& call, F&& f, Format&& format) {
    return m_tracer.Call(m_prefix + call, std::forward<F>(f), std::forward<Format>(format));
  }
  template <typename F>
  void Traced(const std::string& call, F&& f) {
    m_tracer.Call(m_prefix + call, std::forward<F>(f));
  }
  Interface* m_inner;
  const Tracer& m_tracer;
  std::string m_prefix;
};

}  // namespace netconnect::platform::trace

#pragma once
// One name per object for the whole run ("status#3", "sink#1"), shared by every proxy,
// so a sink registered with three back-ends is recognisably the same sink.

#include <map>
#include <mutex>
#include <string>

namespace netconnect::platform::trace {

class ObjectNames {
 public:
  static ObjectNames& Instance();
  // The object's name, made from `kind` on first sight; "null" for a null pointer.
  std::string Of(const void* object, const std::string& kind);
  // A released object's address may be reused by the next one.
  void Forget(const void* object);

 private:
  std::mutex m_mutex;
  std::map<const void*, std::string> m_names;
  std::map<std::string, int> m_counters;
};

}  // namespace netconnect::platform::trace

/*
 * Maps addresses to names under one mutex, numbering each kind separately.
 */
#include "platform/tracing/object_names.h"

namespace netconnect::platform::trace {

ObjectNames& ObjectNames::Instance() {
  static ObjectNames names;
  return names;
}

std::string ObjectNames::Of(const void* object, const std::string& kind) {
  if (object == nullptr) return "null";
  std::lock_guard lock(m_mutex);
  auto it = m_names.find(object);
  if (it != m_names.end()) return it->second;
  // Counters never go down: once "status#1" is forgotten, the next new status is "status#2", even
  // at the same address.
  std::string name = kind + "#" + std::to_string(++m_counters[kind]);
  m_names.emplace(object, name);
  return name;
}

void ObjectNames::Forget(const void* object) {
  std::lock_guard lock(m_mutex);
  m_names.erase(object);
}

}  // namespace netconnect::platform::trace

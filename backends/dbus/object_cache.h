#pragma once
// A copy of a daemon's objects (path -> interface -> property -> value), kept by the
// bus thread from GetManagedObjects, InterfacesAdded/InterfacesRemoved and
// PropertiesChanged, and read by any thread under a short lock.
//
// The edits are also free functions over a plain Objects map, so the bus thread can
// build a replacement copy (a resync) without the lock and swap it in at once.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "backends/dbus/message_reader.h"

namespace netconnect::backends::dbus {

void AddInterfaces(Objects& objects, const std::string& path, const Interfaces& added);
// Drops the named interfaces; the object goes with its last one.
void RemoveInterfaces(Objects& objects, const std::string& path, const std::vector<std::string>& names);
// Changes and drops (invalidated) properties of a known object; false for an unknown one.
bool ChangeProperties(Objects& objects, const std::string& path, const std::string& interface,
                      const Properties& changed, const std::vector<std::string>& invalidated);
// The property, or null when the object, interface or property is missing.
const Value* FindProperty(const Objects& objects, std::string_view path, std::string_view interface,
                          std::string_view name);

class ObjectCache {
 public:
  // Runs `read(const Objects&)` under the lock and returns its answer. `read` must not
  // call back into the cache or wait for another thread.
  template <typename Reader>
  auto Read(Reader&& read) const {
    std::lock_guard lock(m_mutex);
    return read(static_cast<const Objects&>(m_objects));
  }
  // Runs `edit(Objects&)` under the lock.
  template <typename Editor>
  auto Edit(Editor&& edit) {
    std::lock_guard lock(m_mutex);
    return edit(m_objects);
  }
  void Replace(Objects objects) {
    Objects old;
    {
      std::lock_guard lock(m_mutex);
      old.swap(m_objects);
      m_objects.swap(objects);
    }
  }

 private:
  mutable std::mutex m_mutex;
  Objects m_objects;
};

}  // namespace netconnect::backends::dbus

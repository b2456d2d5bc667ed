/*
 * Edits and lookups on a plain Objects map that take no lock themselves: on the live copy they
 * must run inside ObjectCache's Edit or Read.
 */
#include "backends/dbus/object_cache.h"

namespace netconnect::backends::dbus {

void AddInterfaces(Objects& objects, const std::string& path, const Interfaces& added) {
  Interfaces& object = objects[path];
  // Replaces the whole property set of a named interface, so its older properties vanish;
  // interfaces not named stay.
  for (const auto& [name, properties] : added) object[name] = properties;
}

void RemoveInterfaces(Objects& objects, const std::string& path, const std::vector<std::string>& names) {
  const auto it = objects.find(path);
  if (it == objects.end()) return;
  for (const auto& name : names) it->second.erase(name);
  if (it->second.empty()) objects.erase(it);
}

bool ChangeProperties(Objects& objects, const std::string& path, const std::string& interface,
                      const Properties& changed, const std::vector<std::string>& invalidated) {
  const auto it = objects.find(path);
  if (it == objects.end()) return false;
  // Creates the interface if the known object lacks it.
  Properties& properties = it->second[interface];
  for (const auto& [name, value] : changed) properties[name] = value;
  // Runs after the changes, so a name in both lists ends up absent.
  for (const auto& name : invalidated) properties.erase(name);
  return true;
}

// The result points into the map, so finish with it, or copy it, before the lock is released.
const Value* FindProperty(const Objects& objects, std::string_view path, std::string_view interface,
                          std::string_view name) {
  const auto object = objects.find(path);
  if (object == objects.end()) return nullptr;
  const auto properties = object->second.find(interface);
  if (properties == object->second.end()) return nullptr;
  const auto value = properties->second.find(name);
  return value == properties->second.end() ? nullptr : &value->second;
}

}  // namespace netconnect::backends::dbus

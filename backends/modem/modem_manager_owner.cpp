/*
 * Looks for a port among those that ModemManager's D-Bus objects list. ModemManagerHoldsPort
 * fetches the managed objects, PortsOf gathers the port names of each, and SamePort compares every
 * name with the device until one matches. Nothing is kept here between calls.
 */
#include "backends/modem/modem_manager_owner.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "backends/common/descriptor_parts.h"
#include "backends/dbus/message_reader.h"
#include "backends/dbus/object_cache.h"

namespace netconnect::backends {

namespace {

constexpr const char* kService = "org.freedesktop.ModemManager1";
constexpr const char* kModem = "org.freedesktop.ModemManager1.Modem";

// Without a slash, rfind gives npos and adding 1 wraps to 0, so "ttyUSB2" comes back whole, as
// does the tail of "/dev/ttyUSB2".
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The ports a modem lists: Ports a(su) and PrimaryPort s.
std::vector<std::string> PortsOf(const dbus::Objects& objects, const std::string& path) {
  std::vector<std::string> ports;
  if (const dbus::Value* primary = dbus::FindProperty(objects, path, kModem, "PrimaryPort")) {
    if (auto name = primary->String()) ports.push_back(*name);
  }
  // The primary port may be listed here again; the duplicate is harmless, since the caller only
  // looks for one match.
  if (const dbus::Value* all = dbus::FindProperty(objects, path, kModem, "Ports"); all && all->Items()) {
    for (const dbus::Value& entry : *all->Items()) {
      if (entry.Items() && !entry.Items()->empty()) {
        if (auto name = entry.Items()->front().String()) ports.push_back(*name);
      }
    }
  }
  return ports;
}

}  // namespace

bool SamePort(const std::string& listed, const std::string& port) {
  if (listed.empty() || port.empty()) return false;
  if (listed == port) return true;
  std::error_code error;
  // The error_code form reports a missing device instead of throwing; the name as given is then
  // compared. A link /dev/modem to /dev/ttyUSB2 resolves and so matches "ttyUSB2".
  const std::filesystem::path device = std::filesystem::canonical(port, error);
  const std::string resolved = error ? port : device.string();
  // ModemManager lists a kernel device by its name alone.
  return listed.find('/') == std::string::npos && (BaseName(port) == listed || BaseName(resolved) == listed);
}

bool ModemManagerHoldsPort(const std::string& port) {
  if (!SystemBusNameHasOwner(kService)) return false;
  return AskSystemBus(kService, "/org/freedesktop/ModemManager1", "org.freedesktop.DBus.ObjectManager",
                      "GetManagedObjects", nullptr, [&](sd_bus_message* reply) {
                        const auto all = dbus::ReadValue(reply);
                        // An unreadable reply counts as not holding the port.
                        if (!all) return false;
                        const dbus::Objects objects = dbus::ObjectsOf(*all);
                        return std::any_of(objects.begin(), objects.end(), [&](const auto& object) {
                          const auto ports = PortsOf(objects, object.first);
                          return std::any_of(ports.begin(), ports.end(),
                                             [&](const std::string& listed) { return SamePort(listed, port); });
                        });
                      });
}

}  // namespace netconnect::backends

/*
 * Gathers the version fields from three sources: the host's build constant, the plugin's own
 * answers, and the file name of the library the session was opened from.
 */
#include "host/cli/version_record.h"

#include <netconnect/netconnect.h>

#include <filesystem>
#include <string>

#include "host/cli/version.h"

namespace netconnect::host {

namespace {

// The version in the name of the file a library path leads to ("libX.so.1.1.0": 1.1.0).
std::string LibraryVersion(const std::string& path) {
  // Resolving links matters: a plain "libX.so" link carries no version, but its target
  // "libX.so.1.1.0" does. With an error code passed in, a path that cannot be resolved gives
  // "unknown" instead of an exception.
  std::error_code ec;
  const std::string file = std::filesystem::canonical(path, ec).filename().string();
  const auto at = file.find(".so.");
  return ec || at == std::string::npos ? "unknown" : file.substr(at + 4);
}

}  // namespace

std::vector<Field> VersionFields(const HostSession& session) {
  IBasePlugin* plugin = session.Plugin();
  const std::string& library = session.LibraryPath();
  return {{"host_version", std::string(kHostVersion)},
          {"plugin_name", std::string(plugin->GetPluginName())},
          {"plugin_version", static_cast<long long>(plugin->GetVersion())},
          {"library", library},
          {"library_version", LibraryVersion(library)}};
}

}  // namespace netconnect::host

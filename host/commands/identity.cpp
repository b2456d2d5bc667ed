/*
 * Answers one record of what the plugin tells about itself through IBasePlugin; only the service
 * interface id comes from the header this host is built with, so the record shows both sides.
 */
#include <netconnect/netconnect.h>

#include "host/commands/commands.h"

namespace netconnect::host {

int RunIdentity(Context& ctx) {
  IBasePlugin* plugin = ctx.Session().Plugin();
  ctx.Out().Record({
      {"class_id", std::string(plugin->GetCLSID())},
      {"name", std::string(plugin->GetPluginName())},
      {"version", static_cast<long long>(plugin->GetVersion())},
      {"type", static_cast<long long>(plugin->GetPluginType())},
      {"allow_release", plugin->IsAllowRelease()},
      {"last_error", static_cast<long long>(plugin->GetLastError())},
      {"service_interface_id", static_cast<long long>(NETCONNECT_SERVICE_INTERFACE_ID)},
  });
  return kExitOk;
}

}  // namespace netconnect::host

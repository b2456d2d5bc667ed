// Linked against the installed library: creates the plugin through its exported entry
// point and prints its identity, then releases it.
#include <netconnect/CNetConnectPlugin.h>
#include <netconnect/netconnect.h>

#include <cstdio>

int main() {
  IBasePlugin* plugin = CreatePlugin();
  if (plugin == nullptr) return 1;
  std::printf("%s %s %d\n", plugin->GetCLSID(), plugin->GetPluginName(), plugin->GetVersion());
  ReleasePlugin();
  return 0;
}

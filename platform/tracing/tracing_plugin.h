#pragma once
// A tracing proxy for a sibling plugin: registered in the container in place of the
// sibling, it reports every call that crosses the interfaces between the plugin and
// that sibling, with its arguments and result, in both directions:
//   plugin -> sibling   the back-end, device-manager, SIM and network-information
//                       operations, and the record sets the sibling hands out;
//   sibling -> plugin   the calls a sibling makes on the sinks and listeners the
//                       plugin registered with it (events), and on the record sets
//                       it passes along with them.
// Every call is forwarded unchanged; an exception is reported and rethrown as it came.
// Works the same for a simulated sibling and for a foreign library.
//
// Contract: the proxy must outlive every interface, record set and sink proxy it
// handed out: destroy it after the plugin that called through it is destroyed and
// after the sibling has stopped reporting events, and before the sibling itself.
// Operations the plugin never calls (the reserved slots) are not forwarded.

#include <netconnect/contracts/host_container.h>

#include <map>
#include <memory>
#include <string>

#include "platform/tracing/tracer.h"
#include "platform/tracing/tracing_siblings.h"

namespace netconnect::platform {

using trace::TraceFn;

class TracingPlugin final : public IBasePlugin {
 public:
  // `name` is what trace lines call the sibling ("wlan"). Interfaces handed out for the
  // ids in `typed` are wrapped; those for other ids are handed out as they are.
  TracingPlugin(std::string name, IBasePlugin* inner, std::map<int, TracedInterface> typed, TraceFn trace);
  ~TracingPlugin() override;
  TracingPlugin(const TracingPlugin&) = delete;
  TracingPlugin& operator=(const TracingPlugin&) = delete;

  void Release() override;
  int GetLastError() override;
  void OnDestroy() override;
  void SetPluginContainer(IPluginContainer* container) override;
  bool Init() override;
  bool QueryInterface(int interfaceId, IBaseInterface** out) override;
  int GetPluginType() override;
  const char* GetCLSID() override;
  int GetVersion() override;
  const char* GetPluginName() override;
  bool IsAllowRelease() override;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace netconnect::platform

/*
 * Forwards each plugin operation to the wrapped sibling through one tracer, which writes the line
 * once the outcome is known. QueryInterface does more: it replaces the interface the sibling
 * returned with a tracing proxy, so that later calls on it are reported too. The proxies are
 * cached in the shared state and live as long as this object.
 */
#include "platform/tracing/tracing_plugin.h"

#include <mutex>
#include <utility>

#include "platform/tracing/trace_format.h"

namespace netconnect::platform {

using namespace trace;

struct TracingPlugin::State {
  State(std::string name, IBasePlugin* innerPlugin, std::map<int, TracedInterface> typedIds, TraceFn fn)
      : inner(innerPlugin), typed(std::move(typedIds)), tracer(std::move(name), std::move(fn)) {}

  // The proxy for an interface the sibling handed out, made once per interface.
  IBaseInterface* Wrap(int interfaceId, IBaseInterface* raw) {
    // Read without the lock, since the map does not change after construction. A null pointer or
    // an id without an entry passes through as it came.
    auto kind = typed.find(interfaceId);
    if (raw == nullptr || kind == typed.end()) return raw;
    std::lock_guard lock(mutex);
    // Indexing creates an empty slot on the first request, and a null first member means no proxy
    // has been made yet. Asking again for the same pair returns the same pointer. The id is part
    // of the key because one address may be handed out under two ids, each needing its own kind of
    // proxy.
    auto& slot = proxies[{interfaceId, raw}];
    if (slot.first == nullptr) slot.first = MakeSiblingProxy(kind->second, raw, tracer, slot.second);
    return slot.first;
  }
  // Runs one of the plugin's own operations, traced as "plugin.<call>".
  template <typename F, typename Format>
  auto Plugin(const std::string& call, F&& f, Format&& format) {
    return tracer.Call("plugin." + call, std::forward<F>(f), std::forward<Format>(format));
  }
  template <typename F>
  void Plugin(const std::string& call, F&& f) {
    tracer.Call("plugin." + call, std::forward<F>(f));
  }

  // Borrowed: nothing here deletes it.
  IBasePlugin* inner;
  std::map<int, TracedInterface> typed;
  // Keep this declared before the proxies: members are destroyed in reverse order, so the proxies
  // made with this tracer go first.
  Tracer tracer;
  std::mutex mutex;
  // (interface id, the sibling's interface) -> (the proxy as handed out, its owner).
  std::map<std::pair<int, IBaseInterface*>, std::pair<IBaseInterface*, std::shared_ptr<void>>> proxies;
};

TracingPlugin::TracingPlugin(std::string name, IBasePlugin* inner, std::map<int, TracedInterface> typed, TraceFn trace)
    : m_state(std::make_unique<State>(std::move(name), inner, std::move(typed), std::move(trace))) {}

// Defined here because unique_ptr needs the complete State to delete it.
TracingPlugin::~TracingPlugin() = default;

void TracingPlugin::Release() {
  // Only forwards: this object and its proxies remain until the destructor runs.
  m_state->Plugin("Release()", [&] { m_state->inner->Release(); });
}
int TracingPlugin::GetLastError() {
  return m_state->Plugin(
      "GetLastError()", [&] { return m_state->inner->GetLastError(); }, Int);
}
void TracingPlugin::OnDestroy() {
  m_state->Plugin("OnDestroy()", [&] { m_state->inner->OnDestroy(); });
}
void TracingPlugin::SetPluginContainer(IPluginContainer* container) {
  // The container is passed on unwrapped, so calls the sibling makes on it are not traced here.
  m_state->Plugin("SetPluginContainer(" + Block(container) + ")",
                  [&] { m_state->inner->SetPluginContainer(container); });
}
bool TracingPlugin::Init() {
  return m_state->Plugin(
      "Init()", [&] { return m_state->inner->Init(); }, Bool);
}

bool TracingPlugin::QueryInterface(int interfaceId, IBaseInterface** out) {
  return m_state->tracer.Call(
      "QueryInterface(" + Int(interfaceId) + ")",
      [&] {
        const bool found = m_state->inner->QueryInterface(interfaceId, out);
        // Done inside the traced call, so the formatter below sees the final pointer: a query that
        // succeeds but yields nothing is reported as " = true, out=null".
        if (out != nullptr) *out = m_state->Wrap(interfaceId, *out);
        return found;
      },
      [&](bool found) { return Bool(found) + (out != nullptr && *out == nullptr ? ", out=null" : std::string()); });
}

int TracingPlugin::GetPluginType() {
  return m_state->Plugin(
      "GetPluginType()", [&] { return m_state->inner->GetPluginType(); }, Int);
}
const char* TracingPlugin::GetCLSID() {
  return m_state->Plugin(
      "GetCLSID()", [&] { return m_state->inner->GetCLSID(); }, Identity);
}
int TracingPlugin::GetVersion() {
  return m_state->Plugin(
      "GetVersion()", [&] { return m_state->inner->GetVersion(); }, Int);
}
const char* TracingPlugin::GetPluginName() {
  return m_state->Plugin(
      "GetPluginName()", [&] { return m_state->inner->GetPluginName(); }, Identity);
}
bool TracingPlugin::IsAllowRelease() {
  return m_state->Plugin(
      "IsAllowRelease()", [&] { return m_state->inner->IsAllowRelease(); }, Bool);
}

}  // namespace netconnect::platform

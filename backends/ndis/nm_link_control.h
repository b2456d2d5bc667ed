#pragma once
// Links NetworkManager manages are brought up and down through it, never behind its
// back: up activates the best connection NetworkManager has for the device, down is the
// device's Disconnect. Links it does not manage (or with no NetworkManager on the system
// bus) are left to rtnetlink.
//
// The bus thread starts with the first question; the first question waits up to three
// seconds for its first look at the bus. A refusal by NetworkManager arrives after the
// request was answered, so it is handed to `tell` (on the bus thread, no lock held) as
// "<link>: NetworkManager refused: <error name>: <message>".

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "backends/dbus/bus_client.h"
#include "backends/ndis/link_state.h"

namespace netconnect::backends {

class NmLinkControl {
 public:
  using Tell = std::function<void(const std::string&)>;
  explicit NmLinkControl(Tell tell) : m_tell(std::move(tell)) {}
  ~NmLinkControl();
  NmLinkControl(const NmLinkControl&) = delete;
  NmLinkControl& operator=(const NmLinkControl&) = delete;

  // Queues `link` up or down through NetworkManager when it manages the link; false
  // (nothing queued) when it does not.
  bool Request(const std::string& link, AdminState state);

 private:
  dbus::BusClient& Client();

  const Tell m_tell;
  std::mutex m_mutex;
  std::unique_ptr<dbus::BusClient> m_client;
};

}  // namespace netconnect::backends

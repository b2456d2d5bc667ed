#pragma once
// Makes a simulated back-end report events, from a thread of its own, until stopped:
// a state event with one record, then a message, over and over. A back-end of another
// make reports only when it chooses to; for it nothing is started.

#include <netconnect/contracts/siblings.h>

#include <atomic>
#include <string>
#include <thread>

namespace netconnect::host::check {

class EventSource {
 public:
  EventSource(const std::string& role, int connectType, INetConnectBase& backend);
  ~EventSource();
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;

  void Stop();

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace netconnect::host::check

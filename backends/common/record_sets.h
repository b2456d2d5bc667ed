#pragma once
// The record sets a real back-end hands out: rows copied in, a cursor over them, and
// Release that frees the set. Getters before MoveFirst read the first row; past the
// end they answer null texts and the "no state" -1.

#include <netconnect/delivery/sink_registry.h>
#include <netconnect/netconnect_interfaces.h>
#include <netconnect/utf16_string.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace netconnect::backends {

struct StatusRow {
  std::string profile, device;
  int state = -1, type = 0, signal = 0;
};

struct DeviceRow {
  std::string device, deviceType, mac;
  int state = -1, type = 0;
};

template <typename Row>
class RowCursor {
 public:
  struct Texts {
    Row row;
    std::vector<netconnect::Utf16String> texts;
  };
  explicit RowCursor(std::vector<Texts> rows) : m_rows(std::move(rows)) {}
  bool MoveFirst() {
    m_pos = 0;
    return !m_rows.empty();
  }
  bool MoveNext() {
    if (m_pos < m_rows.size()) ++m_pos;
    return m_pos < m_rows.size();
  }
  const Texts* Current() const { return m_pos < m_rows.size() ? &m_rows[m_pos] : nullptr; }
  const unsigned short* Text(std::size_t i) const { return Current() ? Current()->texts[i].c_str() : nullptr; }

 private:
  std::vector<Texts> m_rows;
  std::size_t m_pos = 0;
};

class StatusSet final : public INetConnectStatus {
 public:
  explicit StatusSet(const std::vector<StatusRow>& rows) : m_cursor(Convert(rows)) {}
  void Release() override { delete this; }
  int GetLastError() override { return 0; }
  bool MoveFirst() override { return m_cursor.MoveFirst(); }
  bool MoveNext() override { return m_cursor.MoveNext(); }
  const unsigned short* GetProfileName() override { return m_cursor.Text(0); }
  const unsigned short* GetDeviceName() override { return m_cursor.Text(1); }
  int GetConnectState() override { return m_cursor.Current() ? m_cursor.Current()->row.state : -1; }
  int GetConnectType() override { return m_cursor.Current() ? m_cursor.Current()->row.type : 0; }
  int GetSignalStrength() override { return m_cursor.Current() ? m_cursor.Current()->row.signal : 0; }

 private:
  ~StatusSet() = default;
  static std::vector<RowCursor<StatusRow>::Texts> Convert(const std::vector<StatusRow>& rows) {
    std::vector<RowCursor<StatusRow>::Texts> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back({r, {netconnect::FromUtf8(r.profile), netconnect::FromUtf8(r.device)}});
    return out;
  }
  RowCursor<StatusRow> m_cursor;
};

class DeviceSet final : public INetConnectDeviceList {
 public:
  explicit DeviceSet(const std::vector<DeviceRow>& rows) : m_cursor(Convert(rows)) {}
  void Release() override { delete this; }
  int GetLastError() override { return 0; }
  bool MoveFirst() override { return m_cursor.MoveFirst(); }
  bool MoveNext() override { return m_cursor.MoveNext(); }
  const unsigned short* GetDeviceName() override { return m_cursor.Text(0); }
  const unsigned short* GetDeviceType() override { return m_cursor.Text(1); }
  int GetConnectState() override { return m_cursor.Current() ? m_cursor.Current()->row.state : -1; }
  int GetConnectType() override { return m_cursor.Current() ? m_cursor.Current()->row.type : 0; }
  const unsigned short* GetMac() override { return m_cursor.Text(2); }

 private:
  ~DeviceSet() = default;
  static std::vector<RowCursor<DeviceRow>::Texts> Convert(const std::vector<DeviceRow>& rows) {
    std::vector<RowCursor<DeviceRow>::Texts> out;
    out.reserve(rows.size());
    for (const auto& r : rows) {
      out.push_back(
          {r, {netconnect::FromUtf8(r.device), netconnect::FromUtf8(r.deviceType), netconnect::FromUtf8(r.mac)}});
    }
    return out;
  }
  RowCursor<DeviceRow> m_cursor;
};

using Sinks = netconnect::platform::SinkRegistry<INetConnectEvent>;

// Tells every sink a state through a one-record set of its own, which the sink may read
// only during its call. A sink that throws is its own fault and stops nobody else's call.
inline void ReportState(Sinks& sinks, const StatusRow& row) {
  sinks.Deliver([&](INetConnectEvent* sink) {
    StatusSet* set = new StatusSet({row});
    try {
      sink->OnConnectState(set);
    } catch (...) {
      // The sink's own fault, and no exception may unwind into the caller's thread.
    }
    set->Release();
  });
}

inline void ReportMessage(Sinks& sinks, const std::string& text) {
  const netconnect::Utf16String message = netconnect::FromUtf8(text);
  sinks.Deliver([&](INetConnectEvent* sink) {
    try {
      sink->OnConnectMessage(message.c_str());
    } catch (...) {
      // The sink's own fault, and no exception may unwind into the caller's thread.
    }
  });
}

}  // namespace netconnect::backends

#pragma once
// The records a scenario may hold many of: status records, device records and timeline
// events. Each comes as a value (…Record, TimelineEvent: what a scenario is built from)
// and as a view (…View: what reading a loaded scenario hands back, its texts pointing
// into the list that holds it). Lists keep them packed (packed_list.h); a codec here
// writes each record's fields that differ from their defaults, after a byte saying which.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/siblings/packed_bytes.h"
#include "platform/siblings/packed_list.h"

namespace netconnect::sim {

struct StatusRecord {
  std::string profile;  // UTF-8; converted to UTF-16 when handed out
  std::string device;
  int state = 0;
  int type = 0;
  int signal = 0;
  bool nullProfile = false;  // hand out a null profile pointer
  bool nullDevice = false;
  bool operator==(const StatusRecord&) const = default;
};

struct StatusView {
  std::string_view profile;
  std::string_view device;
  int state = 0;
  int type = 0;
  int signal = 0;
  bool nullProfile = false;
  bool nullDevice = false;
  StatusRecord Record() const {
    return {std::string(profile), std::string(device), state, type, signal, nullProfile, nullDevice};
  }
};

struct DeviceRecord {
  std::string device;
  std::string deviceType;
  std::string mac;
  int state = 0;
  int type = 0;
  bool nullMac = false;
  bool operator==(const DeviceRecord&) const = default;
};

struct DeviceView {
  std::string_view device;
  std::string_view deviceType;
  std::string_view mac;
  int state = 0;
  int type = 0;
  bool nullMac = false;
  DeviceRecord Record() const {
    return {std::string(device), std::string(deviceType), std::string(mac), state, type, nullMac};
  }
};

struct StatusCodec {
  using Record = StatusRecord;
  using View = StatusView;
  enum Has : unsigned char {
    kProfile = 1,
    kDevice = 2,
    kState = 4,
    kType = 8,
    kSignal = 16,
    kNullProfile = 32,
    kNullDevice = 64
  };

  static void Encode(const StatusRecord& r, packed::Writer& out) {
    out.Byte(static_cast<unsigned char>((r.profile.empty() ? 0 : kProfile) | (r.device.empty() ? 0 : kDevice) |
                                        (r.state == 0 ? 0 : kState) | (r.type == 0 ? 0 : kType) |
                                        (r.signal == 0 ? 0 : kSignal) | (r.nullProfile ? kNullProfile : 0) |
                                        (r.nullDevice ? kNullDevice : 0)));
    if (!r.profile.empty()) out.Text(r.profile);
    if (!r.device.empty()) out.Text(r.device);
    if (r.state != 0) out.Int(r.state);
    if (r.type != 0) out.Int(r.type);
    if (r.signal != 0) out.Int(r.signal);
  }
  static StatusView Decode(packed::Reader& in) {
    const unsigned has = in.Byte();
    StatusView v;
    if ((has & kProfile) != 0) v.profile = in.Text();
    if ((has & kDevice) != 0) v.device = in.Text();
    if ((has & kState) != 0) v.state = in.Int();
    if ((has & kType) != 0) v.type = in.Int();
    if ((has & kSignal) != 0) v.signal = in.Int();
    v.nullProfile = (has & kNullProfile) != 0;
    v.nullDevice = (has & kNullDevice) != 0;
    return v;
  }
};

struct DeviceCodec {
  using Record = DeviceRecord;
  using View = DeviceView;
  enum Has : unsigned char { kDevice = 1, kDeviceType = 2, kMac = 4, kState = 8, kType = 16, kNullMac = 32 };

  static void Encode(const DeviceRecord& r, packed::Writer& out) {
    out.Byte(static_cast<unsigned char>((r.device.empty() ? 0 : kDevice) | (r.deviceType.empty() ? 0 : kDeviceType) |
                                        (r.mac.empty() ? 0 : kMac) | (r.state == 0 ? 0 : kState) |
                                        (r.type == 0 ? 0 : kType) | (r.nullMac ? kNullMac : 0)));
    if (!r.device.empty()) out.Text(r.device);
    if (!r.deviceType.empty()) out.Text(r.deviceType);
    if (!r.mac.empty()) out.Text(r.mac);
    if (r.state != 0) out.Int(r.state);
    if (r.type != 0) out.Int(r.type);
  }
  static DeviceView Decode(packed::Reader& in) {
    const unsigned has = in.Byte();
    DeviceView v;
    if ((has & kDevice) != 0) v.device = in.Text();
    if ((has & kDeviceType) != 0) v.deviceType = in.Text();
    if ((has & kMac) != 0) v.mac = in.Text();
    if ((has & kState) != 0) v.state = in.Int();
    if ((has & kType) != 0) v.type = in.Int();
    v.nullMac = (has & kNullMac) != 0;
    return v;
  }
};

using StatusRecords = PackedList<StatusCodec>;
using StatusSpan = PackedSpan<StatusCodec>;
using DeviceRecords = PackedList<DeviceCodec>;
using DeviceSpan = PackedSpan<DeviceCodec>;

struct TimelineEventView;

struct TimelineEvent {
  enum class Kind : std::uint8_t { State, Message };
  int delayMs = 0;      // after the previous event of the same back-end
  std::string backend;  // "dialup", "wlan" or "ndis"
  Kind kind = Kind::State;
  StatusRecords records;  // State: the record set reported
  std::string message;    // Message: the text reported
  bool nullMessage = false;
  // Offset from the timeline's start instead. A timeline whose events carry it is played
  // in its own order across back-ends (a recording's arrival order); delayMs is unused then.
  std::optional<int> atMs;
  bool operator==(const TimelineEvent&) const = default;
  TimelineEventView View() const;
};

struct TimelineEventView {
  int delayMs = 0;
  std::string_view backend;
  TimelineEvent::Kind kind = TimelineEvent::Kind::State;
  StatusSpan records;
  std::string_view message;
  bool nullMessage = false;
  std::optional<int> atMs;
  TimelineEvent Record() const {
    TimelineEvent e{delayMs, std::string(backend), kind, {}, std::string(message), nullMessage, atMs};
    for (const StatusView& r : records) e.records.push_back(r.Record());
    return e;
  }
};

inline TimelineEventView TimelineEvent::View() const {
  return {delayMs, backend, kind, records.Span(), message, nullMessage, atMs};
}

struct TimelineCodec {
  using Record = TimelineEvent;
  using View = TimelineEventView;
  enum Has : unsigned char { kMessageKind = 1, kDelay = 2, kRecords = 4, kMessage = 8, kNullMessage = 16, kAt = 32 };

  static void Encode(const TimelineEvent& e, packed::Writer& out) {
    out.Byte(static_cast<unsigned char>((e.kind == TimelineEvent::Kind::Message ? kMessageKind : 0) |
                                        (e.delayMs == 0 ? 0 : kDelay) | (e.records.empty() ? 0 : kRecords) |
                                        (e.message.empty() ? 0 : kMessage) | (e.nullMessage ? kNullMessage : 0) |
                                        (e.atMs ? kAt : 0)));
    if (e.delayMs != 0) out.Int(e.delayMs);
    if (e.atMs) out.Int(*e.atMs);
    out.Text(e.backend);
    if (!e.records.empty()) {
      const StatusSpan records = e.records.Span();
      out.Unsigned(records.size());
      out.Unsigned(records.Bytes());
      out.Raw(records.Data(), records.Bytes());
    }
    if (!e.message.empty()) out.Text(e.message);
  }
  static TimelineEventView Decode(packed::Reader& in) {
    const unsigned has = in.Byte();
    TimelineEventView v;
    v.kind = (has & kMessageKind) != 0 ? TimelineEvent::Kind::Message : TimelineEvent::Kind::State;
    if ((has & kDelay) != 0) v.delayMs = in.Int();
    if ((has & kAt) != 0) v.atMs = in.Int();
    v.backend = in.Text();
    if ((has & kRecords) != 0) {
      const auto count = static_cast<std::size_t>(in.Unsigned());
      const auto bytes = static_cast<std::size_t>(in.Unsigned());
      v.records = StatusSpan(in.Skip(bytes), bytes, count);
    }
    if ((has & kMessage) != 0) v.message = in.Text();
    v.nullMessage = (has & kNullMessage) != 0;
    return v;
  }
};

// A scenario's events in the order the file gives them.
using Timeline = PackedList<TimelineCodec>;

}  // namespace netconnect::sim

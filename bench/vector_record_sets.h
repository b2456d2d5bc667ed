#pragma once
// Back-end status sets made of plain vectors, standing in for a back-end's own sets:
// every getter is one indexed read, so a benchmark measures the library around them
// rather than a simulator. The benchmark owns them; Release does nothing.

#include <netconnect/netconnect.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace netconnect::bench {

struct StatusRow {
  int state;
  int type;
  int signal;
  netconnect::Utf16String deviceName;
  netconnect::Utf16String profileName;
};

// `count` status rows of one back-end with texts of typical length (about 20-30 units).
inline std::vector<StatusRow> MakeStatusRows(std::size_t count, int backend) {
  std::vector<StatusRow> rows;
  rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    rows.push_back({2, backend, static_cast<int>(i % 101), netconnect::FromUtf8("Mobile Broadband Modem " + n),
                    netconnect::FromUtf8("Operator profile " + n)});
  }
  return rows;
}

class VectorStatusSet final : public INetConnectStatus {
 public:
  explicit VectorStatusSet(std::vector<StatusRow> rows) : m_rows(std::move(rows)) {}
  void Release() override {}
  int GetLastError() override { return 0; }
  bool MoveFirst() override {
    m_pos = 0;
    return !m_rows.empty();
  }
  bool MoveNext() override {
    if (m_pos < m_rows.size()) ++m_pos;
    return m_pos < m_rows.size();
  }
  const unsigned short* GetProfileName() override { return m_rows[m_pos].profileName.c_str(); }
  const unsigned short* GetDeviceName() override { return m_rows[m_pos].deviceName.c_str(); }
  int GetConnectState() override { return m_rows[m_pos].state; }
  int GetConnectType() override { return m_rows[m_pos].type; }
  int GetSignalStrength() override { return m_rows[m_pos].signal; }

  // The current row itself, for baselines that copy without the interface.
  const StatusRow& Row() const { return m_rows[m_pos]; }

 private:
  std::vector<StatusRow> m_rows;
  std::size_t m_pos = 0;
};

}  // namespace netconnect::bench

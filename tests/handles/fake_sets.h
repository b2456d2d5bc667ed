#pragma once
// Record sets owned by the test: each counts what the handle table asks of it, and
// its Release only counts (the test owns the object), so "released exactly once"
// and "never asked" are plain numbers.
#include <netconnect/netconnect.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace netconnect::test {

struct SetCalls {
  int moveFirst = 0;
  int moveNext = 0;
  int getters = 0;
  int release = 0;
  int Total() const { return moveFirst + moveNext + getters + release; }
};

// Named records and a position; the record's name is its text, its number is index + 1.
class FakeRows {
 public:
  explicit FakeRows(const std::vector<std::string>& names) {
    for (const auto& n : names) m_names.push_back(netconnect::FromUtf8(n));
  }
  SetCalls calls;
  bool throwOnMoveFirst = false;
  bool throwOnRelease = false;

 protected:
  void Release() {
    ++calls.release;
    if (throwOnRelease) throw std::runtime_error("Release");
  }
  bool MoveFirst() {
    ++calls.moveFirst;
    if (throwOnMoveFirst) throw std::runtime_error("MoveFirst");
    m_pos = 0;
    return !m_names.empty();
  }
  bool MoveNext() {
    ++calls.moveNext;
    if (m_pos < m_names.size()) ++m_pos;
    return m_pos < m_names.size();
  }
  const unsigned short* Name() {
    ++calls.getters;
    return m_pos < m_names.size() ? m_names[m_pos].c_str() : nullptr;
  }
  int Number() {
    ++calls.getters;
    return static_cast<int>(m_pos) + 1;
  }

 private:
  std::vector<netconnect::Utf16String> m_names;
  std::size_t m_pos = 0;
};

class FakeStatusSet final : public INetConnectStatus, public FakeRows {
 public:
  using FakeRows::FakeRows;
  void Release() override { FakeRows::Release(); }
  int GetLastError() override { return 0; }
  bool MoveFirst() override { return FakeRows::MoveFirst(); }
  bool MoveNext() override { return FakeRows::MoveNext(); }
  const unsigned short* GetProfileName() override { return Name(); }
  const unsigned short* GetDeviceName() override { return Name(); }
  int GetConnectState() override { return Number(); }
  int GetConnectType() override { return Number(); }
  int GetSignalStrength() override { return Number(); }
};

class FakeDeviceSet final : public INetConnectDeviceList, public FakeRows {
 public:
  using FakeRows::FakeRows;
  void Release() override { FakeRows::Release(); }
  int GetLastError() override { return 0; }
  bool MoveFirst() override { return FakeRows::MoveFirst(); }
  bool MoveNext() override { return FakeRows::MoveNext(); }
  const unsigned short* GetDeviceName() override { return Name(); }
  const unsigned short* GetDeviceType() override { return Name(); }
  int GetConnectState() override { return Number(); }
  int GetConnectType() override { return Number(); }
  const unsigned short* GetMac() override { return Name(); }
};

}  // namespace netconnect::test

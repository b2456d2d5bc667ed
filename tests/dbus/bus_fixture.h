#pragma once
// One private bus and one NetworkManager mock per test program (the mock takes about a
// second to start), with DBUS_SYSTEM_BUS_ADDRESS pointing at that bus, so every
// client the tests start finds it as the system bus.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "tests/dbus/private_bus.h"

namespace netconnect::test {

inline constexpr const char* kNmService = "org.freedesktop.NetworkManager";
inline constexpr const char* kNmPath = "/org/freedesktop/NetworkManager";
inline constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";

class MockBusFixture : public ::testing::Test {
 public:
  // The template the mock serves; a test program may choose its own before any test runs.
  static std::string& Template() {
    static std::string templ = "networkmanager";
    return templ;
  }
  static void SetUpTestSuite() {
    s_bus = std::make_unique<PrivateBus>();
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", s_bus->Address().c_str(), 1);
    s_client = std::make_unique<TestClient>(s_bus->Address());
    RestartMock();
  }
  static void TearDownTestSuite() {
    s_client.reset();
    s_mock.reset();
    s_bus.reset();
  }
  // A fresh mock: everything a test added before is gone; `parameters` go to the template.
  static bool RestartMock(const std::string& parameters = {}) {
    StopMock();
    // A mock that ended before it took its name (a loaded machine refusing it something) is started again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      s_mock = std::make_unique<Child>(StartMock(*s_bus, Template(), parameters));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (s_mock->Running() && std::chrono::steady_clock::now() < deadline) {
        if (s_client->HasOwner(kNmService)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (s_mock->Running()) return false;
    }
    return false;
  }
  static bool StopMock() {
    s_mock.reset();
    return s_client->WaitForOwner(kNmService, false);
  }
  void SetUp() override {
    ASSERT_TRUE(s_bus->Running()) << "dbus-daemon did not start";
    ASSERT_TRUE(s_client->HasOwner(kNmService)) << "the mock is not on the bus";
  }

  // Calls one of the mock's methods on the manager object; empty on success.
  template <typename... Args>
  static std::string Mock(const char* member, const char* signature, Args... args) {
    return s_client->Call(kNmService, kNmPath, kMockInterface, member, signature, args...);
  }
  static TestClient& Client() { return *s_client; }
  // A new test client, after the bus was restarted under the old one.
  static void ReconnectClient() { s_client = std::make_unique<TestClient>(s_bus->Address()); }
  static PrivateBus& Bus() { return *s_bus; }

 private:
  static inline std::unique_ptr<PrivateBus> s_bus;
  static inline std::unique_ptr<Child> s_mock;
  static inline std::unique_ptr<TestClient> s_client;
};

}  // namespace netconnect::test

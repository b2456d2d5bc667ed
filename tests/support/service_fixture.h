/*
 * Gives a test a new service on a simulated platform. The test calls Start first, with a scenario
 * if it needs one, and then uses the service and platform.
 */
#pragma once
// A service over the simulated siblings, with the container installed.
#include <gtest/gtest.h>

#include <memory>

#include "service/CNetConnectServiceImpl.h"
#include "tests/support/sim_platform.h"

namespace netconnect::test {

class ServiceTest : public ::testing::Test {
 protected:
  void Start(netconnect::sim::Scenario scenario = {}) {
    platform = std::make_unique<SimPlatform>(std::move(scenario));
    platform->Install();
    service = std::make_unique<CNetConnectServiceImpl>();
    SimPlatform::ClearCalls();
  }
  void TearDown() override {
    // The service goes first, while the container and siblings still exist.
    service.reset();
    platform.reset();
  }
  std::unique_ptr<SimPlatform> platform;
  std::unique_ptr<CNetConnectServiceImpl> service;
  char block[8] = "param";
};

}  // namespace netconnect::test

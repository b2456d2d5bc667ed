// Nobody on the machine can stall or bloat serve before its checks: a head has a deadline
// however slowly it comes, an idle connection is closed, a head or body too large is cut
// off as it arrives, and connections that never finish cannot shut out the token holder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/serve/raw_http.h"
#include "tests/serve/serve_fixture.h"

namespace {

using netconnect::test::ConnectCalls;
using netconnect::test::RawConnection;
using netconnect::test::ServeUnderTest;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::string StatusRequest(ServeUnderTest& serve) {
  return "GET /api/status HTTP/1.1\r\nHost: " + serve.Authority() + "\r\nAuthorization: Bearer " +
         serve.Server().Token() + "\r\nConnection: close\r\n\r\n";
}

// A head that a slow sender then lengthens a byte at a time.
std::string SlowHeadStart(ServeUnderTest& serve) {
  return "GET /api/status HTTP/1.1\r\nHost: " + serve.Authority() + "\r\nX-Slow: ";
}

// Sends a byte at a time until the server closes; false when it never did within `bound`.
bool ClosedWhileDripping(RawConnection& connection, Clock::duration bound) {
  const auto end = Clock::now() + bound;
  while (Clock::now() < end) {
    if (!connection.Send("x") || connection.ClosedByServer()) return true;
    std::this_thread::sleep_for(milliseconds(100));
  }
  return false;
}

TEST(ServeLimits, AHeadSentSlowlyIsCutAtItsDeadline) {
  netconnect::host::serve::ServeOptions options;
  options.http.headDeadline = milliseconds(1000);
  ServeUnderTest serve(options);
  RawConnection slow(serve.Port());
  ASSERT_TRUE(slow.Connected());
  ASSERT_TRUE(slow.Send(SlowHeadStart(serve)));
  // Every byte comes well within any read timeout; only a deadline on the whole head ends it.
  EXPECT_TRUE(ClosedWhileDripping(slow, seconds(8))) << "a head still open after 8 s of one byte per 100 ms";
}

TEST(ServeLimits, AKeptAliveConnectionWithNothingMoreIsClosed) {
  netconnect::host::serve::ServeOptions options;
  options.http.idleTimeout = milliseconds(500);
  ServeUnderTest serve(options);
  RawConnection client(serve.Port());
  ASSERT_TRUE(client.Connected());
  std::string request = StatusRequest(serve);
  request.replace(request.find("Connection: close"), 17, "Connection: keep-alive");
  ASSERT_TRUE(client.Send(request));
  EXPECT_TRUE(client.ReadToClose(Clock::now() + seconds(8))) << "the idle connection was kept";
  EXPECT_EQ(client.Status(), 200) << client.Received();
}

// Sends `pieces` of `piece` until the server stops taking them; how many bytes it took.
std::size_t SendUntilRefused(RawConnection& connection, const std::string& piece, std::size_t pieces) {
  std::size_t sent = 0;
  for (std::size_t i = 0; i < pieces && connection.Send(piece); ++i) sent += piece.size();
  connection.ReadToClose(Clock::now() + seconds(5));
  return sent;
}

// 64 MiB offered; a server that reads it all before answering has buffered it all.
constexpr std::size_t kPieces = std::size_t{64} * 1024;
// Far more than the limits plus what the sockets' buffers hold between the two ends.
constexpr std::size_t kCutOffBefore = 24u << 20;

TEST(ServeLimits, AnEndlessHeadIsCutOffAsItArrives) {
  ServeUnderTest serve;
  RawConnection bloat(serve.Port());
  ASSERT_TRUE(bloat.Connected());
  // A wrong Host: refused only after the head is read, if ever it is.
  ASSERT_TRUE(bloat.Send("GET /api/status HTTP/1.1\r\nHost: rebound.example\r\n"));
  const std::size_t sent = SendUntilRefused(bloat, "X-Fill: " + std::string(1014, 'f') + "\r\n", kPieces);
  EXPECT_LT(sent, kCutOffBefore) << "the server took " << sent << " bytes of one head";
  // The refusal, when it reached the client before the close.
  EXPECT_TRUE(bloat.Status() == 0 || bloat.Status() == 431) << bloat.Received().substr(0, 200);
}

TEST(ServeLimits, AnEndlessChunkedBodyIsCutOffAsItArrives) {
  ServeUnderTest serve;
  netconnect::test::SimPlatform::ClearCalls();
  RawConnection bloat(serve.Port());
  ASSERT_TRUE(bloat.Connected());
  ASSERT_TRUE(bloat.Send("POST /api/connect HTTP/1.1\r\nHost: " + serve.Authority() + "\r\nAuthorization: Bearer " +
                         serve.Server().Token() + "\r\nOrigin: http://" + serve.Authority() +
                         "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
  const std::size_t sent = SendUntilRefused(bloat, "3fa\r\n" + std::string(0x3fa, ' ') + "\r\n", kPieces);
  EXPECT_LT(sent, kCutOffBefore) << "the server took " << sent << " bytes of one body";
  // The refusal, when it reached the client before the close.
  EXPECT_TRUE(bloat.Status() == 0 || bloat.Status() == 413) << bloat.Received().substr(0, 200);
  EXPECT_EQ(ConnectCalls(), 0u);
}

// Room for every socket both ends of the test hold.
void RaiseDescriptorLimit(rlim_t wanted) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < wanted) {
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

TEST(ServeLimits, SilentAndSlowConnectionsDoNotShutOutTheTokenHolder) {
  constexpr std::size_t kSilent = 400;
  constexpr std::size_t kSlow = 32;
  RaiseDescriptorLimit(2048);
  ServeUnderTest serve;
  std::vector<std::unique_ptr<RawConnection>> silent;
  for (std::size_t i = 0; i < kSilent; ++i) silent.push_back(std::make_unique<RawConnection>(serve.Port()));
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (std::size_t i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawConnection>(serve.Port()));
    slow.back()->Send(SlowHeadStart(serve));
  }
  std::atomic<bool> done{false};
  std::thread drip([&] {
    for (int round = 0; round < 300 && !done; ++round) {
      for (auto& connection : slow) connection->Send("x");
      std::this_thread::sleep_for(milliseconds(100));
    }
  });
  // The token holder asks after the others have taken every place there is.
  const auto start = Clock::now();
  RawConnection client(serve.Port());
  ASSERT_TRUE(client.Connected());
  netconnect::test::Exchange(client, StatusRequest(serve));
  const auto waited = Clock::now() - start;
  done = true;
  drip.join();
  EXPECT_EQ(client.Status(), 200) << client.Received();
  EXPECT_LT(waited, seconds(5)) << "answered after " << std::chrono::duration_cast<milliseconds>(waited).count()
                                << " ms";
}

// A place is freed from the connection idle the longest, never from one at work.
TEST(ServeLimits, TheOldestIdleConnectionMakesRoomAndAStreamKeepsItsPlace) {
  netconnect::host::serve::ServeOptions options;
  options.http.connections = 3;
  // Room is made by age alone here, never by a head's deadline, however slow the machine.
  options.http.headDeadline = seconds(60);
  ServeUnderTest serve(options);
  RawConnection stream(serve.Port());
  ASSERT_TRUE(stream.Send("GET /api/events HTTP/1.1\r\nHost: " + serve.Authority() + "\r\nAuthorization: Bearer " +
                          serve.Server().Token() + "\r\n\r\n"));
  // The stream is at work once its first event has come.
  const auto until = Clock::now() + seconds(10);
  while (stream.Received().find("id: 1\n") == std::string::npos && Clock::now() < until) stream.ClosedByServer();
  ASSERT_NE(stream.Received().find("id: 1\n"), std::string::npos) << stream.Received();
  RawConnection older(serve.Port());
  RawConnection newer(serve.Port());
  ASSERT_TRUE(older.Connected() && newer.Connected());
  RawConnection client(serve.Port());
  netconnect::test::Exchange(client, StatusRequest(serve));
  EXPECT_EQ(client.Status(), 200) << client.Received();
  EXPECT_TRUE(older.ReadToClose(Clock::now() + seconds(5))) << "the oldest idle connection kept its place";
  EXPECT_FALSE(newer.ClosedByServer()) << "a newer idle connection was closed for room";
  EXPECT_FALSE(stream.ClosedByServer()) << "the stream was closed for room";
}

}  // namespace

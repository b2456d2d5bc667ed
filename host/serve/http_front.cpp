/*
 * Runs the accept loop on one network thread and gives each connection a reference to the same
 * limits, headers, handler, pool and workers. Listen binds the socket, then Start arms the first
 * accept and spawns the thread that runs m_io; from then on the acceptor and the retry timer are
 * used on that thread. Stop therefore posts its closing work there, waits for the workers and only
 * then ends the loop.
 */
#include "host/serve/http_front.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <stdexcept>
#include <thread>

#include "host/serve/connection_pool.h"
#include "host/serve/http_connection.h"

namespace netconnect::host::serve {

namespace net = boost::asio;
using net::ip::tcp;

namespace {

// When accept fails (no descriptor left), it is tried again after this.
constexpr auto kAcceptRetry = std::chrono::milliseconds(50);

}  // namespace

class HttpFront::Impl {
 public:
  Impl(HttpHandler& handler, HttpLimits limits, HttpFields commonHeaders, std::size_t workers)
      : m_pool(limits.connections),
        m_workers(workers),
        m_context{limits, std::move(commonHeaders), handler, m_pool, m_workers} {}

  ~Impl() { Stop(); }

  int Listen(const std::string& address, int port) {
    // The first step to fail sets error and the later ones are skipped, so its message is the one
    // thrown.
    boost::system::error_code error;
    const auto ip = net::ip::make_address(address, error);
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    if (!error) m_acceptor.open(endpoint.protocol(), error);
    if (!error) m_acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) m_acceptor.bind(endpoint, error);
    if (!error) m_acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) throw std::runtime_error(error.message());
    // With port 0 the system picks the port, so the bound one is read back from the socket.
    return m_acceptor.local_endpoint().port();
  }

  void Start() {
    Accept();
    m_thread = std::thread([this] { m_io.run(); });
  }

  void Stop() {
    // No joinable thread means not started or already stopped.
    if (!m_thread.joinable()) return;
    net::post(m_io, [this] {
      boost::system::error_code ignored;
      m_acceptor.close(ignored);
      m_retry.cancel();
      m_pool.EvictAll();
    });
    // Workers still answering find their connection closed; streams see their writes fail.
    m_workers.join();
    m_work.reset();
    // stop() makes run() return even with handlers still pending, so the join below does not wait
    // for them.
    m_io.stop();
    m_thread.join();
  }

 private:
  // One accept is outstanding at a time; each completion arms the next, directly or through the
  // retry timer.
  void Accept() {
    m_acceptor.async_accept(m_io, [this](const boost::system::error_code& error, tcp::socket socket) {
      // Closing the acceptor completes the pending accept with an error, which must not start the
      // retry timer.
      if (!m_acceptor.is_open()) return;
      if (error) {
        m_retry.expires_after(kAcceptRetry);
        m_retry.async_wait([this](const boost::system::error_code& cancelled) {
          if (!cancelled) Accept();
        });
        return;
      }
      boost::system::error_code ignored;
      // Events are small writes that must go out at once, not wait for the previous one's ACK.
      socket.set_option(tcp::no_delay(true), ignored);
      auto connection = std::make_shared<HttpConnection>(std::move(socket), m_context);
      // Refused when every place is at work: the socket closes with the connection.
      if (m_pool.Join(connection)) connection->Start();
      Accept();
    });
  }

  net::io_context m_io{1};
  net::executor_work_guard<net::io_context::executor_type> m_work = net::make_work_guard(m_io);
  tcp::acceptor m_acceptor{m_io};
  net::steady_timer m_retry{m_io};
  ConnectionPool m_pool;
  net::thread_pool m_workers;
  // Refers to m_pool and m_workers, so it is declared after both.
  const HttpContext m_context;
  std::thread m_thread;
};

HttpFront::HttpFront(HttpHandler& handler, HttpLimits limits, HttpFields commonHeaders, std::size_t workers)
    : m_impl(std::make_unique<Impl>(handler, limits, std::move(commonHeaders), workers)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
HttpFront::~HttpFront() = default;
int HttpFront::Listen(const std::string& address, int port) { return m_impl->Listen(address, port); }
void HttpFront::Start() { m_impl->Start(); }
void HttpFront::Stop() { m_impl->Stop(); }

}  // namespace netconnect::host::serve

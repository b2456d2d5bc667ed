#pragma once
// One client's connection: reads each request head against its deadline and size limit,
// asks the handler whether to go on before reading any body, hands the request to a
// worker and writes the answer back, or a stream for as long as it runs. Everything but
// the workers' part runs on the network thread.

#include <array>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <optional>
#include <string>

#include "host/serve/connection_pool.h"
#include "host/serve/http_limits.h"
#include "host/serve/http_message.h"

namespace netconnect::host::serve {

// What every connection of one server shares.
struct HttpContext {
  HttpLimits limits;
  HttpFields commonHeaders;  // on every answer
  HttpHandler& handler;
  ConnectionPool& pool;
  boost::asio::thread_pool& workers;
};

class HttpConnection final : public ConnectionPool::Member, public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(boost::asio::ip::tcp::socket socket, const HttpContext& context);

  // Waits for the first request; the pool must have taken the connection in.
  void Start();
  void Evict() override { Close(); }

 private:
  void AwaitRequest();
  void ReadHead();
  void OnHead(const boost::beast::error_code& error);
  // Answers "Expect: 100-continue" before the body is read; any other expectation is a 417.
  void Continue(HttpRequest request);
  void ReadBody(HttpRequest request);
  void Dispatch(HttpRequest request);
  // What follows a response: the next request on this connection, or the close.
  enum class AfterWrite { NextRequest, Close };
  void Write(const HttpResponse& response, AfterWrite after);
  void Refuse(int status, const std::string& reason);
  // Sends no more and reads what is still coming for a moment, so the client reads the
  // refusal before the close.
  void Linger();
  void Drain();
  void RunStream(const HttpResponse& response);
  bool WriteFromWorker(std::string bytes);
  void Close();

  const HttpContext& m_context;
  const boost::asio::any_io_executor m_executor;
  boost::beast::tcp_stream m_stream;
  boost::beast::flat_buffer m_buffer;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
  std::array<char, 4096> m_drain{};
  std::size_t m_drained = 0;
  bool m_fresh = true;  // no request read yet: the head's deadline counts from the accept
  bool m_keepAlive = false;
  bool m_closed = false;
};

}  // namespace netconnect::host::serve

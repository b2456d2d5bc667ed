/*
 * Carries one client connection through its requests as a chain of asynchronous steps.
 * AwaitRequest and ReadHead lead to OnHead, which checks the head before a body is read; Dispatch
 * then hands the request to a worker. A plain answer returns to the connection's executor for
 * Write, which either awaits the next request or lingers and closes. A streamed answer stays on
 * its worker, which posts each write to the executor and waits for it. Every pending step holds a
 * shared pointer to the connection, and steps that finish after Close see m_closed and stop.
 */
#include "host/serve/http_connection.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/write.hpp>
#include <cstdio>
#include <exception>
#include <future>

#include "host/serve/http_text.h"
#include "host/serve/request_target.h"
#include "host/serve/strict_head.h"

namespace netconnect::host::serve {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

namespace {

// Room for a whole head and some of the body behind it; the parser refuses a longer head first.
constexpr std::size_t kBufferSlack = 8192;
// What a kept-alive connection's first read for its next request may take.
constexpr std::size_t kFirstRead = 4096;
// After a refusal: how long, and how much, is read and dropped before the close.
constexpr auto kLingerTime = std::chrono::milliseconds(500);
// 1 << 20 is 1,048,576 bytes; the connection closes once more than that has been dropped.
constexpr std::size_t kLingerBytes = 1 << 20;

// Copies nothing, so the view is good only as long as the text behind it.
std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

// Frames a piece for chunked transfer: its size in hex, then the bytes. "hello" becomes
// "5\r\nhello\r\n", and a piece of 26 bytes starts with "1a". An empty piece would give
// "0\r\n\r\n", which ends the whole body, so callers must not pass one for ordinary data.
std::string Chunk(std::string_view piece) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
  std::string chunk(size);
  chunk.append(piece);
  chunk += "\r\n";
  return chunk;
}

// Where reading a head or body ended with `error`: the status to refuse with, or 0 to close without one.
int RefusalFor(const beast::error_code& error) {
  if (error == http::error::header_limit) return 431;
  if (error == http::error::body_limit) return 413;
  if (error == http::error::end_of_stream || error == http::error::partial_message) return 0;
  // The remaining errors of the HTTP parser share one category and mean malformed input. Errors
  // from elsewhere, such as a timeout or a reset, leave no one to answer.
  return error.category() == beast::error_code(http::error::bad_method).category() ? 400 : 0;
}

}  // namespace

HttpConnection::HttpConnection(net::ip::tcp::socket socket, const HttpContext& context)
    : m_context(context),
      m_executor(socket.get_executor()),
      m_stream(std::move(socket)),
      m_buffer(context.limits.headBytes + kBufferSlack) {}

// The connection must already be owned by a shared_ptr, because the first read calls
// shared_from_this.
void HttpConnection::Start() { AwaitRequest(); }

void HttpConnection::AwaitRequest() {
  // A parser reads a single message, so each request gets a new one, and its limits have to be set
  // again.
  m_parser.emplace();
  m_parser->header_limit(static_cast<std::uint32_t>(m_context.limits.headBytes));
  m_parser->body_limit(m_context.limits.bodyBytes);
  // A new connection is on the head deadline at once. Bytes left in the buffer mean that the
  // client has already sent some of its next request, so waiting for a first byte could stall on
  // data that is already here.
  if (m_fresh || m_buffer.size() > 0) {
    m_fresh = false;
    m_stream.expires_after(m_context.limits.headDeadline);
    ReadHead();
    return;
  }
  // Kept alive: idle until the next request's first byte, then the head has its deadline.
  m_stream.expires_after(m_context.limits.idleTimeout);
  // The buffer is empty on this path and may grow to headBytes + 8192, so 4096 bytes fit.
  m_stream.async_read_some(m_buffer.prepare(kFirstRead),
                           [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                             // Close cancels the pending read, but its handler still runs; it must
                             // not touch the stream again.
                             if (self->m_closed) return;
                             if (error) {
                               self->Close();
                               return;
                             }
                             self->m_buffer.commit(bytes);
                             self->m_stream.expires_after(self->m_context.limits.headDeadline);
                             self->ReadHead();
                           });
}

void HttpConnection::ReadHead() {
  // Body bytes that arrive along with the head stay in m_buffer, where the body read or the next
  // request finds them.
  http::async_read_header(m_stream, m_buffer, *m_parser,
                          [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnHead(error); });
}

void HttpConnection::OnHead(const beast::error_code& error) {
  if (m_closed) return;
  if (error) {
    // 413 is possible before any body is read, since a Content-Length above the limit already
    // shows in the head.
    const int status = RefusalFor(error);
    if (status == 0) {
      Close();
    } else {
      Refuse(status, status == 431   ? "the request head is too large"
                     : status == 413 ? "the request body is too large"
                                     : "the request is not well-formed HTTP");
    }
    return;
  }
  const auto& head = m_parser->get();
  HttpRequest request;
  request.method = std::string(View(head.method_string()));
  // Repeated fields stay separate entries, in order, so AmbiguousHead is given the duplicates too.
  for (const auto& field : head) request.headers.emplace_back(View(field.name_string()), View(field.value()));
  if (const std::string problem = AmbiguousHead(request.headers); !problem.empty()) {
    Refuse(400, problem);
    return;
  }
  auto target = ParseRequestTarget(View(head.target()));
  if (!target) {
    Refuse(400, "the request target is not a path with a well-formed query");
    return;
  }
  request.path = std::move(target->path);
  request.query = std::move(target->query);
  // Remembered here because the answer is written only after a worker has produced it.
  m_keepAlive = head.keep_alive();
  // The handler judges the head alone: request.body is still empty. A refusal closes the
  // connection, as a body may still be on its way and would otherwise be read as the next request.
  if (auto refusal = m_context.handler.Admit(request)) {
    Write(*refusal, AfterWrite::Close);
    return;
  }
  // Only now, past the checks, may the connection keep its place against newcomers.
  m_context.pool.Busy(this);
  // Already done when the head announces no body, as with a plain GET; an Expect field is then not
  // looked at.
  if (m_parser->is_done()) {
    Dispatch(std::move(request));
  } else if (request.HasHeader("Expect")) {
    Continue(std::move(request));
  } else {
    ReadBody(std::move(request));
  }
}

void HttpConnection::Continue(HttpRequest request) {
  if (!EqualsIgnoringCase(TrimSpace(request.Header("Expect")), "100-continue")) {
    Refuse(417, "the only expectation met is 100-continue");
    return;
  }
  // A client that waits for leave to send its body gets it once the checks have passed.
  static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  m_stream.expires_after(m_context.limits.writeTimeout);
  // The buffer only points at kContinue, which is static and so outlives the write. The request
  // travels inside the handler to ReadBody.
  net::async_write(
      m_stream, net::buffer(kContinue.data(), kContinue.size()),
      [self = shared_from_this(), request = std::move(request)](beast::error_code error, std::size_t) mutable {
        if (self->m_closed) return;
        if (error) {
          self->Close();
        } else {
          self->ReadBody(std::move(request));
        }
      });
}

void HttpConnection::ReadBody(HttpRequest request) {
  // Replaces the deadline of the previous step; the body has its own allowance, counted from here.
  m_stream.expires_after(m_context.limits.bodyDeadline);
  http::async_read(
      m_stream, m_buffer, *m_parser,
      [self = shared_from_this(), request = std::move(request)](beast::error_code error, std::size_t) mutable {
        if (self->m_closed) return;
        if (error) {
          const int status = RefusalFor(error);
          if (status == 0) {
            self->Close();
          } else {
            self->Refuse(status,
                         status == 413 ? "the request body is too large" : "the request body is not well-formed HTTP");
          }
          return;
        }
        // The body can be moved out because AwaitRequest replaces the parser before the next
        // request.
        request.body = std::move(self->m_parser->get().body());
        self->Dispatch(std::move(request));
      });
}

void HttpConnection::Dispatch(HttpRequest request) {
  // The handler may take as long as it needs; the next write sets a deadline again.
  m_stream.expires_never();
  // Answer may block, so it runs on a worker and not on the network thread. A plain response is
  // posted back to m_executor, because Write uses m_stream, m_closed and the pool. A streamed one
  // keeps this worker busy until the stream ends.
  net::post(m_context.workers, [self = shared_from_this(), request = std::move(request)] {
    HttpResponse response;
    try {
      response = self->m_context.handler.Answer(request);
    } catch (const std::exception&) {
      // A worker thread must not end the process; the client learns that its request failed.
      response = self->m_context.handler.Refusal(500, "the request failed inside the server");
    }
    if (response.stream) {
      self->RunStream(response);
      return;
    }
    net::post(self->m_executor, [self, response = std::move(response)] {
      self->Write(response, self->m_keepAlive ? AfterWrite::NextRequest : AfterWrite::Close);
    });
  });
}

void HttpConnection::Write(const HttpResponse& response, AfterWrite after) {
  if (m_closed) return;
  const bool keepAlive = after == AfterWrite::NextRequest;
  // async_write keeps only a reference to the message, so the handler shares ownership until the
  // write is done.
  auto message = std::make_shared<http::response<http::string_body>>();
  message->version(11);
  message->result(static_cast<unsigned>(response.status));
  // set replaces a field of the same name, while insert adds another beside it, so a response may
  // repeat a field.
  for (const auto& [name, value] : m_context.commonHeaders) message->set(name, value);
  for (const auto& [name, value] : response.headers) message->insert(name, value);
  message->body() = response.body;
  message->keep_alive(keepAlive);
  // Derives Content-Length from the body, so it has to come after the body is set.
  message->prepare_payload();
  m_stream.expires_after(m_context.limits.writeTimeout);
  http::async_write(m_stream, *message,
                    [self = shared_from_this(), message, keepAlive](beast::error_code error, std::size_t) {
                      if (self->m_closed) return;
                      if (error) {
                        self->Close();
                      } else if (!keepAlive) {
                        self->Linger();
                      } else {
                        // Marked idle before waiting again, so from here on the connection may be
                        // closed to make room.
                        self->m_context.pool.Idle(self.get());
                        self->AwaitRequest();
                      }
                    });
}

void HttpConnection::Refuse(int status, const std::string& reason) {
  Write(m_context.handler.Refusal(status, reason), AfterWrite::Close);
}

// Ends the sending side, then reads and drops what the client still sends. Closing with unread
// input can make TCP reset the connection, and the client could lose the answer before reading it.
void HttpConnection::Linger() {
  m_context.pool.Idle(this);
  beast::error_code ignored;
  m_stream.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
  // Set once and not renewed by Drain, so the 500 ms cover the whole drain, however many reads it
  // takes.
  m_stream.expires_after(kLingerTime);
  Drain();
}

void HttpConnection::Drain() {
  m_stream.async_read_some(net::buffer(m_drain),
                           [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                             if (self->m_closed) return;
                             self->m_drained += bytes;
                             // The client's own close and the expired deadline both arrive here as
                             // an error.
                             if (error || self->m_drained > kLingerBytes) {
                               self->Close();
                             } else {
                               self->Drain();
                             }
                           });
}

// Runs on a worker and writes the head by hand, since the body's length is not known in advance.
// The connection is closed afterwards and not reused, whatever m_keepAlive says.
void HttpConnection::RunStream(const HttpResponse& response) {
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     std::string(View(http::obsolete_reason(static_cast<http::status>(response.status)))) + "\r\n";
  for (const HttpFields* fields : {&m_context.commonHeaders, &response.headers}) {
    for (const auto& [name, value] : *fields) head.append(name).append(": ").append(value).append("\r\n");
  }
  head += "Transfer-Encoding: chunked\r\n\r\n";
  if (WriteFromWorker(std::move(head))) {
    // Capturing this is enough, as the task in Dispatch holds the connection until RunStream
    // returns. An empty piece counts as written but sends nothing. False tells the source that the
    // connection is gone.
    response.stream([this](std::string_view piece) { return piece.empty() || WriteFromWorker(Chunk(piece)); });
    WriteFromWorker("0\r\n\r\n");
  }
  net::post(m_executor, [self = shared_from_this()] { self->Close(); });
}

// Posts one write to the executor and blocks until it has finished, so pieces go out in order and
// a slow client holds back its source. It must not be called on the network thread, which would
// then wait for work that it has to do itself.
bool HttpConnection::WriteFromWorker(std::string bytes) {
  auto done = std::make_shared<std::promise<bool>>();
  auto written = done->get_future();
  // The asynchronous write only refers to the bytes, so its handler shares their ownership.
  auto data = std::make_shared<std::string>(std::move(bytes));
  net::post(m_executor, [self = shared_from_this(), done, data] {
    if (self->m_closed) {
      done->set_value(false);
      return;
    }
    self->m_stream.expires_after(self->m_context.limits.writeTimeout);
    net::async_write(self->m_stream, net::buffer(*data), [self, done, data](beast::error_code error, std::size_t) {
      // Closed before the result is handed over, so a worker that gets false finds later writes
      // refused as well.
      if (error) self->Close();
      done->set_value(!error);
    });
  });
  try {
    return written.get();
  } catch (const std::future_error&) {
    return false;  // the network thread ended before it ran the write
  }
}

// May be called repeatedly; only the first call has an effect. m_closed is set before the stream
// closes, so handlers cancelled by it return early, and Leave does nothing if the pool has already
// let the connection go.
void HttpConnection::Close() {
  if (m_closed) return;
  m_closed = true;
  m_context.pool.Leave(this);
  beast::error_code ignored;
  m_stream.socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
  m_stream.close();
}

}  // namespace netconnect::host::serve

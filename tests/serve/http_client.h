#pragma once
// A plain HTTP/1.1 client for the tests: one request on a connection of its own, the
// whole answer read, and nothing waited for longer than a few seconds.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/serve/http_text.h"

namespace netconnect::test {

using Headers = std::multimap<std::string, std::string>;

struct HttpAnswer {
  int status = 0;
  Headers headers;
  std::string body;

  // The first header called `name` (in any case), "" when absent.
  std::string Header(const std::string& name) const {
    for (const auto& [field, value] : headers) {
      if (netconnect::host::serve::EqualsIgnoringCase(field, name)) return value;
    }
    return {};
  }
  bool HasHeader(const std::string& name) const {
    for (const auto& field : headers) {
      if (netconnect::host::serve::EqualsIgnoringCase(field.first, name)) return true;
    }
    return false;
  }
};

// Sends METHOD TARGET with exactly `headers` (Host too) and `body` to 127.0.0.1:`port`;
// nullopt, with `error` saying why, when no whole answer came within 5 s.
inline std::optional<HttpAnswer> Fetch(int port, const std::string& method, const std::string& target,
                                       const Headers& headers, const std::string& body, std::string& error) {
  namespace net = boost::asio;
  namespace beast = boost::beast;
  namespace http = boost::beast::http;
  net::io_context io;
  beast::tcp_stream stream(io);
  http::request<http::string_body> request;
  request.method_string(method);
  request.target(target);
  request.version(11);
  for (const auto& [name, value] : headers) request.insert(name, value);
  request.body() = body;
  request.prepare_payload();
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64u << 20);
  beast::error_code failed;
  stream.expires_after(std::chrono::seconds(5));
  const net::ip::tcp::endpoint server(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
  stream.async_connect(server, [&](beast::error_code connected) {
    if (connected) {
      failed = connected;
      return;
    }
    http::async_write(stream, request, [&](beast::error_code written, std::size_t) {
      if (written) {
        failed = written;
        return;
      }
      http::async_read(stream, buffer, parser, [&](beast::error_code read, std::size_t) { failed = read; });
    });
  });
  io.run();
  if (failed) {
    error = failed.message();
    return std::nullopt;
  }
  HttpAnswer answer;
  answer.status = static_cast<int>(parser.get().result_int());
  for (const auto& field : parser.get()) {
    answer.headers.emplace(std::string(field.name_string().data(), field.name_string().size()),
                           std::string(field.value().data(), field.value().size()));
  }
  answer.body = std::move(parser.get().body());
  return answer;
}

}  // namespace netconnect::test

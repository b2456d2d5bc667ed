#pragma once
// A request as the routes read it and an answer as they give it, apart from the code
// that reads and writes them on a connection.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace netconnect::host::serve {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string path;    // as sent, without the query
  HttpFields query;    // decoded name=value pairs, in order
  HttpFields headers;  // as sent, in order
  std::string body;

  // The first header called `name` (in any case), "" when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // The first query parameter called `name`, "" when absent.
  std::string Query(std::string_view name) const;
};

// Sends one piece of a streamed body; false once the client is gone.
using StreamWriter = std::function<bool(std::string_view)>;

struct HttpResponse {
  int status = 200;
  HttpFields headers;
  std::string body;
  // Set for a stream: called on a worker thread once the head is out, writing until it
  // returns; then the connection closes.
  std::function<void(const StreamWriter&)> stream;
};

// What a server does with the requests its connections read.
class HttpHandler {
 public:
  virtual ~HttpHandler() = default;
  // On the network thread, once a sound head is in and before any body is read: a
  // refusal, or nullopt to go on. Must not block.
  virtual std::optional<HttpResponse> Admit(const HttpRequest& head) = 0;
  // On a worker thread, with the whole request.
  virtual HttpResponse Answer(const HttpRequest& request) = 0;
  // The answer to a request refused before it could be read whole (400, 413, 431).
  virtual HttpResponse Refusal(int status, const std::string& reason) = 0;
};

}  // namespace netconnect::host::serve

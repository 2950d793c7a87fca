// The game server's HTTP connection, as the game sees it. The HTTP library (with its TLS, zlib and
// Brotli libraries, some 5 MB of memory once loaded) lives in a module of its own,
// libzumbly_http.so beside the game, that is loaded the first time a server is spoken to: a
// game played on this device only never loads it.
#pragma once

#include <memory>
#include <string>

namespace zumbly {

struct HttpReply {
  bool answered = false;  // false: no answer at all, and `error` says why
  int status = 0;
  std::string body;
  std::string error;
};

class HttpConnection {
 public:
  virtual ~HttpConnection() = default;
  // One request; `token`, when not empty, goes as a bearer token; `body` (JSON) with POST and PUT.
  virtual HttpReply Send(const std::string& method, const std::string& path, const std::string& body,
                         const std::string& token) = 0;
};

// A connection to "scheme://host:port" (TLS with the server's certificate checked for https),
// from the module; nullptr, with the reason in `why`, when the module cannot be loaded.
std::unique_ptr<HttpConnection> ConnectHttp(const std::string& schemeHostPort, std::string* why);

}  // namespace zumbly

// The module's one entry point.
extern "C" zumbly::HttpConnection* zumbly_http_connect(const char* schemeHostPort);

// libzumbly_http.so: the game server's HTTP connection on cpp-httplib (see
// src/services/http_connection.h for why it is a module of its own).
#include <httplib.h>

#include "services/http_connection.h"

namespace {

class HttplibConnection : public zumbly::HttpConnection {
 public:
  explicit HttplibConnection(const std::string& schemeHostPort) : http_(schemeHostPort) {
    // Seconds, then microseconds: connecting may take 2 s, while each wait to read or write may
    // take 10 s.
    http_.set_connection_timeout(2, 0);
    http_.set_read_timeout(10, 0);
    http_.set_write_timeout(10, 0);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    http_.enable_server_certificate_verification(true);
#endif
  }

  // The body goes out only with POST and PUT, as JSON; a method other than GET, POST or PUT is
  // sent as DELETE.
  zumbly::HttpReply Send(const std::string& method, const std::string& path, const std::string& body,
                         const std::string& token) override {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "GET"      ? http_.Get(path.c_str(), headers)
                        : method == "POST"   ? http_.Post(path.c_str(), headers, body, "application/json")
                        : method == "PUT"    ? http_.Put(path.c_str(), headers, body, "application/json")
                                             : http_.Delete(path.c_str(), headers);
    zumbly::HttpReply reply;
    // False only when no response came, such as on a timeout; a 404 or 500 still counts as
    // answered and keeps its status and body.
    if (!r) {
      reply.error = httplib::to_string(r.error());
      return reply;
    }
    reply.answered = true;
    reply.status = r->status;
    reply.body = std::move(r->body);
    return reply;
  }

 private:
  httplib::Client http_;
};

}  // namespace

// C linkage keeps the exported name unmangled, so it can be looked up by name. The caller owns the
// returned object; null means construction threw.
extern "C" __attribute__((visibility("default"))) zumbly::HttpConnection* zumbly_http_connect(const char* schemeHostPort) {
  try {
    return new HttplibConnection(schemeHostPort ? schemeHostPort : "");
  } catch (const std::exception&) {
    return nullptr;
  }
}

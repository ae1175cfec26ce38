// The only translation unit that includes Boost.Beast (see the header).
#include "engine/net/web_socket_client.h"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <charconv>
#include <deque>
#include <utility>  // Boost 1.74's asio needs std::exchange declared before it.

namespace engine {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = beast::error_code;

struct ParsedUrl {
  std::string host;
  std::string port = "443";
  std::string target = "/";
};

// "wss://host[:port][/path]"; IPv6 literals in brackets. False when malformed.
bool parse_wss_url(const std::string& url, ParsedUrl& out, std::string& error) {
  const std::string scheme = "wss://";
  if (url.compare(0, scheme.size(), scheme) != 0) {
    error = "only wss:// URLs are supported";
    return false;
  }
  std::string rest = url.substr(scheme.size());
  // The path begins at the first slash, so a query string after it stays part of the target.
  size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  if (slash != std::string::npos) out.target = rest.substr(slash);
  std::string port;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) {
      error = "malformed host in URL";
      return false;
    }
    // The brackets are stripped from an IPv6 literal. For "[::1]:8443" the closing bracket is at
    // index 4, so the host is the three characters "::1" and the port starts at index 6.
    out.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') {
        error = "malformed host in URL";
        return false;
      }
      port = authority.substr(close + 2);
    }
  } else {
    // The first colon splits the authority. With "a:1:2" the port text becomes "1:2", which the
    // number check below refuses.
    size_t colon = authority.find(':');
    out.host = authority.substr(0, colon);
    if (colon != std::string::npos) port = authority.substr(colon + 1);
  }
  if (out.host.empty()) {
    error = "URL has no host";
    return false;
  }
  if (!port.empty() || authority.find(':') != std::string::npos) {
    int value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first character that isn't a digit, so "80x" is caught by comparing
    // `end`, not by `ec`. The range check refuses 0 and 65536.
    if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
      error = "malformed port in URL";
      return false;
    }
    out.port = port;
  }
  return true;
}

// Parses the text without any lookup. It expects an IPv6 address without its brackets, the form
// parse_wss_url leaves in `host`.
bool is_ip_literal(const std::string& host) {
  error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

}  // namespace

// Everything one connection owns. Handlers keep it alive through a shared
// pointer, so a connection that is replaced or dropped finishes its pending
// operations (with errors) without touching freed memory.
struct Connection : std::enable_shared_from_this<Connection> {
  Connection(asio::io_context& ioc) : tls(asio::ssl::context::tls_client), resolver(ioc) {}
  asio::ssl::context tls;
  // The false template argument builds the stream without support for per-message compression.
  std::unique_ptr<ws::stream<asio::ssl::stream<tcp::socket>, false>> stream;
  tcp::resolver resolver;
  beast::flat_buffer in;
  bool skipping = false;  // the message being read is over the limit
  bool live = true;       // false once the owner has moved on
};

// The event loop is run from poll() alone, so the handlers below run on the thread that calls it
// and share these fields without locks. They capture `this` as a plain pointer, so a handler must
// test `live` before it touches the Impl.
struct WebSocketClient::Impl {
  static constexpr std::size_t READ_PIECE = 64 * 1024;
  struct Received {
    std::string text;
    bool too_big = false;  // skipped for its size: text is empty
  };
  asio::io_context ioc{1};
  asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(ioc);
  std::string ca_file;
  std::shared_ptr<Connection> conn;
  State state = State::CLOSED;
  std::deque<Received> received;
  bool last_too_big = false;
  std::size_t max_message = 16 * 1024 * 1024;
  std::deque<std::string> outgoing;
  bool writing = false;
  bool close_pending = false;
  // Kept from close() until start_close() sends it, which may be after the write in progress has
  // completed.
  ws::close_reason close_to_send;
  int close_code = -1;
  std::string close_reason;
  std::string error;
  ParsedUrl url;

  ~Impl() { abandon(); }

  void abandon() {
    if (!conn) return;
    // Cleared before the cancellations below. The pending handlers run later with an error, see
    // the flag and return, so an old connection can't alter the state of the next one.
    conn->live = false;
    conn->resolver.cancel();
    error_code ignored;
    if (conn->stream) beast::get_lowest_layer(*conn->stream).close(ignored);
    conn.reset();
  }

  void reset_session() {
    received.clear();
    last_too_big = false;
    outgoing.clear();
    writing = false;
    close_pending = false;
    close_code = -1;
    close_reason.clear();
    error.clear();
  }

  void fail(const std::shared_ptr<Connection>& c, const std::string& what, error_code ec) {
    if (!c->live) return;
    // The first error is the one kept, since later ones tend to follow from it. An aborted
    // operation is the result of our own cancelling and leaves no text.
    if (error.empty() && ec != asio::error::operation_aborted) error = what + ": " + ec.message();
    finish(c);
  }

  // Ends the session but leaves `received` and the close fields alone, so messages that arrived
  // before the end can still be read. The next connect() clears them.
  void finish(const std::shared_ptr<Connection>&) {
    state = State::CLOSED;
    outgoing.clear();
    writing = false;
    abandon();
  }

  bool connect(const std::string& text) {
    abandon();
    reset_session();
    state = State::CLOSED;
    if (!parse_wss_url(text, url, error)) return false;
    auto c = std::make_shared<Connection>(ioc);
    // A configured file is the whole trust: the system's store would also
    // accept any public certificate for the lobby's name.
    if (ca_file.empty()) c->tls.set_default_verify_paths();
    if (!ca_file.empty()) {
      error_code ec;
      // A failure here returns before `conn` is set, so the half-built connection is freed with
      // the local pointer and the state stays CLOSED.
      c->tls.load_verify_file(ca_file, ec);
      if (ec) {
        error = "cannot read trusted certificates: " + ec.message();
        return false;
      }
    }
    c->stream = std::make_unique<ws::stream<asio::ssl::stream<tcp::socket>, false>>(ioc, c->tls);
    // Verification is set on the stream: set on the context after the stream
    // exists, it would not apply to this connection.
    auto& tls_stream = c->stream->next_layer();
    tls_stream.set_verify_mode(asio::ssl::verify_peer);
    tls_stream.set_verify_callback(asio::ssl::host_name_verification(url.host));
    // The TLS server name extension carries DNS names, not addresses, so it is left out for an IP
    // literal.
    if (!is_ip_literal(url.host)) SSL_set_tlsext_host_name(tls_stream.native_handle(), url.host.c_str());
    // These settings put a time limit on the web-socket opening and closing handshakes, so a peer
    // that never answers a close can't hold the state at CLOSING.
    c->stream->set_option(ws::stream_base::timeout::suggested(beast::role_type::client));
    // No limit inside Beast, which would fail the whole connection over one
    // long message: read() skips those itself.
    c->stream->read_message_max(0);
    c->stream->text(true);
    // Set only after the steps that can return false. From here abandon() can reach the
    // connection.
    conn = c;
    state = State::CONNECTING;
    // Asio never calls a handler from inside the function that starts the operation, so connect()
    // returns first and the outcome shows in a later poll(). The captured `c` keeps the connection
    // alive until then.
    c->resolver.async_resolve(url.host, url.port,
                              [this, c](error_code ec, tcp::resolver::results_type results) {
                                if (!c->live) return;
                                if (ec) return fail(c, "resolve", ec);
                                on_resolved(c, results);
                              });
    return true;
  }

  void on_resolved(const std::shared_ptr<Connection>& c, const tcp::resolver::results_type& results) {
    // Tries the resolved endpoints in turn until one accepts. TLS and then the web-socket
    // handshake follow, each started by the success of the step before it.
    asio::async_connect(
        beast::get_lowest_layer(*c->stream), results, [this, c](error_code ec, const tcp::endpoint&) {
          if (!c->live) return;
          if (ec) return fail(c, "connect", ec);
          c->stream->next_layer().async_handshake(asio::ssl::stream_base::client, [this, c](error_code ec) {
            if (!c->live) return;
            if (ec) return fail(c, "TLS handshake", ec);
            std::string host_header = url.host;
            // 443 is the default port for wss and is left off the Host header. Port 8443 on host
            // "lobby" gives "lobby:8443".
            if (url.port != "443") host_header += ":" + url.port;
            c->stream->async_handshake(host_header, url.target, [this, c](error_code ec) {
              if (!c->live) return;
              if (ec) return fail(c, "web-socket handshake", ec);
              on_open(c);
            });
          });
        });
  }

  void on_open(const std::shared_ptr<Connection>& c) {
    state = State::OPEN;
    // A read stays pending for as long as the connection is open, because Beast handles pings and
    // close frames while reading. The read handler starts the next read, so two never overlap.
    read(c);
    if (close_pending) return start_close(c);
    // Sends what send_text() queued while the connection was being made.
    write_next(c);
  }

  // Reads in pieces, so a message over the limit is dropped as it arrives
  // instead of being held whole, and the connection goes on.
  void read(const std::shared_ptr<Connection>& c) {
    c->stream->async_read_some(c->in, READ_PIECE, [this, c](error_code ec, size_t) {
      if (!c->live) return;
      if (ec) {
        if (ec == ws::error::closed) {
          const ws::close_reason& r = c->stream->reason();
          close_code = r.code;
          close_reason = std::string(r.reason.data(), r.reason.size());
          return finish(c);
        }
        // Once our close frame has been started, close_code holds our code, and a read error just
        // ends the session. While a close still waits for a write, close_code is -1 and the same
        // error is reported as a failure.
        if (state == State::CLOSING && close_code != -1) return finish(c);
        return fail(c, "read", ec);
      }
      // `in` gathers the pieces of one message, so its size is the message so far. At a limit of
      // 100000 bytes, a first piece of 65536 is kept; if the second brings the total to 131072,
      // the buffer is emptied and the remaining pieces are dropped. A message of exactly the limit
      // is kept.
      if (c->in.size() > max_message) c->skipping = true;
      if (c->skipping) c->in.consume(c->in.size());
      if (c->stream->is_message_done()) {
        if (c->skipping) {
          received.push_back({{}, true});
        } else {
          received.push_back({beast::buffers_to_string(c->in.data()), false});
        }
        c->skipping = false;
        c->in.consume(c->in.size());
        // One large message would otherwise leave its memory with the connection. Buffers up to
        // 256 KiB are kept for reuse.
        if (c->in.capacity() > 4 * READ_PIECE) c->in.shrink_to_fit();
      }
      read(c);
    });
  }

  // Beast allows one write at a time, so `writing` guards the stream and the completion handler
  // calls back here for the next message. Calling this with a write in progress or nothing queued
  // is harmless.
  void write_next(const std::shared_ptr<Connection>& c) {
    if (writing || state != State::OPEN) return;
    if (outgoing.empty()) {
      if (close_pending) start_close(c);
      return;
    }
    writing = true;
    // The buffer points into the front string and doesn't copy it, so the entry is popped only on
    // completion. Adding to the back of a deque leaves that string in place.
    c->stream->async_write(asio::buffer(outgoing.front()), [this, c](error_code ec, size_t) {
      if (!c->live) return;
      writing = false;
      if (ec) return fail(c, "write", ec);
      if (!outgoing.empty()) outgoing.pop_front();
      // A close asked for while this frame was on its way goes out now.
      if (close_pending) return start_close(c);
      write_next(c);
    });
  }

  // No write may be in progress here, since a close frame is itself a write.
  void start_close(const std::shared_ptr<Connection>& c) {
    close_pending = false;
    state = State::CLOSING;
    // What we sent stands as the last close until the other side answers.
    close_code = close_to_send.code;
    close_reason = std::string(close_to_send.reason.data(), close_to_send.reason.size());
    // The read is still pending beside this. Whichever handler ends the session first clears
    // `live`, and the other then returns without effect.
    c->stream->async_close(close_to_send, [this, c](error_code ec) {
      if (!c->live) return;
      if (ec) return fail(c, "close", ec);
      const ws::close_reason& r = c->stream->reason();
      // `none` means no code came from the other side, so our own code and reason stay.
      if (r.code != ws::close_code::none) {
        close_code = r.code;
        close_reason = std::string(r.reason.data(), r.reason.size());
      }
      finish(c);
    });
  }

  // Messages still queued are discarded: with three queued and the first being written, the second
  // and third are never sent.
  void close(int code, const std::string& reason) {
    if (state == State::CLOSED || state == State::CLOSING) return;
    // A close frame holds at most 125 bytes and the code takes two, so the reason must fit in 123.
    close_to_send = ws::close_reason(static_cast<ws::close_code>(code), reason);
    if (state == State::CONNECTING) {
      // Nothing to say goodbye to yet: drop the attempt.
      close_code = code;
      close_reason = reason;
      state = State::CLOSED;
      outgoing.clear();
      abandon();
      return;
    }
    // The frame being written stays until its write completes: the write
    // still reads from it.
    if (writing && !outgoing.empty()) {
      outgoing.erase(outgoing.begin() + 1, outgoing.end());
    } else {
      outgoing.clear();
    }
    close_pending = true;
    state = State::CLOSING;
    // With a write in progress, its completion handler sees close_pending and starts the close
    // instead.
    if (!writing) start_close(conn);
  }
};

WebSocketClient::WebSocketClient() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs to delete it.
WebSocketClient::~WebSocketClient() = default;

void WebSocketClient::set_trusted_certificates(const std::string& pem_file) { impl_->ca_file = pem_file; }
bool WebSocketClient::connect_to_url(const std::string& url) { return impl_->connect(url); }

void WebSocketClient::poll() {
  // A stopped io_context runs nothing until it is restarted. The work guard keeps it from stopping
  // merely because no operation is pending.
  if (impl_->ioc.stopped()) impl_->ioc.restart();
  impl_->ioc.poll();
}

WebSocketClient::State WebSocketClient::get_ready_state() const { return impl_->state; }
int WebSocketClient::get_available_packet_count() const { return static_cast<int>(impl_->received.size()); }

// Compared against each arriving piece, so a change takes effect at once, even partway through a
// message.
void WebSocketClient::set_max_message_size(std::size_t bytes) { impl_->max_message = bytes; }

std::string WebSocketClient::get_packet() {
  // Cleared before the empty check, so a call that finds nothing doesn't report the size flag of
  // an earlier message.
  impl_->last_too_big = false;
  if (impl_->received.empty()) return {};
  Impl::Received front = std::move(impl_->received.front());
  impl_->received.pop_front();
  impl_->last_too_big = front.too_big;
  return std::move(front.text);
}

bool WebSocketClient::last_packet_too_big() const { return impl_->last_too_big; }

bool WebSocketClient::send_text(std::string text) {
  // Messages accepted while connecting wait in the queue until on_open() starts writing.
  if (impl_->state != State::OPEN && impl_->state != State::CONNECTING) return false;
  impl_->outgoing.push_back(std::move(text));
  if (impl_->state == State::OPEN) impl_->write_next(impl_->conn);
  return true;
}

void WebSocketClient::close(int code, const std::string& reason) { impl_->close(code, reason); }
int WebSocketClient::get_close_code() const { return impl_->close_code; }
std::string WebSocketClient::get_close_reason() const { return impl_->close_reason; }
std::string WebSocketClient::get_error() const { return impl_->error; }

}  // namespace engine

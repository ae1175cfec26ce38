/*
 * Runs a TLS WebSocket server on a loopback port, with all network work on one background thread.
 * Each accepted socket gets a session that does the TLS handshake, then the WebSocket upgrade, and
 * then alternates between reading one message and sending all its answers. Answers come from the
 * script, or echo the message when there is none. The handshake counters are atomic because the
 * test reads them while that thread runs.
 */
#include "tests/engine/net/tls_test_server.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdlib>
#include <deque>
#include <thread>
#include <utility>

namespace engine::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = beast::error_code;

namespace {

// Owned by the handler of its pending operation, which captures self. A handler that returns
// without starting another operation drops the last reference, and the socket closes.
struct Session : std::enable_shared_from_this<Session> {
  Session(tcp::socket socket, asio::ssl::context& tls, std::atomic<int>& handshakes, std::atomic<int>& opened,
          const TlsTestServer::Script& script, bool upgrade)
      : stream(std::move(socket), tls), handshakes(handshakes), opened(opened), script(script), upgrade(upgrade) {}
  ws::stream<asio::ssl::stream<tcp::socket>, false> stream;
  beast::flat_buffer in;
  std::deque<std::string> out;
  std::atomic<int>& handshakes;
  std::atomic<int>& opened;
  const TlsTestServer::Script& script;
  bool upgrade;
  std::shared_ptr<Session> kept;  // a stalled session stays open until the server stops

  void start() {
    auto self = shared_from_this();
    stream.next_layer().async_handshake(asio::ssl::stream_base::server, [self](error_code ec) {
      if (ec) return;
      ++self->handshakes;
      if (!self->upgrade) {
        // No operation is pending here, so nothing else would keep the session alive. The client
        // sees a finished TLS handshake but no reply to its upgrade request.
        self->kept = self;
        return;
      }
      self->stream.async_accept([self](error_code ec) {
        if (ec) return;
        ++self->opened;
        self->stream.text(true);
        self->read();
      });
    });
  }
  void read() {
    auto self = shared_from_this();
    stream.async_read(in, [self](error_code ec, size_t) {
      if (ec) return;
      std::string got = beast::buffers_to_string(self->in.data());
      // The buffer appends, so the next message would otherwise start with this one's bytes.
      self->in.consume(self->in.size());
      if (self->script) {
        // A script may return no frames; write_next() then goes straight back to reading.
        for (std::string& frame : self->script(got)) self->out.push_back(std::move(frame));
      } else {
        self->out.push_back(got == "close-me" ? TlsTestServer::CLOSE : got);
      }
      self->write_next();
    });
  }
  // Sends the queued answers in order, then reads the next frame.
  void write_next() {
    auto self = shared_from_this();
    if (out.empty()) return read();
    // CLOSE is a marker, not text to send. Queued "a", CLOSE, "b" sends "a", closes with code 4001
    // and never sends "b".
    if (out.front() == TlsTestServer::CLOSE) {
      stream.async_close(ws::close_reason(static_cast<ws::close_code>(4001), "bye"), [self](error_code) {});
      return;
    }
    // The buffer only points at the string, so the front is popped after the write completes.
    // Starting the next write from the handler keeps one write in flight, as Beast requires.
    stream.async_write(asio::buffer(out.front()), [self](error_code ec, size_t) {
      if (ec) return;
      self->out.pop_front();
      self->write_next();
    });
  }
};

}  // namespace

struct TlsTestServer::Impl {
  asio::io_context ioc{1};
  asio::ssl::context tls{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{ioc};
  std::atomic<int> handshakes{0};
  std::atomic<int> opened{0};
  TlsTestServer::Script script;
  bool upgrade = true;
  // Weak, so the list does not hold finished sessions open. The server thread fills it; the
  // destructor reads it only after joining that thread.
  std::vector<std::weak_ptr<Session>> sessions;
  std::thread thread;

  // Accepts one connection and then arms itself again; an error ends the accepting.
  void accept() {
    acceptor.async_accept([this](error_code ec, tcp::socket socket) {
      if (ec) return;
      auto session = std::make_shared<Session>(std::move(socket), tls, handshakes, opened, script, upgrade);
      sessions.push_back(session);
      session->start();
      accept();
    });
  }
};

TlsTestServer::TlsTestServer(const std::string& cert_file, const std::string& key_file, Script script,
                             bool upgrade)
    : impl_(std::make_unique<Impl>()) {
  impl_->script = std::move(script);
  impl_->upgrade = upgrade;
  impl_->tls.use_certificate_chain_file(cert_file);
  impl_->tls.use_private_key_file(key_file, asio::ssl::context::pem);
  // Port 0 lets the system pick a free port, which port() reports.
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  // Queued before the thread starts, since run() returns at once when it has no work.
  impl_->accept();
  impl_->thread = std::thread([this] { impl_->ioc.run(); });
}

TlsTestServer::~TlsTestServer() {
  impl_->ioc.stop();
  impl_->thread.join();
  // Stalled sessions hold themselves; let them go with the server.
  for (auto& weak : impl_->sessions)
    if (auto session = weak.lock()) session->kept.reset();
}

int TlsTestServer::port() const { return impl_->acceptor.local_endpoint().port(); }
int TlsTestServer::tls_handshakes() const { return impl_->handshakes.load(); }
int TlsTestServer::sessions_opened() const { return impl_->opened.load(); }

// Writes name.key and name.pem into dir and returns whether openssl exited with 0. The alternative
// names need openssl's own form, such as DNS:localhost.
bool make_self_signed_certificate(const std::string& dir, const std::string& name,
                                  const std::string& subject_alt_names) {
  // Fixed arguments only; dir and name come from the test itself.
  std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=" +
      name + " -addext subjectAltName=" + subject_alt_names + " -keyout '" + dir + "/" + name +
      ".key' -out '" + dir + "/" + name + ".pem' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace engine::test

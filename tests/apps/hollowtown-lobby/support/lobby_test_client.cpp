/*
 * Drives a TLS web-socket connection from blocking calls, with no thread of its own. Once
 * connected, one asynchronous read is kept outstanding and puts whole frames into an inbox, and
 * the public methods run the event loop until their condition holds or time is up. Frames
 * therefore move only while some call is running the loop. The inbox keeps arrival order, which
 * the methods that look for a given action depend on.
 */
#include "tests/apps/hollowtown-lobby/support/lobby_test_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <utility>  // first: asio's headers miss it under C++20 with g++ 12

namespace game::lobby_server::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The context is declared before the stream, so the stream is destroyed first, while the context
// it refers to still exists.
struct LobbyTestClient::Impl {
  net::io_context ioc{1};
  ssl::context tls{ssl::context::tls_client};
  std::optional<websocket::stream<ssl::stream<tcp::socket>, false>> ws;
  beast::flat_buffer buffer;
  std::deque<std::string> inbox;
  // is_closed starts true, so writes and reads are refused until connect() has succeeded and `ws`
  // holds a stream.
  bool reading = false, paused = false, is_closed = true;
  std::string error, unexpected;

  // Runs one handler at a time and tests `done` again after each. The condition is tested before
  // the clock, so one that already holds succeeds even with a zero timeout and without running the
  // loop.
  template <typename Pred>
  bool run_until(Pred done, std::chrono::milliseconds timeout) {
    auto end = Clock::now() + timeout;
    while (!done()) {
      auto now = Clock::now();
      if (now >= end) return false;
      // An io_context stops when it runs out of work and would then return at once from every run
      // call until it is restarted.
      if (ioc.stopped()) ioc.restart();
      // Zero handlers on a stopped context means no operation is left that could change the
      // outcome, so waiting longer is pointless. Zero without a stop is just the time running out,
      // which the next pass detects.
      if (ioc.run_one_for(end - now) == 0 && ioc.stopped()) return done();
    }
    return true;
  }

  void arm_read() {
    // Beast allows one outstanding read per stream; `reading` keeps repeated calls from starting a
    // second.
    if (reading || paused || is_closed) return;
    reading = true;
    ws->async_read(buffer, [this](beast::error_code ec, std::size_t) {
      reading = false;
      if (ec) {
        is_closed = true;
        if (error.empty()) error = ec.message();
        return;
      }
      inbox.push_back(beast::buffers_to_string(buffer.data()));
      buffer.consume(buffer.size());
      // Arming again at once lets frames that arrive during a write be collected too, instead of
      // only during a read call.
      arm_read();
    });
  }

  bool write(std::string_view data, bool text) {
    if (is_closed) return false;
    bool done = false;
    beast::error_code result;
    ws->text(text);
    ws->async_write(net::buffer(data.data(), data.size()), [&](beast::error_code ec, std::size_t) {
      result = ec;
      done = true;
    });
    if (!run_until([&] { return done; }, 5s)) {
      error = "write timed out";
      return false;
    }
    if (result) {
      error = result.message();
      return false;
    }
    return true;
  }
};

LobbyTestClient::LobbyTestClient() : impl_(std::make_unique<Impl>()) {}

LobbyTestClient::~LobbyTestClient() { drop(); }

bool LobbyTestClient::connect(std::uint16_t port, const std::string& ca_file) {
  Impl& m = *impl_;
  beast::error_code ec;
  m.tls.load_verify_file(ca_file, ec);
  if (ec) {
    m.error = "CA: " + ec.message();
    return false;
  }
  m.ws.emplace(m.ioc, m.tls);
  auto& tls_stream = m.ws->next_layer();
  // The verify mode must go on the stream: set on the context after the stream exists it is not applied.
  tls_stream.set_verify_mode(ssl::verify_peer);
  // The address is matched against the certificate's subject alternative names, which is why the
  // test certificate carries an IP entry for 127.0.0.1.
  tls_stream.set_verify_callback(ssl::host_name_verification("127.0.0.1"));
  tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), port);
  beast::get_lowest_layer(*m.ws).connect(endpoint, ec);
  // Without it the handshake's small writes wait on delayed acknowledgements.
  if (!ec) beast::get_lowest_layer(*m.ws).set_option(tcp::no_delay(true), ec);
  if (!ec) tls_stream.handshake(ssl::stream_base::client, ec);
  if (!ec) m.ws->handshake("127.0.0.1:" + std::to_string(port), "/", ec);
  if (ec) {
    m.error = ec.message();
    return false;
  }
  // Cleared only after both handshakes, and before arm_read(), which does nothing while the client
  // counts as closed.
  m.is_closed = false;
  m.ws->text(true);
  m.arm_read();
  return true;
}

bool LobbyTestClient::send_text(std::string_view text) { return impl_->write(text, true); }

bool LobbyTestClient::send_binary(std::string_view bytes) { return impl_->write(bytes, false); }

bool LobbyTestClient::send(std::string_view action, const Json& payload) {
  return send_text(Json{{"action", action}, {"payload", payload}}.dump());
}

std::optional<std::string> LobbyTestClient::read_text(std::chrono::milliseconds timeout) {
  Impl& m = *impl_;
  m.arm_read();
  // Frames received before a close are still handed out: the result is nullopt only when the inbox
  // is empty.
  if (!m.run_until([&] { return !m.inbox.empty() || m.is_closed; }, timeout) || m.inbox.empty())
    return std::nullopt;
  std::string text = std::move(m.inbox.front());
  m.inbox.pop_front();
  return text;
}

std::optional<Json> LobbyTestClient::read(std::chrono::milliseconds timeout) {
  auto text = read_text(timeout);
  if (!text) return std::nullopt;
  // Parsing with exceptions off turns malformed JSON into a discarded value, so the caller gets
  // nullopt, as for a time-out.
  Json j = Json::parse(*text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::optional<Json> LobbyTestClient::expect(std::string_view action, std::chrono::milliseconds timeout) {
  auto msg = read(timeout);
  if (!msg) {
    impl_->unexpected = "(nothing)";
    return std::nullopt;
  }
  if (msg->value("action", "") != action) {
    impl_->unexpected = msg->dump();
    return std::nullopt;
  }
  return (*msg)["payload"];
}

std::optional<Json> LobbyTestClient::wait_for(std::string_view action, std::chrono::milliseconds timeout) {
  // One deadline covers all skipped frames: with 3 s allowed and an unrelated frame after 1 s, the
  // next read gets about 2 s.
  auto end = Clock::now() + timeout;
  while (Clock::now() < end) {
    auto msg = read(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
    if (!msg) return std::nullopt;
    if (msg->value("action", "") == action) return (*msg)["payload"];
  }
  return std::nullopt;
}

bool LobbyTestClient::nothing_pending(std::chrono::milliseconds timeout) {
  if (!send("GetOwnLobby", Json::object())) return false;
  // expect() takes exactly one frame, so an earlier queued frame makes this false and is used up,
  // with its text kept in last_unexpected().
  return expect("GetOwnLobby", timeout).has_value();
}

bool LobbyTestClient::drain(std::chrono::milliseconds timeout) {
  if (!send("GetOwnLobby", Json::object())) return false;
  return wait_for("GetOwnLobby", timeout).has_value();
}

// A read already outstanding is not cancelled, so one more frame can still reach the inbox; the
// flag only prevents the next read from being armed.
void LobbyTestClient::pause_reading() { impl_->paused = true; }

// Only clears the flag; the next read call arms the socket again.
void LobbyTestClient::resume_reading() { impl_->paused = false; }

bool LobbyTestClient::wait_closed(std::chrono::milliseconds timeout) {
  Impl& m = *impl_;
  // A close shows up only as a failed read, so a paused client has to read again here. Frames that
  // come before it are thrown away.
  m.paused = false;
  auto end = Clock::now() + timeout;
  while (!m.is_closed && Clock::now() < end) {
    m.inbox.clear();
    m.arm_read();
    m.run_until([&] { return m.is_closed || !m.inbox.empty(); },
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
  }
  return m.is_closed;
}

bool LobbyTestClient::closed() const { return impl_->is_closed; }

void LobbyTestClient::close() {
  Impl& m = *impl_;
  if (m.is_closed || !m.ws) return;
  bool done = false;
  m.ws->async_close(websocket::close_code::normal, [&](beast::error_code) { done = true; });
  // Waits for the outstanding read as well as the close, since both handlers use this object's
  // state.
  m.run_until([&] { return done && !m.reading; }, 3s);
  m.is_closed = true;
}

void LobbyTestClient::drop() {
  Impl& m = *impl_;
  // The stream stays in place after close(), so the destructor still comes through here to shut
  // the socket; a client that never got as far as making a stream has nothing to do.
  if (!m.ws) return;
  beast::error_code ec;
  beast::get_lowest_layer(*m.ws).close(ec);
  m.is_closed = true;
  // Let the aborted operations finish before the stream goes away.
  m.run_until([&] { return !m.reading; }, 1s);
}

const std::string& LobbyTestClient::error() const { return impl_->error; }

const std::string& LobbyTestClient::last_unexpected() const { return impl_->unexpected; }

}  // namespace game::lobby_server::testing

// <utility> first: asio's headers miss it under C++20 with g++ 12.
#include "apps/hollowtown-lobby/lobby_server.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <csignal>
#include <deque>
#include <optional>
#include <random>
#include <unordered_map>
#include <utility>

#include "apps/hollowtown-lobby/lobby_core.h"
#include "apps/hollowtown-lobby/tls_socket.h"

namespace game::lobby_server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {
struct Session;
}

struct LobbyServer::Impl final : LobbyOutbox {
  Impl(ServerConfig c, LogSink l)
      : config(std::move(c)), log(std::move(l)), core(config, *this, log, std::random_device{}()) {}

  void send(ConnId conn, const Frame& frame) override;
  void do_accept();
  void schedule_tick();
  void begin_stop();
  void session_ended(ConnId id);
  // Sessions with frames waiting are written together once the input at
  // hand is handled, so a burst of relays costs one TLS write per receiver.
  void mark_dirty(std::shared_ptr<Session> session);
  void flush_when_idle();
  void say(const std::string& line) const {
    if (log) log("[LobbyServer] " + line);
  }

  ServerConfig config;
  LogSink log;
  net::io_context ioc{1};
  ssl::context tls{ssl::context::tls_server};
  tcp::acceptor acceptor{ioc};
  net::steady_timer accept_retry{ioc};
  net::steady_timer tick_timer{ioc};
  net::steady_timer stop_deadline{ioc};
  std::optional<net::signal_set> signals;
  LobbyCore core;
  std::unordered_map<ConnId, std::shared_ptr<Session>> sessions;
  ConnId next_conn = 1;
  std::vector<std::shared_ptr<Session>> dirty;
  bool flush_posted = false;
  std::size_t messages_since_check = 0;  // messages handled since the flush last looked
  std::size_t messages_since_flush = 0;  // messages handled while a flush waits
  bool stopping = false;
  std::uint16_t bound_port = 0;
};

namespace {

// Plaintext of one batch of frames: about one TLS record.
constexpr std::size_t kBatchBytes = 16 * 1024;

// Where a session lays out its batch; the TLS stream copies it only when the
// socket cannot take it at once, so one buffer serves every session.
std::string& batch_scratch() {
  thread_local std::string scratch;
  return scratch;
}

// A whole, unmasked text frame's header (servers do not mask).
void append_text_header(std::string& out, std::size_t size) {
  out.push_back(char(0x81));
  if (size < 126) {
    out.push_back(char(size));
  } else if (size <= 0xffff) {
    out.push_back(char(126));
    out.push_back(char(size >> 8));
    out.push_back(char(size & 0xff));
  } else {
    out.push_back(char(127));
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(char((std::uint64_t(size) >> shift) & 0xff));
  }
}

// One socket: TLS, then the web-socket handshake, then one read at a time
// (so frames reach the core in arrival order) and a queue of writes. Beast
// reads, answers pings and closes; the queued text frames are framed here
// and written in batches, one TLS write for as many as fit in a record.
struct Session : std::enable_shared_from_this<Session> {
  Session(LobbyServer::Impl& s, ConnId i, tcp::socket socket)
      : srv(s), id(i), ws(std::move(socket), s.tls.native_handle()), handshake_timer(s.ioc) {}

  void start() {
    handshake_timer.expires_after(srv.config.handshake_timeout);
    handshake_timer.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec && !self->open) self->abort();
    });
    ws.next_layer().async_handshake([self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->finish();
      self->accept_websocket();
    });
  }

  void accept_websocket() {
    // Messages over the cap are skipped piecewise (on_read); this bound only
    // ends a sender that streams a huge one.
    ws.read_message_max(std::max<std::size_t>(srv.config.max_frame_bytes, 16 * 1024 * 1024));
    websocket::stream_base::timeout t{};
    t.handshake_timeout = srv.config.handshake_timeout;
    t.idle_timeout = srv.config.idle_timeout;
    t.keep_alive_pings = true;
    ws.set_option(t);
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(beast::http::field::server, "hollowtown-lobby"); }));
    // The close frame itself is the client's word that it leaves; the reply
    // and the teardown after it may still fail (the link resets once the
    // client is done), and that must not turn a leave into a drop.
    ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::close) close_received = true;
    });
    ws.async_accept([self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->finish();
      self->handshake_timer.cancel();
      if (self->dead || self->srv.stopping) return self->finish();
      self->open = true;
      self->srv.core.on_open(self->id, Clock::now());
      self->read();
    });
  }

  // Reads in pieces so a message over the cap can be skipped without ever
  // being held whole; the connection stays usable.
  void read() {
    // A small piece size: the pending read holds this much per idle socket.
    ws.async_read_some(buffer, 2048,
                       [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    if (ec) {
      // A close frame means the user left on purpose: no place is kept.
      clean_close = close_received || ec == websocket::error::closed;
      return finish();
    }
    if (!skipping && buffer.size() > srv.config.max_frame_bytes) {
      skipping = true;
      srv.say("connection " + std::to_string(id) + " sent a message over " +
              std::to_string(srv.config.max_frame_bytes) + " bytes; ignored");
    }
    if (skipping) buffer.consume(buffer.size());
    if (ws.is_message_done()) {
      if (!skipping && !dead && !closing) {
        if (ws.got_text()) {
          auto data = buffer.data();
          srv.core.on_message(id, std::string_view(static_cast<const char*>(data.data()), data.size()),
                              Clock::now());
          ++srv.messages_since_check;
          ++srv.messages_since_flush;
        } else {
          srv.say("binary message from connection " + std::to_string(id) + " ignored");
        }
      }
      skipping = false;
      buffer.consume(buffer.size());
      if (buffer.capacity() > 4096) buffer.shrink_to_fit();
    }
    if (!dead) read();
  }

  void send(const Frame& frame) {
    if (dead || closing || !open) return;
    if (queued_bytes + frame->size() > srv.config.max_send_queue_bytes) {
      // A reader that does not keep up is cut off instead of buffered without bound.
      srv.say("connection " + std::to_string(id) + " reads too slowly (" + std::to_string(queued_bytes) +
              " bytes waiting); disconnected");
      return abort();
    }
    queue.push_back(frame);
    queued_bytes += frame->size();
    if (!writing && !dirty) {
      dirty = true;
      srv.mark_dirty(shared_from_this());
    }
  }

  // Writes the queued frames in order, as many per TLS write as fit in a
  // batch (at least one). A batch the socket takes at once is done here; one
  // that has to wait ends in batch_written.
  void write() {
    while (!queue.empty() && !dead) {
      if (!ws.is_open()) {
        // A close frame came in: nothing may follow Beast's answer to it.
        queue.clear();
        queued_bytes = 0;
        break;
      }
      std::string& out = batch_scratch();
      out.clear();
      std::size_t frames = 0;
      for (const Frame& f : queue) {
        if (frames > 0 && out.size() + f->size() + 10 > kBatchBytes) break;
        append_text_header(out, f->size());
        out.append(*f);
        ++frames;
      }
      beast::error_code ec;
      bool settled = ws.next_layer().write_now_or_later(
          net::buffer(out),
          [self = shared_from_this(), frames](beast::error_code e, std::size_t) {
            self->batch_written(e, frames);
          },
          ec);
      // A rare huge answer does not keep its memory for good.
      if (out.capacity() > 256 * 1024) out = std::string();
      if (!settled) {
        writing = true;
        return;
      }
      if (ec) return finish();
      pop_frames(frames);
    }
    writing = false;
    if (closing && !dead) close_gracefully();
  }

  void batch_written(beast::error_code ec, std::size_t frames) {
    writing = false;
    if (finished) return;  // the queue went with the session
    if (ec) return finish();
    pop_frames(frames);
    write();
  }

  void pop_frames(std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
      queued_bytes -= queue.front()->size();
      queue.pop_front();
    }
  }

  void shutdown() {
    closing = true;
    if (!open) return abort();
    if (writing) return;  // the close follows the last batch
    if (queue.empty())
      close_gracefully();
    else
      write();
  }

  void close_gracefully() {
    if (close_started) return;
    close_started = true;
    ws.async_close(websocket::close_code::going_away,
                   [self = shared_from_this()](beast::error_code) { self->finish(); });
  }

  // Closes the socket; the pending operations then end and call finish().
  void abort() {
    if (dead) return;
    dead = true;
    beast::error_code ec;
    beast::get_lowest_layer(ws).close(ec);
  }

  void finish() {
    if (finished) return;
    finished = true;
    abort();
    handshake_timer.cancel();
    queue.clear();
    ws.next_layer().drop_waiting();
    if (open && !srv.stopping) srv.core.on_close(id, Clock::now(), clean_close);
    srv.session_ended(id);
  }

  bool clean_close = false;
  bool close_received = false;  // the client's close frame came in
  LobbyServer::Impl& srv;
  ConnId id;
  websocket::stream<tls::TlsSocket, false> ws;
  beast::flat_buffer buffer;
  net::steady_timer handshake_timer;
  std::deque<Frame> queue;
  std::size_t queued_bytes = 0;
  bool writing = false, open = false, dead = false, closing = false, finished = false, skipping = false;
  bool dirty = false;  // listed for the next flush
  bool close_started = false;
};

}  // namespace

void LobbyServer::Impl::send(ConnId conn, const Frame& frame) {
  auto it = sessions.find(conn);
  if (it != sessions.end()) it->second->send(frame);
}

void LobbyServer::Impl::do_accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (stopping) return;
    if (ec) {
      // Out of descriptors and the like: pause instead of spinning.
      say("accept failed: " + ec.message());
      accept_retry.expires_after(std::chrono::milliseconds(100));
      accept_retry.async_wait([this](beast::error_code e) {
        if (!e && !stopping) do_accept();
      });
      return;
    }
    if (sessions.size() >= config.max_connections) {
      say("connection limit of " + std::to_string(config.max_connections) + " reached; new socket refused");
      socket.close(ec);
    } else {
      socket.set_option(tcp::no_delay(true), ec);
      auto session = std::make_shared<Session>(*this, next_conn++, std::move(socket));
      sessions.emplace(session->id, session);
      session->start();
    }
    do_accept();
  });
}

void LobbyServer::Impl::schedule_tick() {
  auto period = std::clamp(config.grace / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(250));
  tick_timer.expires_after(period);
  tick_timer.async_wait([this](beast::error_code ec) {
    if (ec || stopping) return;
    core.tick(Clock::now());
    schedule_tick();
  });
}

void LobbyServer::Impl::mark_dirty(std::shared_ptr<Session> session) {
  dirty.push_back(std::move(session));
  if (flush_posted) return;
  flush_posted = true;
  messages_since_check = 0;
  messages_since_flush = 0;
  net::post(ioc, [this] { flush_when_idle(); });
}

// Runs at the end of the handler queue. While reads keep handling messages
// it goes to the back again (they may add to the same batches), but never
// past a bound, so a sender that never pauses delays nobody for long.
void LobbyServer::Impl::flush_when_idle() {
  constexpr std::size_t kMaxMessagesPerFlush = 128;
  if (messages_since_check > 0 && messages_since_flush < kMaxMessagesPerFlush) {
    messages_since_check = 0;
    net::post(ioc, [this] { flush_when_idle(); });
    return;
  }
  flush_posted = false;
  std::vector<std::shared_ptr<Session>> ready;
  ready.swap(dirty);
  for (auto& s : ready) {
    s->dirty = false;
    if (!s->writing && !s->finished && !s->dead) s->write();
  }
  // Keep the vector's memory for the next round.
  ready.clear();
  if (dirty.empty()) dirty.swap(ready);
}

void LobbyServer::Impl::session_ended(ConnId id) {
  sessions.erase(id);
  if (stopping && sessions.empty()) stop_deadline.cancel();
}

void LobbyServer::Impl::begin_stop() {
  if (stopping) return;
  stopping = true;
  say("shutting down");
  beast::error_code ec;
  acceptor.close(ec);
  accept_retry.cancel();
  tick_timer.cancel();
  if (signals) signals->cancel(ec);
  if (sessions.empty()) return;
  // Each socket gets a close frame; whatever has not finished a second later is dropped.
  stop_deadline.expires_after(std::chrono::seconds(1));
  stop_deadline.async_wait([this](beast::error_code e) {
    if (!e) ioc.stop();
  });
  std::vector<std::shared_ptr<Session>> all;
  for (auto& [id, s] : sessions) all.push_back(s);
  for (auto& s : all) s->shutdown();
}

LobbyServer::LobbyServer(ServerConfig config, LogSink log)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(log))) {}

LobbyServer::~LobbyServer() = default;

bool LobbyServer::start(std::string& error) {
  Impl& m = *impl_;
  beast::error_code ec;
  m.tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                        ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                    ec);
  m.tls.use_certificate_chain_file(m.config.cert_file, ec);
  if (ec) {
    error = "cannot load certificate " + m.config.cert_file + ": " + ec.message();
    return false;
  }
  m.tls.use_private_key_file(m.config.key_file, ssl::context::pem, ec);
  if (ec) {
    error = "cannot load private key " + m.config.key_file + ": " + ec.message();
    return false;
  }
  // Idle sockets hand their TLS buffers back; it keeps thousands of them small.
  SSL_CTX_set_mode(m.tls.native_handle(), SSL_MODE_RELEASE_BUFFERS);
  // Takes all waiting records in one read instead of a read per header and body.
  SSL_CTX_set_read_ahead(m.tls.native_handle(), 1);
  // Clients do not resume sessions; keeping tickets and a cache per socket only costs memory.
  SSL_CTX_set_session_cache_mode(m.tls.native_handle(), SSL_SESS_CACHE_OFF);
  SSL_CTX_set_num_tickets(m.tls.native_handle(), 0);

  auto address = net::ip::make_address(m.config.host, ec);
  if (ec) {
    error = "bad host address " + m.config.host + ": " + ec.message();
    return false;
  }
  tcp::endpoint endpoint(address, m.config.port);
  m.acceptor.open(endpoint.protocol(), ec);
  if (!ec) m.acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) m.acceptor.bind(endpoint, ec);
  if (!ec) m.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + m.config.host + ":" + std::to_string(m.config.port) + ": " + ec.message();
    return false;
  }
  m.bound_port = m.acceptor.local_endpoint(ec).port();
  m.say("listening on " + m.config.host + ":" + std::to_string(m.bound_port));
  m.do_accept();
  m.schedule_tick();
  return true;
}

std::uint16_t LobbyServer::port() const { return impl_->bound_port; }

void LobbyServer::stop_on_signals() {
  Impl& m = *impl_;
  m.signals.emplace(m.ioc, SIGINT, SIGTERM);
  m.signals->async_wait([&m](beast::error_code ec, int signal) {
    if (ec) return;
    m.say("signal " + std::to_string(signal) + " received");
    m.begin_stop();
  });
}

void LobbyServer::run() {
  // The TLS stream reads OpenSSL's error queue only after a failure; start it empty.
  ERR_clear_error();
  impl_->ioc.run();
}

void LobbyServer::stop() {
  net::post(impl_->ioc, [m = impl_.get()] { m->begin_stop(); });
}

}  // namespace game::lobby_server

#pragma once
// A TLS stream straight on a non-blocking TCP socket, for the lobby server's
// web sockets. asio's ssl::stream keeps two 17 KiB staging buffers and an
// OpenSSL buffer pair per socket for its whole life; here OpenSSL reads and
// writes the descriptor itself, so an idle socket holds only the SSL object
// (its record buffers are handed back between messages) and every message
// skips two copies. Readiness comes from the socket's reactor (async_wait).
//
// Writes are accepted whole and in call order, so Beast's control frames and
// the session's own batches of data frames never interleave inside a frame.
// Single-threaded: everything runs on the socket's one-thread io_context.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace game::lobby_server::tls {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;

// OpenSSL's own socket BIO writes with write(2), which raises SIGPIPE when
// the peer is gone; this one sends with MSG_NOSIGNAL, so a vanished client
// only ends its session.
namespace detail {

inline int descriptor_of(BIO* bio) { return int(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))); }

inline int bio_write(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  ssize_t n = ::send(descriptor_of(bio), data, std::size_t(size), MSG_NOSIGNAL);
  if (n >= 0) return int(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) BIO_set_retry_write(bio);
  return -1;
}

inline int bio_read(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  ssize_t n = ::recv(descriptor_of(bio), data, std::size_t(size), 0);
  if (n >= 0) return int(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) BIO_set_retry_read(bio);
  return -1;
}

inline long bio_ctrl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

inline BIO_METHOD* socket_method() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "hollowtown lobby socket");
    if (m) {
      BIO_meth_set_write(m, bio_write);
      BIO_meth_set_read(m, bio_read);
      BIO_meth_set_ctrl(m, bio_ctrl);
    }
    return m;
  }();
  return method;
}

}  // namespace detail

class TlsSocket {
 public:
  using executor_type = tcp::socket::executor_type;
  using next_layer_type = tcp::socket;

  TlsSocket(tcp::socket socket, SSL_CTX* context) : socket_(std::move(socket)), ssl_(SSL_new(context)) {
    beast::error_code ec;
    socket_.non_blocking(true, ec);
    BIO* bio = ssl_ && detail::socket_method() ? BIO_new(detail::socket_method()) : nullptr;
    if (ssl_ && !bio) {
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
    if (ssl_) {
      BIO_set_data(bio, reinterpret_cast<void*>(std::intptr_t(socket_.native_handle())));
      BIO_set_init(bio, 1);
      SSL_set_bio(ssl_, bio, bio);  // one reference serves both directions
      SSL_set_accept_state(ssl_);
      // A write that waited is retried from the copy it keeps (held_).
      SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
  }
  ~TlsSocket() {
    if (ssl_) SSL_free(ssl_);
  }
  TlsSocket(const TlsSocket&) = delete;
  TlsSocket& operator=(const TlsSocket&) = delete;

  executor_type get_executor() noexcept { return socket_.get_executor(); }
  tcp::socket& next_layer() noexcept { return socket_; }

  // One piece at a time: the first buffer of a sequence that holds any bytes.
  template <class Buffer, class Buffers>
  static Buffer first_non_empty(const Buffers& bufs) {
    for (auto it = net::buffer_sequence_begin(bufs); it != net::buffer_sequence_end(bufs); ++it)
      if (Buffer b(*it); b.size() > 0) return b;
    return Buffer();
  }

  template <class Handler>  // void(beast::error_code)
  void async_handshake(Handler handler) {
    if (!ssl_) return post(std::move(handler), beast::error_code(net::error::no_memory));
    handshake_step(std::move(handler), true);
  }

  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return net::async_initiate<Token, void(beast::error_code, std::size_t)>(
        [this](auto handler, const MutableBuffers& bufs) {
          net::mutable_buffer target = first_non_empty<net::mutable_buffer>(bufs);
          if (target.size() == 0) return post(std::move(handler), beast::error_code{}, std::size_t(0));
          read_step(target, std::move(handler), true);
        },
        token, buffers);
  }

  // Writes the first non-empty buffer whole (a partial write, as the stream
  // concept allows; net::async_write asks again for the rest).
  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return net::async_initiate<Token, void(beast::error_code, std::size_t)>(
        [this](auto handler, const ConstBuffers& bufs) {
          net::const_buffer source = first_non_empty<net::const_buffer>(bufs);
          if (source.size() == 0) return post(std::move(handler), beast::error_code{}, std::size_t(0));
          write(source, false, std::move(handler));
        },
        token, buffers);
  }

  // The session's own write: `data` need not outlive the call. True when it
  // is settled at once (`ec` tells how; `handler` is dropped); false when it
  // waits, copied, and `handler(ec, n)` runs once it is written or failed.
  template <class Handler>  // void(beast::error_code, std::size_t)
  bool write_now_or_later(net::const_buffer data, Handler handler, beast::error_code& ec) {
    if (writing_) {
      write(data, true, std::move(handler));
      return false;
    }
    std::size_t n = 0;
    Step step = try_write(data, n, ec);
    if (step == Step::done || step == Step::failed) {
      write_settled();
      return true;
    }
    retry_write(step, data, true, std::move(handler));
    return false;
  }

  // Forgets writes still waiting their turn: for a session that has ended,
  // whose handlers would otherwise keep it alive through this stream.
  void drop_waiting() {
    auto gone = std::move(waiting_);
    waiting_.clear();
  }

  // Sends close_notify when the session is sound and no write is waiting.
  void send_close_notify() {
    if (!ssl_ || broken_ || writing_ || !socket_.is_open() || !SSL_is_init_finished(ssl_)) return;
    ERR_clear_error();
    SSL_shutdown(ssl_);
    ERR_clear_error();
  }

 private:
  // A write that arrived while another one waited for the socket.
  struct Waiter {
    virtual ~Waiter() = default;
    virtual void resume() = 0;
  };
  template <class F>
  struct WaiterOf final : Waiter {
    explicit WaiterOf(F f) : fn(std::move(f)) {}
    void resume() override { fn(); }
    F fn;
  };

  template <class Handler, class... Args>
  void post(Handler&& handler, Args&&... args) {
    net::post(socket_.get_executor(),
              beast::bind_front_handler(std::forward<Handler>(handler), std::forward<Args>(args)...));
  }

  // Completes at once when already inside a completion, else through post
  // (a handler never runs inside its own initiating call).
  template <class Handler, class... Args>
  void complete(bool initiating, Handler&& handler, Args&&... args) {
    if (initiating)
      post(std::forward<Handler>(handler), std::forward<Args>(args)...);
    else
      std::forward<Handler>(handler)(std::forward<Args>(args)...);
  }

  enum class Step { done, want_read, want_write, failed };

  // Once the socket is closed its descriptor number may already belong to a
  // new connection: OpenSSL must never touch it again.
  static beast::error_code closed_error() { return net::error::operation_aborted; }

  // Classifies an SSL call's result; sets `ec` when it failed.
  Step step_of(int ret, beast::error_code& ec) {
    int sys = errno;
    int err = SSL_get_error(ssl_, ret);
    switch (err) {
      case SSL_ERROR_NONE:
        return Step::done;
      case SSL_ERROR_WANT_READ:
        return Step::want_read;
      case SSL_ERROR_WANT_WRITE:
        return Step::want_write;
      case SSL_ERROR_ZERO_RETURN:
        ec = net::error::eof;
        break;
      case SSL_ERROR_SYSCALL:
        broken_ = true;
        ec = sys ? beast::error_code(sys, beast::system_category())
                 : beast::error_code(net::ssl::error::stream_truncated);
        break;
      default:
        broken_ = true;
        ec = beast::error_code(int(ERR_get_error()), net::error::get_ssl_category());
        if (!ec) ec = net::error::fault;
        break;
    }
    ERR_clear_error();
    return Step::failed;
  }

  template <class Retry>
  void wait(Step step, Retry retry) {
    socket_.async_wait(step == Step::want_read ? tcp::socket::wait_read : tcp::socket::wait_write,
                       std::move(retry));
  }

  template <class Handler>
  void handshake_step(Handler handler, bool initiating) {
    beast::error_code ec;
    if (!socket_.is_open()) return complete(initiating, std::move(handler), closed_error());
    ERR_clear_error();
    errno = 0;
    Step step = step_of(SSL_do_handshake(ssl_), ec);
    if (step == Step::done || step == Step::failed) return complete(initiating, std::move(handler), ec);
    wait(step, [this, h = std::move(handler)](beast::error_code e) mutable {
      if (e) return h(e);
      handshake_step(std::move(h), false);
    });
  }

  template <class Handler>
  void read_step(net::mutable_buffer target, Handler handler, bool initiating) {
    if (!socket_.is_open()) return complete(initiating, std::move(handler), closed_error(), std::size_t(0));
    errno = 0;  // the error queue is empty: every failure below clears it
    int n = SSL_read(ssl_, target.data(), int(std::min<std::size_t>(target.size(), INT_MAX)));
    beast::error_code ec;
    Step step = n > 0 ? Step::done : step_of(n, ec);
    if (step == Step::done) return complete(initiating, std::move(handler), ec, std::size_t(n));
    if (step == Step::failed) return complete(initiating, std::move(handler), ec, std::size_t(0));
    wait(step, [this, target, h = std::move(handler)](beast::error_code e) mutable {
      if (e) return h(e, std::size_t(0));
      read_step(target, std::move(h), false);
    });
  }

  // One SSL_write; the socket is then busy until write_settled().
  Step try_write(net::const_buffer data, std::size_t& n, beast::error_code& ec) {
    writing_ = true;
    if (!socket_.is_open()) {
      ec = closed_error();
      return Step::failed;
    }
    errno = 0;
    int ret = SSL_write(ssl_, data.data(), int(std::min<std::size_t>(data.size(), INT_MAX)));
    if (ret > 0) {
      n = std::size_t(ret);
      return Step::done;
    }
    return step_of(ret, ec);
  }

  void write_settled() {
    writing_ = false;
    held_ = std::string();
    // Waiting writers go first, so a busy writer cannot starve Beast's pongs.
    resume_next();
  }

  // `copy`: the caller's bytes die with the call, so the retry keeps its own.
  template <class Handler>
  void retry_write(Step step, net::const_buffer data, bool copy, Handler handler) {
    if (copy && held_.data() != data.data()) {
      held_.assign(static_cast<const char*>(data.data()), data.size());
      data = net::const_buffer(held_.data(), held_.size());
    }
    wait(step, [this, data, copy, h = std::move(handler)](beast::error_code e) mutable {
      std::size_t n = 0;
      Step next = e ? Step::failed : try_write(data, n, e);
      if (next == Step::done || next == Step::failed) {
        write_settled();
        return h(e, n);
      }
      retry_write(next, data, copy, std::move(h));
    });
  }

  // Beast's writes (copy false: its buffers live until it is answered) and
  // session writes that found the socket busy; answered through post.
  template <class Handler>
  void write(net::const_buffer data, bool copy, Handler handler) {
    bool own = copy && writing_;  // it waits its turn, and the caller's bytes will be gone
    std::string kept = own ? std::string(static_cast<const char*>(data.data()), data.size()) : std::string();
    auto attempt = [this, data, copy, own, kept = std::move(kept), h = std::move(handler)]() mutable {
      net::const_buffer bytes = own ? net::const_buffer(kept.data(), kept.size()) : data;
      std::size_t n = 0;
      beast::error_code ec;
      Step step = try_write(bytes, n, ec);
      if (step == Step::done || step == Step::failed) {
        write_settled();
        return post(std::move(h), ec, n);
      }
      retry_write(step, bytes, copy, std::move(h));
    };
    if (!writing_) return attempt();
    waiting_.push_back(std::make_unique<WaiterOf<decltype(attempt)>>(std::move(attempt)));
  }

  void resume_next() {
    if (writing_ || waiting_.empty()) return;
    std::unique_ptr<Waiter> next = std::move(waiting_.front());
    waiting_.pop_front();
    next->resume();
  }

  tcp::socket socket_;
  SSL* ssl_;
  bool writing_ = false;  // an SSL_write waits for the socket
  bool broken_ = false;   // a fatal error: no close_notify any more
  std::string held_;      // the plaintext of a waiting copied write
  std::deque<std::unique_ptr<Waiter>> waiting_;
};

// Beast's close handshake ends with a teardown of the stream: close_notify
// (best effort), then the TCP teardown.
inline void teardown(beast::role_type role, TlsSocket& stream, beast::error_code& ec) {
  stream.send_close_notify();
  beast::websocket::teardown(role, stream.next_layer(), ec);
}

template <class TeardownHandler>
void async_teardown(beast::role_type role, TlsSocket& stream, TeardownHandler&& handler) {
  stream.send_close_notify();
  beast::websocket::async_teardown(role, stream.next_layer(), std::forward<TeardownHandler>(handler));
}

}  // namespace game::lobby_server::tls

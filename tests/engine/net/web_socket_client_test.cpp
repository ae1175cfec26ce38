#include "engine/net/web_socket_client.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/engine/net/tls_test_server.h"

namespace engine {
namespace {

using State = WebSocketClient::State;

class WebSocketClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X letters in place, so this must be a writable array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/ht_wss_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Both names are in the certificate because the tests connect by address and by "localhost",
    // and the client checks the host name.
    ASSERT_TRUE(test::make_self_signed_certificate(dir_, "lobby", "DNS:localhost,IP:127.0.0.1"));
    server_ = std::make_unique<test::TlsTestServer>(dir_ + "/lobby.pem", dir_ + "/lobby.key");
  }
  void TearDown() override {
    // The server goes before the directory that holds its certificate and key.
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::string url(const std::string& host = "127.0.0.1") const {
    return "wss://" + host + ":" + std::to_string(server_->port()) + "/lobby";
  }
  // Polls like a frame loop until done() or a generous deadline.
  static bool pump(WebSocketClient& client, const std::function<bool()>& done) {
    // The condition is tested before the deadline, so one that already holds returns true without
    // a poll. On a timeout the result is false, and callers wrap the call in ASSERT_TRUE to stop
    // there.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      client.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::string dir_;
  std::unique_ptr<test::TlsTestServer> server_;
};

TEST_F(WebSocketClientTest, TextFramesInOrderThenCleanClose) {
  WebSocketClient client;
  // A self-signed certificate is its own issuer, so naming it as the trusted file is enough for
  // the handshake to succeed.
  client.set_trusted_certificates(dir_ + "/lobby.pem");
  ASSERT_TRUE(client.connect_to_url(url()));
  EXPECT_EQ(client.get_ready_state(), State::CONNECTING);
  // Queued while connecting: they leave in order once the socket opens.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(client.send_text("m" + std::to_string(i)));
  ASSERT_TRUE(pump(client, [&] { return client.get_available_packet_count() == 20; })) << client.get_error();
  EXPECT_EQ(client.get_ready_state(), State::OPEN);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(client.get_packet(), "m" + std::to_string(i));
  // An empty queue gives an empty string, not an error.
  EXPECT_EQ(client.get_packet(), "");

  client.close(1000, "User clicked disconnect");
  // close() changes the state at once, without a poll, and from then on send_text() refuses.
  // CLOSED follows only after the polling below.
  EXPECT_EQ(client.get_ready_state(), State::CLOSING);
  EXPECT_FALSE(client.send_text("late"));
  ASSERT_TRUE(pump(client, [&] { return client.get_ready_state() == State::CLOSED; }));
  // The code is the other side's answer; this server echoes it without a reason.
  EXPECT_EQ(client.get_close_code(), 1000);
  EXPECT_EQ(client.get_error(), "");
}

TEST_F(WebSocketClientTest, ServerCloseCodeAndReasonAreKept) {
  WebSocketClient client;
  client.set_trusted_certificates(dir_ + "/lobby.pem");
  ASSERT_TRUE(client.connect_to_url(url("localhost")));
  client.send_text("close-me");
  ASSERT_TRUE(pump(client, [&] { return client.get_ready_state() == State::CLOSED; }));
  EXPECT_EQ(client.get_close_code(), 4001);
  EXPECT_EQ(client.get_close_reason(), "bye");
  // A second connection on the same client starts clean.
  ASSERT_TRUE(client.connect_to_url(url()));
  // -1 means no close code. It has to replace the 4001 as soon as connect_to_url() returns, before
  // the first poll.
  EXPECT_EQ(client.get_close_code(), -1);
  ASSERT_TRUE(pump(client, [&] { return client.get_ready_state() == State::OPEN; }));
}

TEST_F(WebSocketClientTest, MessagesOverTheLimitAreSkippedAndTheConnectionStays) {
  WebSocketClient client;
  client.set_trusted_certificates(dir_ + "/lobby.pem");
  // Smaller than one read piece and than many pieces: both ways of arriving.
  client.set_max_message_size(1000);
  ASSERT_TRUE(client.connect_to_url(url()));
  // The limit is inclusive: 1000 bytes pass and 1001 do not. It applies to received messages, so
  // the client may send the longer ones and have them echoed back.
  const std::string at_limit(1000, 'a'), over(1001, 'b'), far_over(300 * 1024, 'c');
  for (const std::string* m : {&at_limit, &over, &far_over}) client.send_text(*m);
  client.send_text("after");
  ASSERT_TRUE(pump(client, [&] { return client.get_available_packet_count() == 4; })) << client.get_error();
  EXPECT_EQ(client.get_packet(), at_limit);
  EXPECT_FALSE(client.last_packet_too_big());
  // A skipped message keeps its place in the queue as an empty packet and counts as available.
  // last_packet_too_big() speaks of the packet just taken, so ask it before the next get_packet().
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(client.get_packet(), "");
    EXPECT_TRUE(client.last_packet_too_big());
  }
  EXPECT_EQ(client.get_packet(), "after");
  EXPECT_FALSE(client.last_packet_too_big());
  EXPECT_EQ(client.get_ready_state(), State::OPEN);
}

TEST_F(WebSocketClientTest, UntrustedOrMismatchedCertificateIsRefused) {
  // "stranger" carries the right names but another key; "elsewhere" has a certificate that can be
  // trusted but names a different host.
  ASSERT_TRUE(test::make_self_signed_certificate(dir_, "stranger", "DNS:localhost,IP:127.0.0.1"));
  ASSERT_TRUE(test::make_self_signed_certificate(dir_, "elsewhere", "DNS:lobby.invalid"));
  struct Case {
    const char* what;
    std::string server_cert;
    std::string trusted;
    std::string system_store = {};
  };
  const Case cases[] = {
      {"certificate from another issuer", "lobby", dir_ + "/stranger.pem"},
      {"system store only", "lobby", ""},
      // The system's store would trust it; the configured file alone counts.
      {"configured file replaces the system store", "lobby", dir_ + "/stranger.pem", dir_ + "/lobby.pem"},
      // Trusted issuer, but the certificate names another host.
      {"host name not in the certificate", "elsewhere", dir_ + "/elsewhere.pem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // OpenSSL reads this variable to find its default trust file. It is set or cleared on each
    // turn, so that one case cannot affect the next.
    if (c.system_store.empty())
      unsetenv("SSL_CERT_FILE");
    else
      setenv("SSL_CERT_FILE", c.system_store.c_str(), 1);
    test::TlsTestServer server(dir_ + "/" + c.server_cert + ".pem", dir_ + "/" + c.server_cert + ".key");
    WebSocketClient client;
    client.set_trusted_certificates(c.trusted);
    ASSERT_TRUE(client.connect_to_url("wss://127.0.0.1:" + std::to_string(server.port())));
    ASSERT_TRUE(pump(client, [&] { return client.get_ready_state() == State::CLOSED; }));
    EXPECT_EQ(client.get_close_code(), -1);
    EXPECT_NE(client.get_error().find("TLS handshake"), std::string::npos) << client.get_error();
    // The refusal must come before the web-socket upgrade. Each case has its own server, so this
    // count starts at zero.
    EXPECT_EQ(server.sessions_opened(), 0);
  }
  unsetenv("SSL_CERT_FILE");
}

TEST_F(WebSocketClientTest, MalformedUrlsAreRejectedAtOnce) {
  // In turn: two wrong schemes, two missing hosts, port 0, a port above 65535, letters after the
  // port, and an IPv6 bracket left open. All fail inside connect_to_url(), with no poll.
  for (const char* bad :
       {"ws://127.0.0.1:1", "https://127.0.0.1", "wss://", "wss://:443", "wss://127.0.0.1:0",
        "wss://127.0.0.1:70000", "wss://127.0.0.1:12ab", "wss://[::1"}) {
    SCOPED_TRACE(bad);
    WebSocketClient client;
    EXPECT_FALSE(client.connect_to_url(bad));
    EXPECT_EQ(client.get_ready_state(), State::CLOSED);
    EXPECT_NE(client.get_error(), "");
  }
}

TEST_F(WebSocketClientTest, CloseWhileConnectingEndsTheAttempt) {
  WebSocketClient client;
  client.set_trusted_certificates(dir_ + "/lobby.pem");
  ASSERT_TRUE(client.connect_to_url(url()));
  // No socket is open yet, so there is no closing handshake to wait for and the state skips
  // CLOSING.
  client.close(1000, "");
  EXPECT_EQ(client.get_ready_state(), State::CLOSED);
  // These polls would let an attempt still running in the background bring the client back to
  // life.
  for (int i = 0; i < 20; ++i) client.poll();
  EXPECT_EQ(client.get_ready_state(), State::CLOSED);
}

}  // namespace
}  // namespace engine

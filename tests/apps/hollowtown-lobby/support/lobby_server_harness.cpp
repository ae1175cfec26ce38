/*
 * Runs a real lobby server inside the test process and hands out clients that are already talking
 * to it. The constructor starts the server and moves its loop to a second thread, while the test
 * drives clients from its own thread. The two sides meet in the captured log, which a mutex
 * guards, and over loopback TLS, where both ends use the same shared test certificate.
 */
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"

#include <cstdio>

#include "tests/apps/hollowtown-lobby/support/test_certificate.h"

namespace game::lobby_server::testing {

ServerConfig LobbyServerHarness::test_config() {
  const TestCertificate& cert = TestCertificate::shared();
  ServerConfig c;
  c.host = "127.0.0.1";
  c.port = 0;
  c.port_given = true;
  c.cert_file = cert.cert_file;
  c.key_file = cert.key_file;
  c.secret_key = kSecret;
  c.official_credential = kOfficial;
  c.grace = std::chrono::milliseconds(300);
  return c;
}

ServerConfig LobbyServerHarness::unthrottled_config(std::size_t max_send_queue_bytes) {
  ServerConfig c = test_config();
  c.max_send_queue_bytes = max_send_queue_bytes;
  c.rate_burst = 100000;
  c.rate_per_sec = 100000;
  return c;
}

std::string LobbyServerHarness::lobby_with(Member& host, Member& guest) {
  host->send("CreateLobby", nlohmann::json::object());
  // The lobby id exists only in the server's answer, so the guest cannot join before the host has
  // read it.
  std::string id = (*host->wait_for("CreateLobby"))["lobby"]["id"];
  guest->send("JoinLobby", {{"id", id}});
  guest->wait_for("JoinLobby");
  // Frames left over from creating and joining are skipped here, so a test's next expect() is not
  // answered by one of them.
  host->drain();
  guest->drain();
  return id;
}

LobbyServerHarness::StalledReader LobbyServerHarness::join_stalled_reader() {
  StalledReader r{join("slow"), join("talker")};
  r.slow->drain();
  // Pausing comes after the drain, because the drain itself has to read frames to find its answer.
  r.slow->pause_reading();
  return r;
}

// config_ takes its copy in the initialiser list, before the body moves the parameter into the
// server.
LobbyServerHarness::LobbyServerHarness(ServerConfig config) : config_(config) {
  server_ = std::make_unique<LobbyServer>(std::move(config), [this](std::string_view line) {
    std::lock_guard lock(log_mutex_);
    log_.emplace_back(line);
  });
  std::string error;
  started_ = server_->start(error);
  if (!started_) {
    std::fprintf(stderr, "lobby server did not start: %s\n", error.c_str());
    return;
  }
  // test_config() asks for port 0, so the number clients must use is known only after start() has
  // succeeded.
  port_ = server_->port();
  thread_ = std::thread([this] { server_->run(); });
}

LobbyServerHarness::~LobbyServerHarness() {
  // stop() must come before join(), which waits for run() to return. After a failed start there is
  // no thread, and both steps are skipped.
  if (started_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<LobbyTestClient> LobbyServerHarness::connect() {
  auto client = std::make_unique<LobbyTestClient>();
  if (!client->connect(port_, TestCertificate::shared().cert_file))
    std::fprintf(stderr, "test client could not connect: %s\n", client->error().c_str());
  return client;
}

LobbyServerHarness::Member LobbyServerHarness::join(const std::string& name, bool official,
                                                    const nlohmann::json& desired_id) {
  Member m{connect(), ""};
  nlohmann::json payload{{"secretKey", official ? kOfficial : kSecret}, {"username", name}};
  if (!desired_id.is_null()) payload["desiredId"] = desired_id;
  m.client->send("Confirm", payload);
  // expect() looks at one frame only, so any other frame arriving before the Confirm answer also
  // leaves the id empty.
  if (auto answer = m.client->expect("Confirm")) {
    auto id = answer->find("webId");
    if (id != answer->end() && id->is_string()) m.id = id->get<std::string>();
  }
  return m;
}

std::vector<std::string> LobbyServerHarness::log_lines() const {
  std::lock_guard lock(log_mutex_);
  return log_;
}

bool LobbyServerHarness::logged(const std::string& part) const {
  std::lock_guard lock(log_mutex_);
  for (const auto& line : log_)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace game::lobby_server::testing

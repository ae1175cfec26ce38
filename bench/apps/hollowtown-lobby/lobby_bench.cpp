// Relay rate of the lobby server (protocol core alone, and over wss on one
// server thread) and the resident memory of 1,000 idle connections.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "apps/hollowtown-lobby/lobby_core.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"

using namespace game::lobby_server;
using namespace game::lobby_server::testing;
using Json = nlohmann::json;

namespace {

// Throws the frames away and keeps only totals, so no socket cost enters the core's figure.
struct CountingOutbox : LobbyOutbox {
  std::size_t frames = 0, bytes = 0;
  void send(ConnId, const Frame& f) override {
    ++frames;
    bytes += f->size();
  }
};

// Raises the limits on message rate and send queue (to 256 MiB), so that the benchmarks measure
// relaying and not throttling.
ServerConfig unlimited(ServerConfig c) {
  c.rate_burst = 1e9;
  c.rate_per_sec = 1e9;
  c.max_send_queue_bytes = 256 * 1024 * 1024;
  return c;
}

// The protocol work of one relayed Offer: parse, checks, stamp, serialise.
void BM_CoreRelayOffer(benchmark::State& state) {
  ServerConfig config = unlimited(ServerConfig{});
  config.secret_key = "k";
  CountingOutbox out;
  LobbyCore core(config, out, nullptr, 1);
  // One time stamp serves the whole run: the loop never reads the clock here, and the core is
  // shown no passing time.
  auto now = Clock::now();
  core.on_open(1, now);
  core.on_open(2, now);
  core.on_message(1, R"({"action":"Confirm","payload":{"secretKey":"k","username":"a","desiredId":"100"}})",
                  now);
  core.on_message(2, R"({"action":"Confirm","payload":{"secretKey":"k","username":"b","desiredId":"200"}})",
                  now);
  std::string offer = Json{{"action", "Offer"},
                           {"payload", {{"peer", 200}, {"orgPeer", "100"}, {"data", std::string(60, 's')}}}}
                          .dump();
  // Opening and confirming may already have sent frames; the item count takes only those sent in
  // the loop.
  std::size_t before = out.frames;
  for (auto _ : state) core.on_message(1, offer, now);
  state.SetItemsProcessed(std::int64_t(out.frames - before));
}
BENCHMARK(BM_CoreRelayOffer);

// Small Offers relayed between client pairs over TLS; the server runs on one
// thread, each pair's sender and receiver on their own.
void BM_WssRelay(benchmark::State& state) {
  const int pairs = int(state.range(0));
  constexpr int kPerPair = 20000;
  LobbyServerHarness server(unlimited(LobbyServerHarness::test_config()));
  std::vector<LobbyServerHarness::Member> senders, receivers;
  for (int i = 0; i < pairs; ++i) {
    senders.push_back(server.join("s" + std::to_string(i)));
    receivers.push_back(server.join("r" + std::to_string(i)));
  }
  // The receivers below count every message they read, whatever its kind, so anything left over
  // from joining has to be gone first.
  for (auto& m : senders) m->drain();
  for (auto& m : receivers) m->drain();
  std::int64_t relayed = 0;
  for (auto _ : state) {
    std::atomic<int> received{0};
    std::vector<std::thread> threads;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < pairs; ++i) {
      threads.emplace_back([&, i] {
        std::string offer =
            Json{{"action", "Offer"},
                 {"payload", {{"peer", receivers[i].id}, {"orgPeer", "0"}, {"data", "v=0 small"}}}}
                .dump();
        for (int n = 0; n < kPerPair; ++n) senders[i]->send_text(offer);
      });
      threads.emplace_back([&, i] {
        for (int n = 0; n < kPerPair; ++n) {
          // Ten seconds without a message end this receiver, so a lost Offer cannot hang the run;
          // only those that arrived are counted.
          if (!receivers[i]->read_text(std::chrono::seconds(10))) break;
          // Relaxed order is enough, as the total is read only after every thread is joined.
          received.fetch_add(1, std::memory_order_relaxed);
        }
      });
    }
    for (auto& t : threads) t.join();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // UseManualTime makes this the iteration's time, thread start and join included. With 8 pairs,
    // 8 * 20000 = 160000 Offers are sent in it.
    state.SetIterationTime(secs);
    relayed += received.load();
  }
  state.SetItemsProcessed(relayed);
  state.counters["relayed_per_s"] = benchmark::Counter(double(relayed), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WssRelay)->Arg(1)->Arg(4)->Arg(8)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// Resident memory in KiB, from a line such as "VmRSS:   2048 kB": stol skips the blanks and stops
// before the unit. Gives -1 when there is no such line.
long rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The program itself in its own process, so only the server's memory counts.
void BM_IdleConnectionsRss(benchmark::State& state) {
  const int clients = int(state.range(0));
  const TestCertificate& cert = TestCertificate::shared();
  std::string key_file = cert.dir + "/bench-secret.txt";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // server starts.
  std::ofstream(key_file) << LobbyServerHarness::kSecret << "\n";
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) return state.SkipWithError("pipe");
    pid_t pid = fork();
    if (pid == 0) {
      // The server's standard error goes into the pipe, where the parent looks for the port the
      // system chose for "--port 0".
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      execl(HT_LOBBY_EXECUTABLE, HT_LOBBY_EXECUTABLE, "--port", "0", "--cert", cert.cert_file.c_str(),
            "--key", cert.key_file.c_str(), "--secret-key-file", key_file.c_str(), nullptr);
      _exit(127);
    }
    // With the parent's write end closed, read returns 0 once the server is gone.
    close(fds[1]);
    std::string seen;
    std::smatch match;
    std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
    char buf[256];
    // Up to 250 polls of 20 ms, about five seconds at most. Text is gathered in `seen`, since a
    // log line may come in pieces; `match` points into it, so it must not change before the port
    // is read.
    for (int i = 0; i < 250 && !std::regex_search(seen, match, listening); ++i) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, std::size_t(n));
      }
    }
    if (match.empty()) return state.SkipWithError("server did not start");
    auto port = std::uint16_t(std::stoi(match[1]));
    // Drain the server's log so its pipe never fills.
    std::atomic<bool> done{false};
    // The thread has `buf` to itself from here on, and the 50 ms timeout lets it notice `done`.
    std::thread drain([&] {
      while (!done) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 50) > 0 && read(fds[0], buf, sizeof buf) <= 0) break;
      }
    });
    long base = rss_kib(pid);
    std::vector<std::unique_ptr<LobbyTestClient>> conns;
    int confirmed = 0;
    for (int i = 0; i < clients; ++i) {
      auto c = std::make_unique<LobbyTestClient>();
      if (!c->connect(port, cert.cert_file)) break;
      c->send("Confirm",
              {{"secretKey", LobbyServerHarness::kSecret}, {"username", "idle" + std::to_string(i)}});
      if (c->expect("Confirm")) ++confirmed;
      conns.push_back(std::move(c));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long loaded = rss_kib(pid);
    state.counters["clients"] = confirmed;
    state.counters["rss_base_MiB"] = double(base) / 1024.0;
    state.counters["rss_loaded_MiB"] = double(loaded) / 1024.0;
    // Growth from 20480 to 61440 KiB over 1000 confirmed clients gives 40.96 KiB each.
    state.counters["KiB_per_conn"] = confirmed ? double(loaded - base) / confirmed : 0;
    conns.clear();
    // The drain goes on until the server has exited, so its last log lines cannot block it. The
    // descriptor is closed only after the thread that polls it has been joined.
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    done = true;
    drain.join();
    close(fds[0]);
  }
}
BENCHMARK(BM_IdleConnectionsRss)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// From Start to a playable match, and a player's memory in it, with each
// game in its own process as players run them, on 127.0.0.1. "Playable" is
// the first frame at which the local survivor moves under held input (the
// test client's report). The loading screen, which runs its own imitated
// progress whatever the work, still covers the view then; the time until it
// has gone is reported beside.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/apps/hollowtown/match_processes.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace hollowtown_test;
using Harness = game::lobby_server::testing::LobbyServerHarness;
namespace fs = std::filesystem;

namespace {
// "VmRSS" (resident now) or "VmHWM" (its peak) of a process, in MiB.
double memory_mib(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(line.find(':') + 1)) / 1024.0;
  return -1;
}

double ms_between(int64_t from_ns, int64_t to_ns) { return double(to_ns - from_ns) / 1e6; }

bool wait_for(const std::function<bool()>& done, double seconds, std::vector<ChildProcess*> alive) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    for (ChildProcess* p : alive)
      if (!p->running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

fs::path run_dir(const char* tag) {
  fs::path dir = fs::temp_directory_path() / ("ht_bench_match_" + std::to_string(getpid()) + "_" + tag);
  fs::remove_all(dir);
  return dir;
}

std::vector<std::string> client_args(std::vector<std::string> args, bool window) {
  if (window) args.push_back("--window");
  args.insert(args.end(), {"--seconds", "60"});
  return args;
}

// Figures summed over the iterations and reported as their mean.
void add(benchmark::State& state, const std::string& name, double value) {
  state.counters[name] = benchmark::Counter(state.counters[name].value + value, benchmark::Counter::kAvgIterations);
}

// A process's memory in the running match: resident now and at its peak.
void count_memory(benchmark::State& state, const char* who, const ChildProcess& p) {
  add(state, std::string(who) + "_rss_MiB", memory_mib(p.pid(), "VmRSS"));
  add(state, std::string(who) + "_peak_rss_MiB", memory_mib(p.pid(), "VmHWM"));
}

bool display_for(benchmark::State& state, bool window) {
  if (!window) return true;
  if (XvfbDisplay::shared().ok()) return true;
  state.SkipWithError("Xvfb not available");
  return false;
}

// A player creates a lobby, a second joins it, the first presses Start.
void BM_PeerHostedMatchStart(benchmark::State& state) {
  bool window = state.range(0) != 0;
  if (!display_for(state, window)) return;
  Harness lobby_server;
  for (auto _ : state) {
    fs::path dir = run_dir("hosted");
    ChildProcess host(HT_TEST_CLIENT_BINARY, client_args({"--host", "2", "--name", "Ana"}, window),
                      lobby_env(lobby_server, dir / "host"), dir / "host.log");
    // The second game starts once the first is connected: two windows
    // opened at the same instant on a display without a window manager can
    // leave one waiting for the display forever.
    ClientReport h, g;
    wait_for([&] { return !read_client(host).id.empty(); }, 20, {&host});
    ChildProcess guest(HT_TEST_CLIENT_BINARY, client_args({"--join-open", "--name", "Bo"}, window),
                       lobby_env(lobby_server, dir / "guest"), dir / "guest.log");
    bool ok = wait_for([&] {
      h = read_client(host);
      g = read_client(guest);
      return h.start && h.playable && g.playable && h.uncovered && g.uncovered && h.players.size() == 2 &&
             g.players.size() == 2;
    }, 40, {&host, &guest});
    if (!ok) {
      state.SkipWithError(("no playable match; host:\n" + host.tail(10) + "guest:\n" + guest.tail(10)).c_str());
      return;
    }
    double host_ms = ms_between(*h.start, *h.playable), guest_ms = ms_between(*h.start, *g.playable);
    add(state, "host_to_playable_ms", host_ms);
    add(state, "guest_to_playable_ms", guest_ms);
    add(state, "host_to_uncovered_ms", ms_between(*h.start, *h.uncovered));
    add(state, "guest_to_uncovered_ms", ms_between(*h.start, *g.uncovered));
    state.SetIterationTime(std::max(host_ms, guest_ms) / 1000.0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    count_memory(state, "host", host);
    count_memory(state, "guest", guest);
  }
}

// A player joins the dedicated server's running match.
void BM_JoinDedicatedServerMatch(benchmark::State& state) {
  bool window = state.range(0) != 0;
  if (!display_for(state, window)) return;
  Harness lobby_server;
  for (auto _ : state) {
    fs::path dir = run_dir("server");
    ChildProcess server(HT_GAME_BINARY, {"--server"}, lobby_env(lobby_server, dir / "server", true),
                        dir / "server.log");
    ChildProcess player(HT_TEST_CLIENT_BINARY, client_args({"--join-official", "--name", "Ana"}, window),
                        lobby_env(lobby_server, dir / "player"), dir / "player.log");
    ClientReport p;
    bool ok = wait_for([&] {
      p = read_client(player);
      return p.join && p.playable && p.uncovered && p.players.size() == 1;
    }, 40, {&server, &player});
    if (!ok) {
      state.SkipWithError(("no playable match; server:\n" + server.tail(10) + "player:\n" + player.tail(10)).c_str());
      return;
    }
    double join_ms = ms_between(*p.join, *p.playable);
    add(state, "join_to_playable_ms", join_ms);
    add(state, "join_to_uncovered_ms", ms_between(*p.join, *p.uncovered));
    state.SetIterationTime(join_ms / 1000.0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    count_memory(state, "player", player);
    count_memory(state, "server", server);
    server.stop(SIGINT, 10);
  }
}
// Resident pages of a process that belong to shared libraries, in MiB
// (HT_BENCH_VERBOSE lists every mapping's share).
double library_mib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::map<std::string, double> by_mapping;
  std::string mapping;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, name;
    if (fields >> range >> perms >> offset >> device >> inode && range.find('-') != std::string::npos &&
        perms.size() == 4) {
      fields >> name;
      mapping = name.empty() ? "[anonymous]" : name;
    } else if (line.rfind("Rss:", 0) == 0) {
      by_mapping[mapping] += std::stod(line.substr(4));
    }
  }
  double kib = 0;
  std::vector<std::pair<double, std::string>> sorted;
  for (const auto& [name, k] : by_mapping) {
    if (name.find(".so") != std::string::npos) kib += k;
    sorted.emplace_back(k, name);
  }
  if (std::getenv("HT_BENCH_VERBOSE")) {
    std::sort(sorted.rbegin(), sorted.rend());
    for (const auto& [k, name] : sorted) fprintf(stderr, "%8.0f KiB %s\n", k, name.c_str());
  }
  return kib / 1024.0;
}

// The dedicated server's memory: idle once it is ready (its official lobby
// open, nobody in it), then in a match that `range(0)` players have joined.
// Aim: idle under 40 MiB resident (44.6 when it mapped the window, GL and
// sound libraries it never uses).
void BM_DedicatedServerMemory(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  Harness lobby_server;
  for (auto _ : state) {
    fs::path dir = run_dir("server_memory");
    ChildProcess server(HT_GAME_BINARY, {"--server"}, lobby_env(lobby_server, dir / "server", true),
                        dir / "server.log");
    auto ready = [&] {
      for (const std::string& line : server.lines())
        if (line.find("[SERVER] Servidor pronto!") != std::string::npos) return true;
      return false;
    };
    if (!wait_for(ready, 30, {&server})) {
      state.SkipWithError(("server not ready:\n" + server.tail(10)).c_str());
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    add(state, "idle_rss_MiB", memory_mib(server.pid(), "VmRSS"));
    add(state, "idle_library_MiB", library_mib(server.pid()));
    if (players == 0) continue;
    std::vector<std::unique_ptr<ChildProcess>> clients;
    std::vector<ChildProcess*> alive{&server};
    for (int i = 0; i < players; ++i) {
      std::string tag = "player" + std::to_string(i);
      clients.push_back(std::make_unique<ChildProcess>(
          HT_TEST_CLIENT_BINARY, client_args({"--join-official", "--name", "P" + std::to_string(i)}, false),
          lobby_env(lobby_server, dir / tag), dir / (tag + ".log")));
      alive.push_back(clients.back().get());
    }
    bool ok = wait_for([&] {
      for (auto& c : clients) {
        ClientReport r = read_client(*c);
        if (!r.playable || static_cast<int>(r.players.size()) != players) return false;
      }
      return true;
    }, 120, alive);
    if (!ok) {
      state.SkipWithError(("no match of " + std::to_string(players) + "; server:\n" + server.tail(10) +
                           "first player:\n" + clients[0]->tail(10)).c_str());
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    add(state, "match_rss_MiB", memory_mib(server.pid(), "VmRSS"));
    add(state, "match_peak_rss_MiB", memory_mib(server.pid(), "VmHWM"));
    add(state, "match_library_MiB", library_mib(server.pid()));
    add(state, "player_rss_MiB", memory_mib(clients[0]->pid(), "VmRSS"));
    server.stop(SIGINT, 10);
  }
}
}  // namespace

BENCHMARK(BM_DedicatedServerMemory)->ArgName("players")->Arg(0)->Arg(12)->Iterations(1)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_PeerHostedMatchStart)->ArgName("window")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_JoinDedicatedServerMatch)->ArgName("window")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);

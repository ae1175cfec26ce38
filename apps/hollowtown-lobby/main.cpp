// hollowtown-lobby: the stand-in lobby server that players meet on.
#include <sys/resource.h>

#include <cstdio>
#include <iostream>

#include "apps/hollowtown-lobby/lobby_server.h"

using game::lobby_server::LobbyServer;
using game::lobby_server::ServerConfig;

namespace {

// Thousands of sockets need more descriptors than the usual soft limit.
void raise_descriptor_limit() {
  rlimit lim{};
  // Lifts the soft limit to the hard one, which needs no privilege. A failure is ignored and the
  // server runs with the old limit.
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
}

}  // namespace

// Exit code 2 means bad options or key files, 1 that the server could not start, 0 help or a
// normal end.
int main(int argc, char** argv) {
  ServerConfig config;
  std::string error;
  if (!ServerConfig::parse(argc, argv, config, error)) {
    // parse() returns false for help too and marks it with this text, so usage goes to stdout as a
    // success.
    if (error == "help") {
      std::cout << ServerConfig::usage();
      return 0;
    }
    std::cerr << "hollowtown-lobby: " << error << "\n" << ServerConfig::usage();
    return 2;
  }
  if (!config.load_keys(error)) {
    std::cerr << "hollowtown-lobby: " << error << "\n";
    return 2;
  }
  raise_descriptor_limit();
  LobbyServer server(config, [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  });
  if (!server.start(error)) {
    std::cerr << "hollowtown-lobby: " << error << "\n";
    return 1;
  }
  server.stop_on_signals();
  server.run();
  return 0;
}

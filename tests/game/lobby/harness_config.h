#pragma once

#include <string>

#include "game/lobby/lobby_config.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"

namespace game::testing {

// A game's lobby settings for the harness's stand-in server on 127.0.0.1.
inline LobbyConfig harness_config(const game::lobby_server::testing::LobbyServerHarness& h,
                                  std::string official_key = "TEST-OFFICIAL-KEY-123") {
  LobbyConfig c;
  c.server = "127.0.0.1:" + std::to_string(h.port());
  c.secret_key = game::lobby_server::testing::LobbyServerHarness::kSecret;
  c.ca_file = game::lobby_server::testing::TestCertificate::shared().cert_file;
  c.official_key = std::move(official_key);
  // The same grace on both sides, as a deployment sets it.
  c.grace_ms = int(h.config().grace.count());
  return c;
}

}  // namespace game::testing

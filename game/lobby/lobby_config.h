#pragma once

#include <string>

namespace game {

class SettingsData;

// Where the lobby server is and the keys its clients share. Defaults reach
// the local stand-in server that scripts/play starts; the settings file's
// "lobby" section and environment variables point elsewhere. None of these
// values is ever logged.
struct LobbyConfig {
  // host or host:port, no scheme ("wss://" is always used).
  std::string server = "127.0.0.1:8443";
  // The shared key every client sends in Confirm.
  std::string secret_key;
  // PEM file of the certificate (or CA) the game trusts for the lobby server;
  // empty: the system's store.
  std::string ca_file;
  // The official key (21 characters) shared by the dedicated server and
  // clients. No default: without one no lobby counts as official, and a
  // dedicated server hosts nothing.
  std::string official_key;
  // The dedicated server's own Confirm key, when it has one.
  std::string official_credential;
  // One STUN server ("stun:host:port"), empty for none: local play needs none.
  std::string stun_server;
  // The only local address WebRTC candidates use ("127.0.0.1" keeps local
  // play and tests on this machine); empty gathers every interface, which
  // play across the internet needs.
  std::string ice_address = "127.0.0.1";
  // How long the lobby server keeps a user whose connection dropped in its
  // lobby, waiting for a reconnect (the stand-in's --grace-ms, same default).
  // A host that vanished is only taken as gone by an answer given after it.
  int grace_ms = 5000;
  // Seconds a connection attempt may take from the first packet to the
  // Confirm answer; a server that takes the connection and never answers is
  // given up after it, like one that cannot be reached.
  double connect_timeout = 15.0;
  // Seconds a mesh link may take to come up before the side that offers
  // gives it up and negotiates it again; the second attempt waits twice as
  // long, the third and later ones three times. Links come up in well under
  // a second, in a few seconds on a loaded machine.
  double link_setup_timeout = 10.0;

  // Settings file "lobby" section, then HOLLOWTOWN_LOBBY_* environment
  // variables; key files default to the ones scripts/lobby-cert writes in the
  // per-user data folder. The official key given as a value
  // (HOLLOWTOWN_OFFICIAL_KEY, else "official_key") wins over its file.
  static LobbyConfig load(const SettingsData* settings);
  std::string url() const { return "wss://" + server; }
};

// The file's first line, trimmed; empty when unreadable.
std::string read_key_file(const std::string& path);

}  // namespace game

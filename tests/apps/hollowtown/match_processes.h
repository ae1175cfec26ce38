#pragma once

// Starting a match out of separate processes: the lobby settings every
// process of the game reads, and what the processes report on their output.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"
#include "tests/apps/hollowtown/child_process.h"

namespace hollowtown_test {

inline constexpr const char* OFFICIAL_KEY = "TEST-OFFICIAL-KEY-123";

// The environment that points a game at the harness's lobby server on
// 127.0.0.1, with its data in `data_dir`; the dedicated server also gets the
// official credential.
inline std::vector<std::string> lobby_env(const game::lobby_server::testing::LobbyServerHarness& h,
                                          const std::filesystem::path& data_dir, bool official = false) {
  using H = game::lobby_server::testing::LobbyServerHarness;
  std::filesystem::create_directories(data_dir);
  auto write = [&](const char* name, const char* text) {
    std::ofstream(data_dir / name) << text << "\n";
    return (data_dir / name).string();
  };
  std::vector<std::string> env = {
      "HOLLOWTOWN_LOBBY_SERVER=127.0.0.1:" + std::to_string(h.port()),
      "HOLLOWTOWN_LOBBY_CA_FILE=" + game::lobby_server::testing::TestCertificate::shared().cert_file,
      "HOLLOWTOWN_LOBBY_SECRET_KEY_FILE=" + write("secret.txt", H::kSecret),
      "HOLLOWTOWN_OFFICIAL_KEY=" + std::string(OFFICIAL_KEY),
      "HOLLOWTOWN_DATA_DIR=" + data_dir.string(),
      "ALSOFT_DRIVERS=null"};
  if (official) env.push_back("HOLLOWTOWN_OFFICIAL_CREDENTIAL_FILE=" + write("credential.txt", H::kOfficial));
  return env;
}

// What a test client (tests/apps/hollowtown/driver) has reported so far.
struct ClientReport {
  std::string id;
  std::set<std::string> players;
  std::string host;
  // The in-game menu's rows, once it was opened.
  std::optional<std::set<std::string>> menu;
  bool in_match = false;
  std::optional<int64_t> start, started, join, playable, uncovered;
  // When the host's late-join categories had all arrived.
  std::optional<int64_t> synced;
  // The other survivors the local one saw last ("sees A,B zombies Z animals C").
  std::set<std::string> sees;
  bool sight_reported = false;
  // The last reports: own inventory ("S=PxN;... weight W"), the panel shown,
  // and each other survivor's looks ("body=S#C legs=...").
  std::string inventory;
  std::string ground;
  bool ground_seen = false;
  bool open = false;
  std::map<std::string, std::string> looks;
  // The local survivor's status icons ("ICON:GRADE,...", "-" for none).
  std::string moodles;
  // The own vitals ("health=H ... alive=A"), every death-screen report in
  // order, and each other survivor's last life report ("alive=A dead=D pose=P").
  std::string vitals;
  std::vector<std::string> death_screen;
  std::map<std::string, std::string> life;
  // The feed's lines as they came, and the frames of each peer's voice
  // played so far.
  std::vector<std::string> feed;
  std::map<std::string, int64_t> voice;
  bool said = false, talked = false;
  // The footsteps played of each survivor ("road=N grass=N house=N"), the
  // last report, and the lines shown in bubbles over the others.
  std::map<std::string, std::string> steps;
  std::map<std::string, std::vector<std::string>> bubbles;
  // Each container's last report ("inside A,B open 0|1 slots S1,..."), and
  // the --loot step's take ("NAME N PxK").
  std::map<std::string, std::string> loot;
  std::string took;
  // The zombies and chickens near the own survivor, last reported
  // ("zombies Z patrol P chasing C chickens K").
  std::string near;
  // What the spawn manager holds on that peer ("zombies Z chickens C count Z2/C2").
  std::string spawned;
  // The dead zombies on this peer, last reported ("zombies dead N").
  std::string zombies_dead;
  // The --zombie zombie's health on that peer, as reported ("zombie health H"),
  // and the --shoot shot ("shot ammo A hits Z").
  std::vector<std::string> zombie_health;
  std::string shot;
  // Where the --chicken chicken stood at each report.
  std::vector<std::pair<float, float>> chicken;
};

// The comma-separated names of "A,B" (none for an empty text).
inline std::set<std::string> split_names(const std::string& list) {
  std::set<std::string> out;
  for (size_t at = 0; at < list.size();) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    if (comma > at) out.insert(list.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

inline ClientReport read_client(const ChildProcess& p) {
  ClientReport r;
  const std::string tag = "[TEST CLIENT] ";
  for (const std::string& line : p.lines()) {
    if (line.rfind(tag, 0) != 0) continue;
    std::string rest = line.substr(tag.size());
    auto word = rest.substr(0, rest.find(' '));
    std::string value = rest.size() > word.size() ? rest.substr(word.size() + 1) : "";
    // A time keeps its first report (a running match may be started again).
    auto time = [&](std::optional<int64_t>& t) {
      if (!t) t = std::stoll(value);
    };
    if (word == "id") r.id = value;
    if (word == "start") time(r.start);
    if (word == "started") time(r.started);
    if (word == "join") time(r.join);
    if (word == "playable") time(r.playable);
    if (word == "uncovered") time(r.uncovered);
    if (word == "synced") time(r.synced);
    if (word == "menu") r.menu = split_names(value);
    if (word == "inventory") r.inventory = value;
    if (word == "ground") {
      r.ground = value;
      r.ground_seen = r.ground_seen || !value.empty();
    }
    if (word == "open") r.open = value == "1";
    if (word == "loot") {
      size_t space = value.find(' ');
      r.loot[value.substr(0, space)] = space == std::string::npos ? "" : value.substr(space + 1);
    }
    if (word == "took") r.took = value;
    if (word == "near") r.near = value;
    if (word == "spawned") r.spawned = value;
    if (word == "zombies" && value.rfind("dead ", 0) == 0) r.zombies_dead = value.substr(5);
    if (word == "zombie" && value.rfind("health ", 0) == 0) r.zombie_health.push_back(value.substr(7));
    if (word == "shot") r.shot = value;
    if (word == "chicken" && value.find(',') != std::string::npos)
      r.chicken.emplace_back(std::stof(value), std::stof(value.substr(value.find(',') + 1)));
    if (word == "looks") {
      size_t space = value.find(' ');
      r.looks[value.substr(0, space)] = space == std::string::npos ? "" : value.substr(space + 1);
    }
    if (word == "moodles") r.moodles = value;
    if (word == "vitals") r.vitals = value;
    if (word == "death_screen") r.death_screen.push_back(value);
    if (word == "life") {
      size_t space = value.find(' ');
      r.life[value.substr(0, space)] = space == std::string::npos ? "" : value.substr(space + 1);
    }
    if (word == "feed") r.feed.push_back(value);
    if (word == "said") r.said = true;
    if (word == "talked") r.talked = true;
    if (word == "voice") {
      // "voice ID frames N"
      size_t at = value.find(" frames ");
      if (at != std::string::npos) r.voice[value.substr(0, at)] = std::stoll(value.substr(at + 8));
    }
    if (word == "steps" || word == "bubble") {
      size_t space = value.find(' ');
      std::string who = value.substr(0, space), what = space == std::string::npos ? "" : value.substr(space + 1);
      if (word == "steps")
        r.steps[who] = what;
      else
        r.bubbles[who].push_back(what);
    }
    if (word == "players") {
      // "players A,B host H" (no names: "players  host H")
      r.in_match = true;
      r.players = split_names(value.substr(0, value.find(" host ")));
      r.host = value.substr(value.find(" host ") + 6);
    }
    if (word == "sees") {
      // "sees A,B zombies Z animals C" (nobody: "sees  zombies Z ...")
      r.sight_reported = true;
      r.sees = split_names(value.substr(0, value.find(" zombies ")));
    }
  }
  return r;
}

// The survivors a dedicated server holds, from its start and leave lines.
inline std::set<std::string> read_server_players(const ChildProcess& p) {
  std::set<std::string> players;
  const std::string start = "[SERVER] Player ", started = " iniciado no servidor", left = " left the server";
  for (const std::string& line : p.lines()) {
    size_t at = line.find(start);
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at + start.size());
    if (size_t e = rest.find(started); e != std::string::npos) players.insert(rest.substr(0, e));
    if (size_t e = rest.find(left); e != std::string::npos) players.erase(rest.substr(0, e));
  }
  return players;
}

}  // namespace hollowtown_test

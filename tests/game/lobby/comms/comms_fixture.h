#pragma once

// Peers on the loopback hub, each with the core services, a lobby fed its
// record by hand (with the communication mode), the voice carrier, a mixer
// that records what reaches the speakers, and one survivor per peer built
// from the real player scene: the communication tests' multi-peer fixture.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/audio/capture_source.h"
#include "engine/core/scene_tree.h"
#include "engine/io/audio_stream.h"
#include "game/core/services.h"
#include "game/lobby/comms/comms_services.h"
#include "game/lobby/comms/lobby_feed.h"
#include "game/lobby/comms/voice_chat.h"
#include "game/lobby/comms/voice_manager.h"
#include "game/lobby/lobby_system.h"
#include "game/player/player.h"
#include "game/player/player_scene.h"
#include "tests/support/loopback_cluster.h"
#include "tests/support/wav_file.h"

namespace comms_test {
using namespace engine;
using namespace game;

inline std::string temp_path(const std::string& tag) {
  static int serial = 0;
  return (std::filesystem::temp_directory_path() /
          ("ht_comms_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + "_" + tag))
      .string();
}

// Files a fixture's trees write (their settings), gone with the fixture:
// declared before the trees, it outlives them.
struct TempFiles {
  std::vector<std::string> paths;
  std::string make(const std::string& tag) { return paths.emplace_back(temp_path(tag)); }
  ~TempFiles() {
    std::error_code ec;
    for (const std::string& p : paths) std::filesystem::remove(p, ec);
  }
};

// A lobby record: the first player is the host; each player has a name and
// a colour; the data carries the mode.
inline constexpr const char* OFFICIAL_KEY = "test-official-key";
inline Variant lobby_of(const std::vector<int>& ids, int64_t mode, bool started = true, int official = 0) {
  static const char* colours[] = {"ff1493ff", "00ffffff", "4169e1ff", "ff7f50ff"};
  Array players;
  for (size_t i = 0; i < ids.size(); ++i) {
    Dictionary meta{{"color", colours[i % 4]}};
    if (ids[i] == official) meta.set("official_key", OFFICIAL_KEY);
    players.push_back(Dictionary{{"id", std::to_string(ids[i])},
                                 {"username", "P" + std::to_string(ids[i])},
                                 {"metadata", meta}});
  }
  Dictionary data{{"communication_mode", mode}};
  if (started) data.set("match_in_progress", true);
  return Dictionary{{"id", "L1"}, {"players", players}, {"lobbyData", data}};
}

// Everything the mixer sends to the speakers, by its loudest sample.
struct Speakers : AudioOutput {
  float peak = 0;
  void write(const float* stereo, int n) override {
    for (int i = 0; i < 2 * n; ++i) peak = std::max(peak, std::abs(stereo[i]));
  }
};

using test::tone_sequence;

// Writes the stream as a WAV and reads it back, as the game reads a file.
inline std::shared_ptr<AudioStream> through_wav(const std::shared_ptr<AudioStream>& a) {
  std::string path = temp_path("voice.wav");
  test::write_wav(*a, path);
  auto back = AudioStream::load_file(path);
  std::filesystem::remove(path);
  return back;
}

struct CommsMatch {
  TempFiles files;
  test::LoopbackCluster cluster;
  std::vector<int> ids;
  std::map<int, LobbySystem*> lobby;
  std::map<int, Speakers> speakers;
  std::map<int, Node2D*> container;

  // `official`: that peer is the official server (it has no survivor).
  explicit CommsMatch(std::vector<int> peer_ids, int64_t mode = 1, int official = 0)
      : cluster(peer_ids), ids(peer_ids) {
    for (int id : ids) {
      SceneTree& t = cluster.tree(id);
      install_core_services(t, {files.make("settings.cfg")});
      LobbyConfig config;
      config.official_key = OFFICIAL_KEY;
      lobby[id] = t.get_root()->create_child<LobbySystem>(config);
      lobby[id]->signal_lobby_changed.emit(lobby_of(ids, mode, true, official));
      install_comms_services(t);
      AudioServer::of(&t)->set_output(&speakers[id]);
      container[id] = t.get_root()->create_child<Node2D>("player_container");
    }
    for (int id : ids)
      for (int owner : ids) {
        if (owner == official) continue;
        auto p = build_player_scene();
        p->set_name(std::to_string(owner));
        p->set_multiplayer_authority(owner);
        container[id]->add_child(std::move(p));
      }
    cluster.frame(3);
  }
  SceneTree& tree(int id) { return cluster.tree(id); }
  Player* player(int on, int owner) {
    return container[on]->get_node<Player>(NodePath(std::to_string(owner)));
  }
  LobbyFeed* feed(int id) { return player(id, id)->get_node<LobbyFeed>("ui/lobby_feed"); }
  VoiceChat* voice(int on, int owner) { return player(on, owner)->get_node<VoiceChat>("body/VoiceChat"); }
  // The voice node that takes this peer's incoming packets.
  VoiceChat* receiver(int on) { return dynamic_cast<VoiceChat*>(tree(on).get_first_node_in_group("local_player")); }
  VoiceManager* manager(int on) { return tree(on).get_root()->get_node<VoiceManager>("VoiceManager"); }
  // Where `owner`'s survivor stands, on every peer.
  void place(int owner, Vector2 at) {
    for (int id : ids) player(id, owner)->set_position(at);
  }
  void set_mode(int64_t mode) {
    for (int id : ids) lobby[id]->signal_lobby_changed.emit(lobby_of(ids, mode));
  }
  void speak_from(int id, std::shared_ptr<AudioStream> recording) {
    AudioServer::of(&tree(id))->set_capture_source(std::make_unique<StreamCaptureSource>(std::move(recording)));
  }
  float bus_peak(int id, const char* bus) {
    AudioServer* s = AudioServer::of(&tree(id));
    return s->get_bus_peak(s->get_bus_index(bus));
  }
};

}  // namespace comms_test

// hollowtown-test-client: the game as a player runs it, without a window
// unless asked for one, with the lobby steps a person would click done from
// the command line. Tests and benchmarks start it as a separate process; the
// game program itself is unchanged (without a window it is always a
// dedicated server).
//
//   --name NAME          the lobby name (default "Tester")
//   --join-official      join the official lobby once its match runs
//   --host N             create a lobby and start it once N players are in it
//   --join-open          join the first lobby that is neither official nor started
//   --open-menu          once playable, press Escape to open the in-game menu
//   --window             open the game's window (needs DISPLAY)
//   --seconds S          quit after S seconds (default 120)
//   --data-dir DIR       the per-user data folder, as for the game
//   --approach           once playable, walk (sprinting) toward the nearest other survivor
//                        and stop about 150 units from it, facing it
//   --give P:N,P:N       once the survivor is up, put N of item P (a texture path) in
//                        the first free general slots (a stand-in for finding them)
//   --wear P,P           then drop each item P from its general slot onto its clothing
//                        slot, as the mouse would (driver/looks_steps.cpp)
//   --carry P            then drop item P (the shotgun) from its general slot onto the gun
//                        slot, which carries it on the survivor's back
//   --open-inventory     then press the inventory button
//   --await-players N    hold those steps until the match shows N survivors
//   --drop P             then drag item P from its general slot onto the drop area
//   --pick-up            whenever an item lies on the ground, step onto it and press
//                        "interact" (once per item)
//   --toggle-door        then step to the nearest door and press "interact" (again each
//                        second until the host has turned it)
//   --place-trap         then put a bear trap in the hand and press "action": after the
//                        5 s use it lies under the feet
//   --step-on-trap       whenever a trap is armed, step into it
//   --take-trap          whenever a sprung trap may be taken, step onto it and press
//                        "interact" (once a second per trap)
//   --loot               then step onto the first container (in the map's order) that
//                        shows an item, hold "interact" until it opens and drag its first
//                        item onto a free general slot, as the mouse would (again if the
//                        host refuses; driver/loot_steps.cpp)
//   --voice-input FILE   a WAV played over and over as the microphone
//   --say TEXT           then send TEXT as a global line through the HUD's chat bar
//   --talk S             then hold push-to-talk for S seconds
//   --walk S             once playable and the survivors are in, walk (hold "move right")
//                        for S seconds
//   --say-local TEXT     then say TEXT aloud through the chat bar (a bubble over the survivor)
//   --zombie             then, on every peer as the spawn manager will (the same name, the
//                        host its authority), put one zombie 120 units from the host's
//                        survivor where no wall hides it (driver/zombie_steps.cpp)
//   --chicken            the same with one chicken, 60 units from the host's survivor
//   --horde              then put the local survivor at the middle of the map's chunk (-1, 0),
//                        beside the zombie spawn chunk (-2, 0), so the host's spawn manager
//                        fills that chunk (a stand-in for walking there); once this peer holds
//                        the horde, put it again 300 units from the zombie nearest that spot,
//                        where no wall hides it, and walk toward it for 0.3 s (facing it)
//   --hit-zombie         with --zombie, 1 s after it is placed strike it once with 30 (a kill;
//                        every peer applies the blow); with --horde, the same 1 s after the
//                        survivor stands by the horde, at the nearest of the manager's zombies
//   --shoot              with --zombie, 1 s after it is placed and once it is within 350 units,
//                        take a loaded shotgun in the hand, aim at the zombie and hold "attack"
//                        for 0.3 s: one shot
//   --hurt N             once the survivors are in (--await-players), one blow of N to the
//                        local survivor (driver/life_steps.cpp)
//   --respawn            once dead, press the death screen's button as soon as it can be
//   --enter-house        once the survivors are in, put the survivor's feet inside the nearest
//                        house (a stand-in for walking through its door), and 3 s later back
//                        where they stood
//
// It reports on stdout, one line each, prefixed "[TEST CLIENT]":
//   id ID                          the lobby server confirmed this peer
//   join T | start T | started T   it asked to join, it pressed Start, the match began
//   playable T                     first frame at which the local survivor moved under input
//   uncovered T                    the match's loading screen has gone
//   synced T                       the host's nine late-join categories have all arrived
//   players A,B host H             the Player nodes of the match root, whenever they change
//   sees A,B zombies Z animals C   what the local survivor sees: the other survivors (peer ids)
//                                  and the number of zombies and animals, whenever it changes
//   near zombies Z patrol P chasing C chickens K
//                                  the zombies within 600 units of the local survivor, by
//                                  state on this peer, and the chickens there, whenever
//                                  they change (from the first frame of the match)
//   spawned zombies Z chickens C count Z2/C2
//                                  the zombies and chickens the spawn manager holds on this
//                                  peer, and the host's counts as this peer has them,
//                                  whenever they change
//   chicken X,Y                    where the --chicken chicken stands on this peer, at most
//                                  twice a second while it moves
//   zombies dead N                 the dead zombies on this peer, whenever the count changes
//   horde S ID@X,Y;...              the spawn manager's zombies on this peer (by id, positions
//                                  rounded), at each whole second S of CLOCK_MONOTONIC while it
//                                  holds any, so the reports of two peers are taken together
//   zombie health H                the --zombie zombie's health on this peer, whenever it changes
//   shot ammo A hits Z             the --shoot shot went: shells left in the gun, zombies hit
//   inventory S=PxN;... weight W   the own filled slots (slot name, item path, amount) and
//                                  the carried weight, whenever they change
//   open 0|1                       whether the inventory panel shows, whenever it changes
//   ground NAME=PxN;...             the items on the ground (node name, path, amount),
//                                  whenever they change
//   looks ID body=S#C legs=S#C head=S#C backpack=S#C back=0|1 hair=#C skin=#C
//                                  another survivor's worn sprite sets and tints (head and
//                                  backpack only while shown), whether the shotgun shows on
//                                  its back, and its hair and skin colours, whenever they change
//   moodles ICON:GRADE,...|-       the local survivor's status icons top to bottom, with their
//                                  background grades ("-" for none), whenever they change
//   clock D HH:MM weather W period P   the clock (day from 1) and the weather type and period
//                                  shown, at each in-game hour and whenever the weather changes
//   menu A,B                       the in-game menu's rows (user ids), whenever they change
//   doors open K,K near N          the open doors (K: chunk:cell, "chunk_0_0:12,30") among the
//                                  N doors within 3000 units of the survivor, whenever they change
//   door toggled K open|closed     the door this client pressed at has turned
//   traps C=open|armed|sprung;...  every bear trap by its cell ("12,-3"), whenever they change
//   loot NAME inside A,B open 0|1 slots S1,S2,S3,S4
//                                  a container with survivors in its area (peer ids) or open
//                                  here: its slots' items ("PxN", "-" for none; "*" after one
//                                  waiting for the host's word), whenever that changes; NAME is
//                                  its path under the match root
//   took NAME N PxK                the --loot step dragged slot N's item out of NAME
//   said T | talking T | talked T  the chat line went, push-to-talk was pressed, let go
//   feed LINE                      each line the HUD's feed shows, as plain text
//   voice ID frames N              frames of peer ID's voice played here so far, at most
//                                  once a second while the number grows
//   steps ID road=N grass=N house=N
//                                  the footsteps this peer has played of survivor ID, by
//                                  floor kind, whenever they change
//   bubble ID TEXT                 a chat bubble appeared over another survivor ID
//   vitals health=H blood=B bleed=X panic=P alive=0|1
//                                  the local survivor's vitals (rounded), whenever they change
//   death_screen 0|1               whether the local death screen shows, whenever it changes
//   life ID alive=0|1 dead=0|1 pose=ANIM
//                                  another survivor's life and body pose as this peer shows
//                                  them, whenever they change
//   house inside 0|1               whether the local survivor is indoors (a house's light
//                                  area holds it: walls open, roof gone), whenever it changes
// T is CLOCK_MONOTONIC in nanoseconds, comparable between processes.
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <map>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/hollowtown/frontend.h"
#include "apps/hollowtown/game_app.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/os.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/convex_shape.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/io/sprite_frames.h"
#include "engine/input/input_events.h"
#include "engine/ui/text_label.h"
#include "game/items/drop_area.h"
#include "game/items/hand_slot.h"
#include "game/items/inventory_button.h"
#include "game/items/inventory_slot.h"
#include "game/items/item_catalogue.h"
#include "game/items/world_item.h"
#include "tests/apps/hollowtown/driver/life_steps.h"
#include "tests/apps/hollowtown/driver/looks_steps.h"
#include "tests/apps/hollowtown/driver/loot_steps.h"
#include "tests/apps/hollowtown/driver/zombie_steps.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/rich_text_box.h"
#include "game/lobby/comms/chat_bar.h"
#include "game/lobby/comms/lobby_feed.h"
#include "game/lobby/comms/voice_chat.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/multiplayer_overlay.h"
#include "engine/input/input_events.h"
#include "game/menu/gameplay_menu.h"
#include "game/menu/global_loading.h"
#include "game/menu/loading_screen.h"
#include "game/menu/main_menu.h"
#include "game/player/player.h"
#include "game/player/chat_bubble.h"
#include "game/player/footstep_detector.h"
#include "game/player/player_body.h"
#include "game/player/vision_system.h"
#include "game/environment/time_manager.h"
#include "game/environment/weather_system.h"
#include "game/world/world.h"
#include "tests/apps/hollowtown/driver/door_trap_steps.h"

using namespace engine;
using namespace game;

namespace {
int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void report(const std::string& line) {
  std::printf("[TEST CLIENT] %s\n", line.c_str());
  std::fflush(stdout);
}

enum class Mode { JOIN_OFFICIAL, HOST, JOIN_OPEN };

class Driver {
 public:
  struct Inventory {
    std::vector<std::pair<std::string, int>> give;
    std::vector<std::string> wear;
    std::string carry;
    bool open = false;
    size_t await_players = 1;
    std::string drop;
    bool pick_up = false;
    bool loot = false;
    bool zombie = false;
    bool chicken = false;
    bool hit_zombie = false;
    bool horde = false;
    bool shoot = false;
    std::string say;
    double talk = 0;
    double hurt = 0;
    bool respawn = false;
  };
  Driver(SceneTree& tree, Mode mode, std::string name, int wanted, bool approach, Inventory inventory,
         hollowtown_test::DoorTrapOptions doors)
      : tree_(tree),
        mode_(mode),
        name_(std::move(name)),
        wanted_(wanted),
        inventory_(std::move(inventory)),
        loot_(tree, report, inventory_.loot),
        zombies_(tree, report, inventory_.zombie, inventory_.chicken, inventory_.hit_zombie, inventory_.horde,
                 inventory_.shoot),
        looks_(report),
        life_(report, inventory_.hurt, inventory_.respawn),
        approach_(approach),
        doors_(tree, doors, report) {}
  bool open_menu = false;
  bool enter_house = false;
  double walk_seconds = 0;
  std::string say_local;

  void after_frame() {
    LobbySystem* lobby = get_lobby_system(tree_.get_root());
    if (!lobby) return;
    if (!overlay_open_) open_play(lobby);
    if (!confirmed_) return;
    if (tree_.get_time() >= next_ask_ && !asked_) {
      next_ask_ = tree_.get_time() + 0.5;
      if (mode_ == Mode::HOST) {
        asked_ = true;
        lobby->lobby_create();
      } else {
        lobby->lobbies_get();
      }
    }
    if (mode_ == Mode::HOST && asked_ && !pressed_start_) {
      const Array* players = lobby->current_lobby.get_ref("players").array_ptr();
      if (players && int(players->size()) >= wanted_) {
        pressed_start_ = true;
        report("start " + std::to_string(now_ns()));
        lobby->lobby_start_game();
      }
    }
    watch_match(lobby);
  }

 private:
  // What the main menu's Play button opens, then the name and Connect.
  void open_play(LobbySystem* lobby) {
    auto* menu = dynamic_cast<MainMenu*>(tree_.get_current_scene());
    if (!menu) return;
    overlay_open_ = true;
    menu->_show_overlay(MultiplayerOverlay::SCENE, "multiplayer_closed");
    lobby->signal_client_connection_confirmed.connect([this](const std::string& id) {
      confirmed_ = true;
      report("id " + id);
    });
    lobby->signal_lobby_list_changed.connect([this, lobby](const Array& lobbies) { pick_lobby(lobby, lobbies); });
    lobby->signal_client_connection_started.connect([] { report("started " + std::to_string(now_ns())); });
    lobby->user_connect(name_);
  }

  void pick_lobby(LobbySystem* lobby, const Array& lobbies) {
    if (asked_ || mode_ == Mode::HOST) return;
    for (const Variant& l : lobbies) {
      const Dictionary* d = l.dictionary_ptr();
      if (!d) continue;
      bool official = lobby->is_official_lobby(*d);
      bool running = LobbySystem::is_match_in_progress(*d);
      bool fits = mode_ == Mode::JOIN_OFFICIAL ? official && running : !official && !running;
      if (!fits) continue;
      asked_ = true;
      report("join " + std::to_string(now_ns()));
      lobby->lobby_join(d->get("id").as_string());
      return;
    }
  }

  void watch_match(LobbySystem* lobby) {
    auto* world = dynamic_cast<World*>(tree_.get_first_node_in_group("World"));
    if (!world) return;
    std::vector<std::string> names;
    if (Node* container = world->get_node_or_null("player_container"))
      for (Node* c : container->get_children())
        if (dynamic_cast<Player*>(c) && !c->is_queued_for_deletion()) names.push_back(c->get_name());
    std::sort(names.begin(), names.end());
    std::string line = "players ";
    for (size_t i = 0; i < names.size(); ++i) line += (i ? "," : "") + names[i];
    line += " host " + std::to_string(lobby->get_host_id());
    if (line != last_players_) {
      last_players_ = line;
      report(line);
    }
    if (!playable_reported_)
      check_playable(world);
    else if (approach_)
      approach(world);
    report_sight(world);
    report_clock(world);
    if (!synced_reported_ && world->is_client_synced()) {
      synced_reported_ = true;
      report("synced " + std::to_string(now_ns()));
    }
    zombies_.after_frame(world, playable_reported_ && survivors(world) >= inventory_.await_players);
    check_cover();
    if (open_menu && playable_reported_) watch_menu();
    watch_inventory(world);
    watch_ground(world);
    looks_.watch_looks(world);
    looks_.watch_moodles(dynamic_cast<Player*>(world->get_local_player()));
    life_.after_frame(world, dynamic_cast<Player*>(world->get_local_player()),
                      survivors(world) >= inventory_.await_players);
    watch_loot(world);
    walk_and_say(world);
    watch_comms(world);
    watch_steps(world);
    watch_bubbles(world);
    auto* own = dynamic_cast<Player*>(world->get_local_player());
    if (own && own->is_owner() && own->_is_inside_house != inside_house_) {
      inside_house_ = own->_is_inside_house;
      report(std::string("house inside ") + (inside_house_ ? "1" : "0"));
    }
    doors_.step(world, own && own->is_owner() ? own : nullptr, playable_reported_ && inventory_done_);
    if (enter_house && own && own->is_owner() && playable_reported_ && survivors(world) >= inventory_.await_players)
      visit_house(own);
  }

  // In through the walls and out again: the feet at the middle of the first
  // piece of the nearest house's light area, then back.
  void visit_house(Player* own) {
    Node2D* body = own->player_body;
    if (!body || house_done_) return;
    if (house_back_at_ > 0) {
      if (tree_.get_time() < house_back_at_) return;
      body->set_global_position(house_from_);
      house_done_ = true;
      return;
    }
    const Vector2 feet = body->get_global_position() + HandSlot::FOOT_OFFSET;
    std::optional<Vector2> best;
    for (Node* n : tree_.get_nodes_in_group("house")) {
      auto* area = dynamic_cast<CollisionObject2D*>(n);
      if (!area || area->get_shapes().empty() || !area->get_shapes()[0]->get_shape()) continue;
      const CollisionShape2D* piece = area->get_shapes()[0];
      ConvexShape convex;
      piece->get_shape()->to_convex(piece->get_global_transform(), convex);
      if (convex.count <= 0) continue;
      Vector2 middle;
      for (int i = 0; i < convex.count; ++i) middle += convex.points[size_t(i)];
      middle /= float(convex.count);
      if (!best || middle.distance_to(feet) < best->distance_to(feet)) best = middle;
    }
    if (!best) return;
    house_from_ = body->get_global_position();
    body->set_global_position(*best - HandSlot::FOOT_OFFSET);
    house_back_at_ = tree_.get_time() + 3.0;
  }
  bool house_done_ = false;
  double house_back_at_ = 0;
  Vector2 house_from_;

  void watch_loot(World* world) {
    auto* player = dynamic_cast<Player*>(world->get_local_player());
    std::vector<InventorySlot*> own;
    if (player && player->is_owner() && player->has_node("ui")) own = own_slots(player);
    loot_.after_frame(world, player, inventory_done_ && !own.empty(), own);
  }

  bool inside_house_ = false;

  size_t survivors(World* world) const {
    size_t n = 0;
    if (Node* container = world->get_node_or_null("player_container"))
      for (Node* c : container->get_children()) n += dynamic_cast<Player*>(c) && !c->is_queued_for_deletion() ? 1 : 0;
    return n;
  }

  // The chat line and the talk, once; then what the feed shows and whose
  // voice plays here.
  void watch_comms(World* world) {
    auto* player = dynamic_cast<Player*>(world->get_local_player());
    if (!player || !player->is_owner() || !player->has_node("ui")) return;
    bool ready = playable_reported_ && survivors(world) >= inventory_.await_players;
    if (ready && !inventory_.say.empty() && !said_) {
      auto* bar = player->get_node<ChatBar>("ui/chat_container");
      auto* input = bar ? bar->get_node<LineEdit>("ChatInput") : nullptr;
      if (bar && input) {
        said_ = true;
        if (!bar->is_global) bar->get_node<Button>("LOCAL_GLOBAL")->pressed.emit();
        input->set_text(inventory_.say);
        bar->get_node<Button>("ChatSend")->pressed.emit();
        report("said " + std::to_string(now_ns()));
      }
    }
    if (ready && inventory_.talk > 0 && talk_until_ == 0) {
      talk_until_ = tree_.get_time() + inventory_.talk;
      Input::of(&tree_)->action_press("push_to_talk");
      report("talking " + std::to_string(now_ns()));
    } else if (talk_until_ > 0 && !talked_ && tree_.get_time() >= talk_until_) {
      talked_ = true;
      Input::of(&tree_)->action_release("push_to_talk");
      report("talked " + std::to_string(now_ns()));
    }
    if (auto* feed = player->get_node<LobbyFeed>("ui/lobby_feed")) {
      // Refs read null once a line is gone, so a new line is never taken for it.
      std::vector<Ref<RichTextBox>> now;
      for (RichTextBox* line : feed->shown_line_nodes()) {
        bool seen = std::any_of(feed_seen_.begin(), feed_seen_.end(), [&](const Ref<RichTextBox>& r) { return r.get() == line; });
        if (!seen) report("feed " + line->get_parsed_text());
        now.emplace_back(line);
      }
      feed_seen_ = std::move(now);
    }
    if (tree_.get_time() < next_voice_report_) return;
    next_voice_report_ = tree_.get_time() + 1.0;
    auto* voice = dynamic_cast<VoiceChat*>(tree_.get_first_node_in_group("local_player"));
    Node* container = world->get_node_or_null("player_container");
    if (!voice || !container) return;
    for (Node* c : container->get_children()) {
      auto* other = dynamic_cast<Player*>(c);
      if (!other || other == player) continue;
      int64_t id = other->get_multiplayer_authority();
      int64_t frames = voice->frames_pushed(id);
      if (frames > voice_reported_[id]) {
        voice_reported_[id] = frames;
        report("voice " + std::to_string(id) + " frames " + std::to_string(frames));
      }
    }
  }


  // The scripted walk, then the line, once everyone is in.
  void walk_and_say(World* world) {
    auto* player = dynamic_cast<Player*>(world->get_local_player());
    if (!player || !player->is_owner() || !playable_reported_ || survivors(world) < inventory_.await_players)
      return;
    // A moment more, so the others' games hold this survivor too.
    if (walk_ready_at_ == 0) walk_ready_at_ = tree_.get_time() + 1.5;
    if (tree_.get_time() < walk_ready_at_) return;
    Input* input = Input::of(&tree_);
    if (walk_seconds > 0 && walk_until_ == 0) {
      walk_until_ = tree_.get_time() + walk_seconds;
      input->action_press("move_right");
    } else if (walk_until_ > 0 && !walk_done_ && tree_.get_time() >= walk_until_) {
      walk_done_ = true;
      input->action_release("move_right");
    }
    // Typed into the chat bar in its local mode and sent, as a player does.
    if (!say_local.empty() && !said_local_ && (walk_seconds <= 0 || walk_done_)) {
      auto* bar = player->get_node<ChatBar>("ui/chat_container");
      auto* line = bar ? bar->get_node<LineEdit>("ChatInput") : nullptr;
      if (!bar || !line) return;
      said_local_ = true;
      if (bar->is_global) bar->get_node<Button>("LOCAL_GLOBAL")->pressed.emit();
      line->set_text(say_local);
      bar->get_node<Button>("ChatSend")->pressed.emit();
    }
  }

  // The footsteps this peer plays, by survivor and kind.
  void watch_steps(World* world) {
    Node* container = world->get_node_or_null("player_container");
    if (!container) return;
    for (Node* c : container->get_children()) {
      auto* detector = c->get_node<FootstepDetector>("scripts/tile_detect");
      if (!detector || !hooked_steps_.insert(detector->get_instance_id()).second) continue;
      std::string id = c->get_name();
      detector->footstep_played.connect([this, id](const std::string& kind, const std::string&) {
        ++steps_[id][kind];
        std::string line = "steps " + id;
        for (const char* k : {"road", "grass", "house"}) line += std::string(" ") + k + "=" + std::to_string(steps_[id][k]);
        report(line);
      });
    }
  }

  // New bubbles over the other survivors.
  void watch_bubbles(World* world) {
    auto* player = dynamic_cast<Player*>(world->get_local_player());
    std::string own = player ? player->get_path_string() : std::string();
    for (Node* n : tree_.get_nodes_in_group(ChatBubble::GROUP)) {
      auto* bubble = dynamic_cast<ChatBubble*>(n);
      if (!bubble || !seen_bubbles_.insert(bubble->get_instance_id()).second) continue;
      const std::string& path = bubble->get_owner_path();
      if (path == own) continue;
      report("bubble " + path.substr(path.rfind('/') + 1) + " " + bubble->get_label()->get_text());
    }
  }

  static std::vector<InventorySlot*> own_slots(Player* player) {
    std::vector<InventorySlot*> out;
    for (const char* holders : {"ui/hand_container", "ui/inventory_container/inventory/inventory_node"})
      if (Node* panel = player->get_node_or_null(holders))
        for (Node* holder : panel->get_children())
          for (Node* c : holder->get_children())
            if (auto* s = dynamic_cast<InventorySlot*>(c)) out.push_back(s);
    return out;
  }

  // The scripted inventory steps, once, then what the inventory holds.
  void watch_inventory(World* world) {
    auto* player = dynamic_cast<Player*>(world->get_local_player());
    if (!player || !player->is_owner() || !player->has_node("ui")) return;
    std::vector<InventorySlot*> slots = own_slots(player);
    if (slots.empty()) return;
    size_t survivors = 0;
    if (Node* container = world->get_node_or_null("player_container"))
      for (Node* c : container->get_children()) survivors += dynamic_cast<Player*>(c) ? 1 : 0;
    if (!inventory_done_ && survivors >= inventory_.await_players) {
      inventory_done_ = true;
      for (auto& [path, amount] : inventory_.give)
        for (InventorySlot* s : slots)
          if (s->slot_type == SlotType::Inventory && !s->has_item()) {
            s->update_from_network(path, amount, int64_t(tree_.rng().randi_range(1, 999999)));
            break;
          }
      LooksSteps::dress(slots, inventory_.wear, false);
      if (!inventory_.carry.empty()) LooksSteps::dress(slots, {inventory_.carry}, true);
      if (inventory_.open)
        if (auto* b = player->get_node<InventoryButton>("ui/button_container/inventory_button")) b->_on_pressed();
    }
    // The drop waits, as a player would try again, until the host takes it.
    if (inventory_done_ && !inventory_.drop.empty() && tree_.get_time() >= next_drop_) {
      next_drop_ = tree_.get_time() + 0.5;
      drop(player, slots, inventory_.drop);
    }
    if (inventory_.pick_up) pick_up(world, player);
    std::string line = "inventory ";
    bool first = true;
    for (InventorySlot* s : slots) {
      if (!s->has_item()) continue;
      line += (first ? "" : ";") + s->get_name() + "=" + s->get_item_path() + "x" + std::to_string(s->get_amount());
      first = false;
    }
    char weight[32];
    std::snprintf(weight, sizeof weight, " weight %.1f", double(player->weight));
    line += weight;
    if (line != last_inventory_) {
      last_inventory_ = line;
      report(line);
    }
    auto* box = player->get_node<CanvasItem>("ui/inventory_container");
    int open = box && box->is_visible() ? 1 : 0;
    if (open != last_open_) {
      last_open_ = open;
      report("open " + std::to_string(open));
    }
  }

  // The item goes from its general slot onto the drop area, as the mouse would.
  static void drop(Player* player, const std::vector<InventorySlot*>& slots, const std::string& path) {
    auto* area = player->get_node<DropArea>("ui/inventory_container/inventory/inventory_node/drop_area");
    for (InventorySlot* s : slots)
      if (area && s->slot_type == SlotType::Inventory && s->get_item_path() == path) {
        area->_drop_data({}, s->make_drag_payload());
        return;
      }
  }

  // The survivor walks onto an item lying on the ground (here: is put there)
  // and presses "interact" the next frame.
  void pick_up(World* world, Player* player) {
    if (pressing_) {
      pressing_ = false;
      InputEventKey e(Key::E, true);
      tree_.push_input(e);
      InputEventKey up(Key::E, false);
      tree_.push_input(up);
      return;
    }
    Node* container = world->get_node_or_null("item_container");
    if (!container) return;
    for (Node* c : container->get_children()) {
      auto* item = dynamic_cast<WorldItem*>(c);
      if (!item || item->is_queued_for_deletion() || !item->can_pickup) continue;
      // One try a second per item: a refused or lapsed one is tried again.
      double& next = tried_[item->get_name()];
      if (tree_.get_time() < next) continue;
      next = tree_.get_time() + 1.0;
      player->player_body->set_global_position(item->get_global_position() - Vector2(0, 23));
      pressing_ = true;
      return;
    }
  }

  void watch_ground(World* world) {
    Node* container = world->get_node_or_null("item_container");
    if (!container) return;
    std::string line = "ground ";
    bool first = true;
    for (Node* c : container->get_children()) {
      auto* item = dynamic_cast<WorldItem*>(c);
      if (!item || item->is_queued_for_deletion()) continue;
      line += (first ? "" : ";") + item->get_name() + "=" + item->get_texture_path() + "x" +
              std::to_string(item->item_amount);
      first = false;
    }
    if (line != last_ground_) {
      last_ground_ = line;
      report(line);
    }
  }

  // The time and weather this player sees: each in-game hour, and when the
  // weather shown changes.
  void report_clock(World* world) {
    auto* clock = world->get_node<TimeManager>("time_manager");
    auto* weather = world->get_node<WeatherSystem>("time_manager/WeatherSystem");
    if (!clock || !weather) return;
    int64_t minutes = clock->get_total_minutes();
    int64_t hour = minutes / 60;
    std::string key = std::to_string(hour) + " " + std::to_string(int(weather->current_weather)) + " " +
                      std::to_string(weather->current_day);
    if (key == last_clock_) return;
    last_clock_ = key;
    char line[96];
    std::snprintf(line, sizeof line, "clock %lld %02lld:%02lld weather %d period %lld",
                  (long long)(minutes / 1440 + 1), (long long)(hour % 24), (long long)(minutes % 60),
                  int(weather->current_weather), (long long)weather->current_day);
    report(line);
  }

  // What the local survivor's vision system sees, when it changes.
  void report_sight(World* world) {
    auto* player = dynamic_cast<Player*>(world->get_local_player());
    VisionSystem* vision = player ? player->vision_system.get() : nullptr;
    if (!vision || !vision->is_set_up()) return;
    std::vector<std::string> survivors;
    int zombies = 0, animals = 0;
    for (Node* n : vision->get_detected_targets()) {
      if (n->is_in_group("player_body")) {
        if (n->get_parent()) survivors.push_back(n->get_parent()->get_name());
      } else if (n->is_in_group("animals")) {
        ++animals;
      } else {
        ++zombies;
      }
    }
    std::sort(survivors.begin(), survivors.end());
    survivors.erase(std::unique(survivors.begin(), survivors.end()), survivors.end());
    std::string line = "sees ";
    for (size_t i = 0; i < survivors.size(); ++i) line += (i ? "," : "") + survivors[i];
    line += " zombies " + std::to_string(zombies) + " animals " + std::to_string(animals);
    if (line != last_sight_) {
      last_sight_ = line;
      report(line);
    }
  }

  // Walks toward the nearest other survivor with the keys a player would
  // hold, and lets go about 150 units from it: the last steps face it.
  void approach(World* world) {
    auto* player = dynamic_cast<Player*>(world->get_local_player());
    PlayerBody* body = player ? player->player_body : nullptr;
    Node* container = world->get_node_or_null("player_container");
    if (!body || !container) return;
    PlayerBody* nearest = nullptr;
    float best = 0;
    for (Node* c : container->get_children()) {
      auto* other = dynamic_cast<Player*>(c);
      if (!other || other == player || !other->player_body || other->is_queued_for_deletion()) continue;
      float d = other->player_body->get_global_position().distance_to(body->get_global_position());
      if (!nearest || d < best) {
        nearest = other->player_body;
        best = d;
      }
    }
    Input* input = Input::of(&tree_);
    const char* keys[] = {"move_right", "move_left", "move_down", "move_up", "sprint"};
    bool want[5] = {};
    if (nearest && best > 150) {
      // The keys' direction (x, y) walks along (x - y, (x + y) / 2).
      Vector2 w = nearest->get_global_position() - body->get_global_position();
      float x = (w.x + 2 * w.y) / 2, y = (2 * w.y - w.x) / 2;
      float m = std::max(std::abs(x), std::abs(y));
      want[0] = x > 0.4f * m;
      want[1] = x < -0.4f * m;
      want[2] = y > 0.4f * m;
      want[3] = y < -0.4f * m;
      want[4] = true;
    }
    for (int i = 0; i < 5; ++i) {
      if (want[i] == held_[i]) continue;
      held_[i] = want[i];
      if (want[i])
        input->action_press(keys[i]);
      else
        input->action_release(keys[i]);
    }
  }

  // Escape, as a player presses it, then the rows the menu lists.
  void watch_menu() {
    auto* menu = dynamic_cast<GameplayMenu*>(tree_.get_root()->get_node_or_null("gameplay_menu"));
    if (!menu) {
      if (menu_pressed_) return;
      menu_pressed_ = true;
      InputEventAction escape("ui_cancel", true);
      tree_.push_input(escape);
      return;
    }
    std::vector<std::string> rows;
    for (Node* c : menu->get_user_list()->get_children()) rows.push_back(c->get_name());
    std::sort(rows.begin(), rows.end());
    std::string line = "menu ";
    for (size_t i = 0; i < rows.size(); ++i) line += (i ? "," : "") + rows[i];
    if (line != last_menu_) {
      last_menu_ = line;
      report(line);
    }
  }

  // The loading screen covers the match for its own imitated progress.
  void check_cover() {
    GlobalLoading* loading = get_global_loading(tree_.get_root());
    LoadingScreen* screen = loading ? loading->get_loading_instance() : nullptr;
    if (!screen || uncovered_reported_) return;
    if (screen->is_visible()) {
      covered_ = true;
    } else if (covered_) {
      uncovered_reported_ = true;
      report("uncovered " + std::to_string(now_ns()));
    }
  }

  // Holds "move right" once the local survivor is up; the first frame its
  // body has moved is the first frame a player controls it.
  void check_playable(World* world) {
    auto* player = dynamic_cast<Player*>(world->get_local_player());
    PlayerBody* body = player ? player->player_body : nullptr;
    if (!body || !player->is_owner()) return;
    Input* input = Input::of(&tree_);
    if (!walking_) {
      walking_ = true;
      walk_from_ = body->get_global_position();
      // A gentle push: the survivor moves within a frame, yet never counts a
      // footstep (40 units of speed times frame length), not even over the
      // long frames of a match that is still loading, so the others hear
      // only the steps of the scripted walks.
      input->action_press("move_right", 0.05f);
      return;
    }
    if (body->get_global_position().distance_to(walk_from_) > 0.02f) {
      playable_reported_ = true;
      report("playable " + std::to_string(now_ns()));
      input->action_release("move_right");
    }
  }

  double walk_until_ = 0, walk_ready_at_ = 0;
  bool walk_done_ = false, said_local_ = false;
  std::set<ObjectID> hooked_steps_, seen_bubbles_;
  std::map<std::string, std::map<std::string, int>> steps_;
  SceneTree& tree_;
  Mode mode_;
  std::string name_;
  int wanted_;
  bool menu_pressed_ = false;
  std::string last_menu_;
  Inventory inventory_;
  bool inventory_done_ = false;
  std::string last_inventory_;
  int last_open_ = -1;
  std::string last_ground_;
  LootSteps loot_;
  ZombieSteps zombies_;
  LooksSteps looks_;
  LifeSteps life_;
  std::map<std::string, double> tried_;
  double next_drop_ = 0;
  bool pressing_ = false;
  bool overlay_open_ = false, confirmed_ = false, asked_ = false, pressed_start_ = false;
  bool walking_ = false, playable_reported_ = false, covered_ = false, uncovered_reported_ = false;
  bool approach_ = false, synced_reported_ = false;
  bool said_ = false, talked_ = false;
  double talk_until_ = 0, next_voice_report_ = 0;
  std::vector<Ref<RichTextBox>> feed_seen_;
  std::map<int64_t, int64_t> voice_reported_;
  bool held_[5] = {};
  Vector2 walk_from_;
  double next_ask_ = 0;
  std::string last_players_, last_sight_, last_clock_;
  hollowtown_test::DoorTrapSteps doors_;
};
}  // namespace

int main(int argc, char** argv) {
  // A driver never outlives the test that started it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  os::set_cmdline(argc, argv);
  Mode mode = Mode::JOIN_OPEN;
  int wanted = 1;
  if (os::has_arg("--join-official")) mode = Mode::JOIN_OFFICIAL;
  if (std::string n = os::get_arg_value("--host"); !n.empty()) {
    mode = Mode::HOST;
    wanted = std::max(1, std::atoi(n.c_str()));
  }
  std::string name = os::get_arg_value("--name");
  if (name.empty()) name = "Tester";
  double seconds = 120;
  if (std::string s = os::get_arg_value("--seconds"); !s.empty()) seconds = std::atof(s.c_str());
  Driver::Inventory inventory;
  std::string give = os::get_arg_value("--give");
  for (size_t at = 0; at < give.size();) {
    size_t comma = give.find(',', at);
    if (comma == std::string::npos) comma = give.size();
    std::string item = give.substr(at, comma - at);
    size_t colon = item.rfind(':');
    int amount = colon == std::string::npos ? 1 : std::max(1, std::atoi(item.c_str() + colon + 1));
    std::string path = item.substr(0, colon);
    if (ItemCatalogue::get().is_known(path)) {
      inventory.give.emplace_back(path, std::min(amount, ItemCatalogue::get().get_max_stack(path)));
    } else {
      print_error("--give: item desconhecido \"{}\"", path);
    }
    at = comma + 1;
  }
  inventory.wear = LooksSteps::list(os::get_arg_value("--wear"));
  inventory.carry = os::get_arg_value("--carry");
  if (std::string h = os::get_arg_value("--hurt"); !h.empty()) inventory.hurt = std::max(0.0, std::atof(h.c_str()));
  inventory.respawn = os::has_arg("--respawn");
  inventory.open = os::has_arg("--open-inventory");
  inventory.drop = os::get_arg_value("--drop");
  inventory.pick_up = os::has_arg("--pick-up");
  inventory.loot = os::has_arg("--loot");
  inventory.zombie = os::has_arg("--zombie");
  inventory.chicken = os::has_arg("--chicken");
  inventory.hit_zombie = os::has_arg("--hit-zombie");
  inventory.horde = os::has_arg("--horde");
  inventory.shoot = os::has_arg("--shoot");
  if (std::string n = os::get_arg_value("--await-players"); !n.empty())
    inventory.await_players = size_t(std::max(1, std::atoi(n.c_str())));
  inventory.say = os::get_arg_value("--say");
  if (std::string t = os::get_arg_value("--talk"); !t.empty()) inventory.talk = std::max(0.0, std::atof(t.c_str()));
  std::string voice_input = os::get_arg_value("--voice-input");
  const char* display = std::getenv("DISPLAY");
  bool window_wanted = os::has_arg("--window") && display && *display;
  // Any display name but "headless" keeps the game a client.
  os::set_display_server_name(window_wanted ? "x11" : "none");
  os::install_quit_signal_handlers();

  int code = 0;
  {
    SceneTree tree;
    hollowtown::set_up_game(tree);
    if (hollowtown::is_dedicated_server(tree)) {
      print_error("the test client came up as a dedicated server");
      std::_Exit(2);
    }
    if (!hollowtown::set_voice_input(tree, voice_input)) std::_Exit(2);
    std::unique_ptr<hollowtown::Frontend> window;
    if (window_wanted) {
      window = hollowtown::open_frontend(tree, HT_WINDOW_MODULE, "Hollowtown test client", {1920, 1080}, false);
      if (!window) std::_Exit(1);
    }
    hollowtown_test::DoorTrapOptions doors{os::has_arg("--toggle-door"), os::has_arg("--place-trap"),
                                           os::has_arg("--step-on-trap"), os::has_arg("--take-trap")};
    Driver driver(tree, mode, name, wanted, os::has_arg("--approach"), inventory, doors);
    driver.open_menu = os::has_arg("--open-menu");
    driver.enter_house = os::has_arg("--enter-house");
  if (std::string w = os::get_arg_value("--walk"); !w.empty()) driver.walk_seconds = std::max(0.0, std::atof(w.c_str()));
  driver.say_local = os::get_arg_value("--say-local");
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    code = hollowtown::run_frames(tree, window.get(), -1, [&] {
      driver.after_frame();
      if (std::chrono::steady_clock::now() > end) tree.quit(0);
    });
  }
  // As the game does: skip static destructors that race library threads.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

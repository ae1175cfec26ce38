// What the survivor's layers wear: the layer calls' rules, painting one pose
// on every layer, the back shotgun over three peers and the host's replay
// of the looks to a copy that comes late.
#include <cmath>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "game/core/settings_data.h"
#include "game/player/item_slot.h"
#include "tests/game/player/three_peers.h"

using namespace game;
using engine::AnimatedSprite2D;
using engine::Color;
using engine::Vector2;

namespace {
const std::string SHIRT = "player/sprites/body/shirt/shirt";
const std::string JEANS = "player/sprites/legs/grey_jeans/jeans";
const std::string BANDANA = "player/sprites/head/bandana/bandana";
const std::string BACKPACK = "player/sprites/backpack/civil_backpack/civil_backpack";
const Color WHITE(1, 1, 1, 1);
const Color GREEN(0.2f, 0.8f, 0.2f, 1);

// A null layer or a layer without a set counts as not wearing it. The match is by substring, so
// callers may pass a whole path such as SHIRT or just a fragment such as "grey_jeans", as long as
// the default set's path doesn't contain it.
bool wears(const AnimatedSprite2D* l, const std::string& set) {
  return l && l->get_sprite_frames() && l->get_sprite_frames()->get_path().find(set) != std::string::npos;
}

// A gun slot: what the survivor's back-shotgun watch reads.
struct GunSlot : engine::Node, ItemSlot {
  GunSlot() : engine::Node("gun_slot") {}
  std::string path;
  std::string get_item_path() const override { return path; }
  // Only the path is kept; the three numbers, the flag and the colour are dropped, because
  // get_item_path() is the one thing read back.
  void update_from_network(std::string p, int64_t, int64_t, int64_t, bool, Color) override { path = p; }
  void set_empty_slot() override { path.clear(); }
  void set_durability_text(std::string) override {}
};
}  // namespace

// One survivor goes through all the steps in order, so each step starts from what the last one
// left. The steps that keep the old set need the "on" step before them.
TEST(PlayerAppearance, LayerCallsFollowTheirRules) {
  // The legs of this survivor come without a set of their own.
  struct Case {
    const char* what;
    // All four layer calls share this signature, so one table can drive them. They are called
    // directly on the object, without a network or a sender.
    void (Player::*call)(std::string, Color);
    int layer;
    std::string path;
    Color tint;
    const char* wears;  // a set's path, or "default"
    // A refused call must leave both set and tint as they were and log a line that names the
    // layer.
    bool shown, refused;
  };
  const Case steps[] = {
      {"shirt on", &Player::rpc_set_body_sprite, Player::BODY, SHIRT, GREEN, "body/shirt/shirt", true, false},
      {"unknown shirt keeps the old", &Player::rpc_set_body_sprite, Player::BODY, "player/sprites/body/none/none",
       WHITE, "body/shirt/shirt", true, true},
      {"shirt off: the default", &Player::rpc_set_body_sprite, Player::BODY, "", WHITE, "default", true, false},
      {"jeans on bare legs", &Player::rpc_set_legs_sprite, Player::LEGS, JEANS, GREEN, "grey_jeans", true, false},
      {"jeans off without default stay", &Player::rpc_set_legs_sprite, Player::LEGS, "", WHITE, "grey_jeans",
       true, false},
      {"bandana on", &Player::rpc_set_head_overlay_sprite, Player::HEAD_OVERLAY, BANDANA, GREEN, "bandana", true,
       false},
      {"bandana off hides", &Player::rpc_set_head_overlay_sprite, Player::HEAD_OVERLAY, "", WHITE, "default",
       false, false},
      {"backpack on", &Player::rpc_set_backpack_sprite, Player::BACKPACK, BACKPACK, GREEN, "civil_backpack", true,
       false},
      {"bad backpack keeps the old", &Player::rpc_set_backpack_sprite, Player::BACKPACK, "../x", WHITE,
       "civil_backpack", true, true},
      {"backpack off hides", &Player::rpc_set_backpack_sprite, Player::BACKPACK, "", WHITE, "default", false,
       false},
  };
  engine::SceneTree tree;
  install_core_services(tree, {player_test::temp_settings("appearance")});
  auto built = build_player_scene();
  built->set_name("1");
  // These legs come without a set of their own.
  built->get_node<AnimatedSprite2D>("body/legs")->set_sprite_frames(nullptr);
  // The legs lose their set before the survivor enters the tree, so no set is there to be taken as
  // their default. The tree takes ownership here; built is empty afterwards and only p may be
  // used.
  Player* p = tree.get_root()->add_child(std::move(built));
  tree.advance_frames(1);
  for (const Case& c : steps) {
    // A new capture for each step, so that the layer name looked up below can't come from an
    // earlier refusal.
    engine::LogCapture log;
    AnimatedSprite2D* l = p->layer(c.layer);
    // Set and tint are read before the call. The refused steps pass WHITE onto a layer that is
    // GREEN, so a tint that got through without its set would show.
    auto before = l->get_sprite_frames();
    Color tint_before = l->get_modulate();
    (p->*c.call)(c.path, c.tint);
    if (std::string(c.wears) == "default")
      EXPECT_EQ(l->get_sprite_frames(), p->appearance().default_set(c.layer)) << c.what;
    else
      EXPECT_TRUE(wears(l, c.wears)) << c.what;
    EXPECT_EQ(l->is_visible(), c.shown) << c.what;
    if (c.refused) {
      EXPECT_EQ(l->get_sprite_frames(), before) << c.what;
      EXPECT_EQ(l->get_modulate(), tint_before) << c.what;
      EXPECT_TRUE(log.contains(Player::LAYER_NAMES[size_t(c.layer)])) << c.what;
    } else {
      // An empty path takes the tint off even where the set has to stay: after "jeans off" the
      // legs still hold grey_jeans and are visible, but go from GREEN back to WHITE.
      EXPECT_EQ(l->get_modulate(), c.path.empty() ? WHITE : c.tint) << c.what;
    }
    // Painting reads the names of the set the layer now holds.
    EXPECT_EQ(p->has_anim(c.layer, "walk_up"), l->get_sprite_frames() != nullptr) << c.what;
  }
}

// Head and body are posed first and the clothes put on afterwards. Nothing here poses the overlay
// or the backpack, so a matching name, frame and flip can only come from the two calls that dress
// them.
TEST(PlayerAppearance, AWornOverlayStartsOnTheHeadsPose) {
  player_test::OfflinePlayer w("overlay");
  Player& p = *w.player;
  for (int i : {int(Player::HEAD), int(Player::BODY)}) {
    p.layer(i)->play("walk_down");
    p.layer(i)->set_frame(3);
    p.layer(i)->set_flip_h(true);
  }
  p.rpc_set_head_overlay_sprite(BANDANA, WHITE);
  p.rpc_set_backpack_sprite(BACKPACK, WHITE);
  for (int i : {int(Player::HEAD_OVERLAY), int(Player::BACKPACK)}) {
    EXPECT_EQ(p.layer(i)->get_animation(), "walk_down") << i;
    EXPECT_EQ(p.layer(i)->get_frame(), 3) << i;
    EXPECT_TRUE(p.layer(i)->is_flipped_h()) << i;
  }
}

// Each case dresses a new survivor, sets input and velocity by hand, computes the state once and
// paints it. No frame runs between these steps, so the result depends on the case's values alone.
TEST(PlayerAppearance, PaintingEdgeCases) {
  struct Case {
    const char* what;
    Vector2 velocity;
    // With rifle_names false the body's set loses "rifle_walk_up", which makes the painter fall
    // back to the plain name.
    bool sprint, eating, shotgun, rifle_names;
    const char* upper;  // body (and with the shotgun hands, backpacks, gun)
    const char* lower;  // legs, head, hair, overlay, shoes
    bool flip;
  };
  // Left-facing poses are the right-facing ones mirrored: velocity (-40, 40) points down and left,
  // so it gives "walk_down_right" with flip true. Eating beats the sprint key, which turns
  // "run_down" into "walk_down".
  const Case cases[] = {
      {"never moved", {}, false, false, false, true, "idle_down", "idle_down", false},
      {"lower-left walk", {-40, 40}, false, false, false, true, "walk_down_right", "walk_down_right", true},
      {"sprint while eating", {0, 60}, true, true, false, true, "walk_down", "walk_down", false},
      {"sprint", {0, 60}, true, false, false, true, "run_down", "run_down", false},
      {"shotgun walking up", {0, -40}, false, false, true, true, "rifle_walk_up", "walk_up", false},
      {"missing rifle name", {0, -40}, false, false, true, false, "walk_up", "walk_up", false},
  };
  for (const Case& c : cases) {
    player_test::OfflinePlayer w("paint");
    Player& p = *w.player;
    // Overlay and backpack are worn so that these layers hold sets with pose names; the loop below
    // checks them along with the rest.
    p.rpc_set_head_overlay_sprite(BANDANA, WHITE);
    p.rpc_set_backpack_sprite(BACKPACK, WHITE);
    if (c.shotgun) p.rpc_equip_shotgun();
    p.rpc_set_backpack_weapon_visual(true, "");
    if (!c.rifle_names) {
      // A shirt without the rifle walk up.
      auto plain = std::make_shared<engine::SpriteFrames>(*p.layer(Player::BODY)->get_sprite_frames());
      // The set is rebuilt without the one name and given to this body layer alone. The set it
      // held before is only read, so other holders of it see no change.
      engine::SpriteFrames stripped;
      for (const std::string& name : plain->get_animation_names())
        if (name != "rifle_walk_up") stripped.add_animation(*plain->find(name));
      p.layer(Player::BODY)->set_sprite_frames(std::make_shared<engine::SpriteFrames>(stripped));
      // The set was swapped directly on the layer and not through a layer call, so the cached
      // names must be rebuilt by hand, or the painter could still count on the removed pose.
      p._build_animation_cache();
    }
    if (c.sprint) w.input().action_press("sprint");
    p.is_consuming = c.eating;
    w.body()->set_velocity(c.velocity);
    Player::AnimationState s = p._compute_animation_state();
    // The state carries two names, new_animation for the lower layers and body_animation for the
    // upper ones, and a single flip that all painted layers share.
    p._paint_body_parts(s.new_animation, s.body_animation, s.flip, 1.0f);
    // The rifle pose is taken by the whole upper group or not at all. If the body lacks the name,
    // hands, backpacks and gun stay on the plain pose too, so "missing rifle name" expects
    // "walk_up" throughout.
    const bool rifle = c.shotgun && c.rifle_names;
    for (int i = 0; i < Player::LAYER_COUNT; ++i) {
      const bool upper = i == Player::BODY || (rifle && (i == Player::HANDS || i == Player::BACKPACK ||
                                                         i == Player::BACKPACK_WEAPON || i == Player::WEAPONS));
      // Without the shotgun in hand the gun layer isn't painted, so it is held to no pose.
      if (i == Player::WEAPONS && !c.shotgun) continue;
      EXPECT_EQ(p.layer(i)->get_animation(), upper ? c.upper : c.lower) << c.what << " " << Player::LAYER_NAMES[size_t(i)];
      EXPECT_EQ(p.layer(i)->is_flipped_h(), c.flip) << c.what << " " << Player::LAYER_NAMES[size_t(i)];
    }
    // This block is chosen by the case's label; if the label is reworded in the table, the check
    // no longer runs.
    if (std::string(c.what) == "lower-left walk") {
      // Stopping keeps the facing.
      p.previous_motion = c.velocity;
      w.body()->set_velocity(Vector2());
      s = p._compute_animation_state();
      EXPECT_EQ(s.new_animation, "idle_down_right");
      EXPECT_TRUE(s.flip);
    }
  }
}

// Frame numbers are forced into the range of the pose: 99 on a pose of six frames becomes 5, and
// -4 becomes 0. An unknown name ends on "idle_down" instead of leaving the old pose standing.
TEST(PlayerAppearance, SyncedAnimationClampsTheFrameAndFallsBack) {
  player_test::OfflinePlayer w("synced");
  Player& p = *w.player;
  p._apply_synced_animation("walk_up", 99);
  EXPECT_EQ(p.layer(Player::BODY)->get_animation(), "walk_up");
  EXPECT_EQ(p.layer(Player::BODY)->get_frame(), 5);  // six frames
  EXPECT_EQ(p.layer(Player::LEGS)->get_frame(), 5);
  p._apply_synced_animation("no_such_pose", -4);
  EXPECT_EQ(p.layer(Player::BODY)->get_animation(), "idle_down");
  EXPECT_EQ(p.layer(Player::BODY)->get_frame(), 0);
  // The hidden weapon layer is left alone.
  EXPECT_NE(p.layer(Player::WEAPONS)->get_animation(), "idle_down");
  EXPECT_EQ(p._get_current_body_animation(), "idle_down");
  p.rpc_equip_shotgun();
  // Nothing is painted between the velocity change and the next check, so the answer has to come
  // from the equipped gun and the present velocity, not from the pose on the layer.
  w.body()->set_velocity(Vector2(40, 0));
  EXPECT_EQ(p._get_current_body_animation(), "rifle_walk_right");
}

TEST(PlayerAppearance, TheBackShotgunFollowsTheGunSlotOnEveryPeer) {
  for (bool server : {false, true}) {
    player_test::ThreePeers n("back_shotgun", server);
    // Only the owner's tree, that of peer 2, holds a slot. Peers 1 and 3 can learn of the shotgun
    // only over the network.
    auto* slot = n.cluster.tree(2).get_root()->create_child<GunSlot>();
    slot->add_to_group("slot_gun_slot");
    engine::LogCapture log;
    slot->path = "itens/textures/guns/shotgun.png";
    // At 60 frames a second twelve frames make 0.2 s, which leaves two for the delivery.
    n.cluster.frame(14);  // one 0.2 s tick and the delivery
    for (int id : {1, 2, 3}) {
      EXPECT_TRUE(n.copy[id]->backpack_weapon_has_shotgun) << id;
      // Peer 3 is the dedicated server in this round and draws nothing. It must still know the
      // flag, but its layer isn't checked.
      if (server && id == 3) continue;
      AnimatedSprite2D* back = n.copy[id]->layer(Player::BACKPACK_WEAPON);
      EXPECT_TRUE(back->is_visible()) << id;
      EXPECT_TRUE(wears(back, "backpack_weapon")) << id;
      EXPECT_EQ(back->get_animation(), n.copy[id]->layer(Player::BODY)->get_animation()) << id;
    }
    // A state that stands is not sent again.
    n.cluster.frame(30);
    EXPECT_EQ(log.count("recusado"), 0u);
    // The slot stays filled here; what takes the shotgun off the back is that the path no longer
    // names one.
    slot->path = "itens/textures/food/apple.png";
    n.cluster.frame(14);
    for (int id : {1, 2, 3}) {
      EXPECT_FALSE(n.copy[id]->backpack_weapon_has_shotgun) << id;
      EXPECT_FALSE(n.copy[id]->layer(Player::BACKPACK_WEAPON)->is_visible()) << id;
    }
  }
}

TEST(PlayerAppearance, OnlyTheOwnerOrTheHostChangesLooks) {
  player_test::ThreePeers n("looks_senders");
  engine::LogCapture log;
  // Peer 3 is neither the owner of survivor "2" nor the host.
  n.copy[3]->rpc("rpc_set_body_sprite", SHIRT, GREEN);
  n.copy[3]->rpc("rpc_equip_shotgun");
  n.copy[3]->rpc("rpc_set_backpack_weapon_visual", true, std::string());
  n.copy[3]->rpc("rpc_sync_appearance", GREEN, GREEN);
  n.cluster.frame(3);
  for (int id : {1, 2}) {
    EXPECT_FALSE(wears(n.copy[id]->layer(Player::BODY), "shirt")) << id;
    EXPECT_FALSE(n.copy[id]->backpack_weapon_has_shotgun) << id;
    EXPECT_FALSE(n.copy[id]->is_shotgun_equipped) << id;
    EXPECT_NE(n.copy[id]->layer(Player::HAIR)->get_modulate(), GREEN) << id;
  }
  // The host may (its replay).
  n.copy[1]->rpc_id(2, "rpc_set_body_sprite", SHIRT, GREEN);
  // This is the counterpart to the refusals above: the same call with the same arguments works
  // when the host sends it, so it was the sender that was turned down and not the path.
  n.cluster.frame(3);
  EXPECT_TRUE(wears(n.copy[2]->layer(Player::BODY), "shirt"));
}

TEST(PlayerAppearance, ALateCopyGetsTheLooksFromTheHostAlsoADedicatedOne) {
  for (bool dedicated_host : {false, true}) {
    // The last argument makes peer 1, the host itself, the dedicated one. Its replay then has to
    // come from the values it keeps, as it draws no layers to read them from.
    player_test::ThreePeers n("replay", dedicated_host, 1);
    Player* owner = n.owner();
    owner->equip_clothing(SHIRT, GREEN);
    owner->equip_legs_clothing(JEANS, GREEN);
    owner->equip_head_clothing(BANDANA, GREEN);
    owner->equip_backpack_clothing(BACKPACK, GREEN);
    owner->rpc("rpc_equip_shotgun");
    owner->rpc("rpc_set_backpack_weapon_visual", true, std::string("idle_down"));
    const Color hair(0.9f, 0.3f, 0.1f, 1), skin(0.6f, 0.45f, 0.3f, 1);
    // tint() colours the owner's own copy; the rpc after it carries the same colours to the
    // others.
    owner->appearance().tint(hair, skin);
    owner->rpc("rpc_sync_appearance", hair, skin);
    n.cluster.frame(3);
    // Peer 3's copy comes anew, as a peer that joins later makes it.
    n.copy[3]->get_parent()->remove_child(n.copy[3]);
    auto fresh = build_player_scene();
    fresh->set_name("2");
    fresh->set_multiplayer_authority(2);
    // The name and authority are set before the copy enters the tree, so it stands for survivor
    // "2" as on the other peers. From here on late replaces n.copy[3], which isn't used again.
    Player* late = n.cluster.tree(3).get_root()->add_child(std::move(fresh));
    n.cluster.frame(2);
    // The new copy must start undressed, or the checks below would prove nothing about the replay.
    ASSERT_FALSE(wears(late->layer(Player::BODY), "shirt"));
    n.copy[1]->send_clothing_replay(3);
    n.cluster.frame(3);
    EXPECT_TRUE(wears(late->layer(Player::BODY), "body/shirt/shirt")) << dedicated_host;
    EXPECT_EQ(late->layer(Player::BODY)->get_modulate(), GREEN) << dedicated_host;
    EXPECT_TRUE(wears(late->layer(Player::LEGS), "grey_jeans")) << dedicated_host;
    EXPECT_TRUE(wears(late->layer(Player::HEAD_OVERLAY), "bandana")) << dedicated_host;
    EXPECT_TRUE(late->layer(Player::HEAD_OVERLAY)->is_visible()) << dedicated_host;
    EXPECT_TRUE(wears(late->layer(Player::BACKPACK), "civil_backpack")) << dedicated_host;
    EXPECT_TRUE(late->layer(Player::BACKPACK)->is_visible()) << dedicated_host;
    EXPECT_TRUE(late->is_shotgun_equipped) << dedicated_host;
    EXPECT_TRUE(late->layer(Player::WEAPONS)->is_visible()) << dedicated_host;
    EXPECT_TRUE(late->backpack_weapon_has_shotgun) << dedicated_host;
    EXPECT_TRUE(late->layer(Player::BACKPACK_WEAPON)->is_visible()) << dedicated_host;
    EXPECT_EQ(late->layer(Player::HAIR)->get_modulate(), hair) << dedicated_host;
    EXPECT_EQ(late->layer(Player::HANDS)->get_modulate(), skin) << dedicated_host;
  }
}

TEST(PlayerAppearance, TheOwnersSavedColoursReachEveryPeerOnce) {
  player_test::ThreePeers n("colours", true);
  auto* settings = n.cluster.tree(2).get_root()->get_node<SettingsData>("SettingsData");
  const Color hair(0.8f, 0.2f, 0.1f, 1), skin(0.55f, 0.4f, 0.3f, 1);
  settings->save_hair_color(hair);
  settings->save_skin_color(skin);
  // Applying colours the owner's copy only; the other peers get them from the announcement that
  // follows.
  n.owner()->_apply_saved_appearance();
  EXPECT_EQ(n.owner()->layer(Player::HAIR)->get_modulate(), hair);
  EXPECT_NE(n.copy[1]->layer(Player::HAIR)->get_modulate(), hair);
  n.owner()->_announce_saved_appearance();
  n.cluster.frame(3);
  for (int id : {1, 2}) {
    EXPECT_EQ(n.copy[id]->layer(Player::HAIR)->get_modulate(), hair) << id;
    EXPECT_EQ(n.copy[id]->layer(Player::HEAD)->get_modulate(), skin) << id;
    EXPECT_EQ(n.copy[id]->layer(Player::HANDS)->get_modulate(), skin) << id;
  }
  // The dedicated server draws nothing but keeps them for its replay.
  EXPECT_EQ(n.copy[3]->appearance().hair(), hair);
  EXPECT_EQ(n.copy[3]->appearance().skin(), skin);
  // A colour that is no colour changes nothing.
  n.owner()->rpc("rpc_sync_appearance", Color(std::nanf(""), 0, 0, 1), skin);
  n.cluster.frame(3);
  // The owner sent this call, so it is the value that is refused. One NaN component rejects the
  // whole colour, and a NaN that was taken over would fail this comparison, since it equals
  // nothing.
  EXPECT_EQ(n.copy[1]->layer(Player::HAIR)->get_modulate(), hair);
}

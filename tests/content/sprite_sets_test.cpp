// Sprite sets hold every animation the game plays, in every direction, with
// frame counts shared by a character's layers.
#include <gtest/gtest.h>

#include <map>

#include "tests/content/content_helpers.h"

namespace {

// Joined to a base name with an underscore, "walk" becoming "walk_down_right". There is no left
// among them, so the tests ask for no left-facing animation.
const char* DIRS[5] = {"right", "down_right", "down", "up_right", "up"};

struct SetCase {
  // Without extension; the test adds .sprites.json.
  std::string path;
  std::vector<std::string> directional;  // played with every direction suffix
  std::vector<std::string> plain;        // played by exact name
  // Names that must not be in the set, so a wrongly added animation fails too.
  std::vector<std::string> absent;
};

std::vector<SetCase> cases() {
  // "rifle" is an animation of its own beside rifle_idle, rifle_walk and rifle_run, and gives
  // names such as rifle_right.
  const std::vector<std::string> all = {"idle",       "walk",      "run",    "rifle_idle",
                                        "rifle_walk", "rifle_run", "attack", "rifle"};
  const std::vector<std::string> no_attack = {"idle",       "walk",      "run",  "rifle_idle",
                                              "rifle_walk", "rifle_run", "rifle"};
  std::vector<SetCase> c;
  // Body parts, clothes and backpacks share one list, because layers shown together need the same
  // animations. The plain names repeat some directional ones, which only checks them twice.
  for (const char* p :
       {"shoes/default/shoes", "legs/default/legs", "body/default/body", "hands/default/hands",
        "head/default/head", "hair/default/hair", "head/bandana/bandana", "head/bandana_red/bandana_red",
        "head/mask/mask", "body/shirt/shirt", "body/shirt_brown/shirt_brown", "body/shirt_white/shirt_white",
        "legs/grey_jeans/jeans", "legs/black_jeans/pants_black", "backpack/civil_backpack/civil_backpack",
        "backpack_weapon/backpack_weapon/backpack_weapon"})
    c.push_back({std::string("player/sprites/") + p,
                 all,
                 {"death_down", "idle_down", "attack_down", "rifle_down"},
                 {}});
  // The hammer also has an "attack" without a direction; the shotgun below must have no such
  // attack at all, nor attack_down.
  c.push_back({"player/sprites/weapons/hammer/hammer", all, {"attack", "death_down"}, {}});
  c.push_back(
      {"player/sprites/weapons/shotgun/shotgun", no_attack, {"death_down"}, {"attack_down", "attack"}});
  // The three zombie layers need only walk and attack by direction, plus one death.
  for (const char* z : {"zombie/sprites/skin/skin", "zombie/sprites/body/shirt", "zombie/sprites/legs/pants"})
    c.push_back({z, {"walk", "attack"}, {"death_down"}, {"idle_down"}});
  return c;
}

// Indexes a set's animations by name. The entries are copied, so the map stays valid after the
// parsed set is gone, as when a test passes in a temporary. Of two animations with one name the
// later wins.
std::map<std::string, nlohmann::json> anims_of(const nlohmann::json& set) {
  std::map<std::string, nlohmann::json> m;
  for (auto& a : set["animations"]) m[a["name"].get<std::string>()] = a;
  return m;
}

TEST(SpriteSets, HoldEveryAnimationInEveryDirection) {
  // Kept outside the loop so that it spans all sets: the first player set to show an animation
  // fixes its frame count for the rest.
  std::map<std::string, size_t> frames_by_anim;  // one character's layers agree
  for (const SetCase& c : cases()) {
    auto set = content_test::read_json(content_test::content_dir() / (c.path + ".sprites.json"));
    ASSERT_TRUE(set.is_object()) << c.path;
    auto anims = anims_of(set);
    std::vector<std::string> names = c.plain;
    for (auto& d : c.directional)
      for (const char* dir : DIRS) names.push_back(d + "_" + dir);
    for (auto& n : names) {
      // Checked before the lookup below, which would add an empty entry for a missing name.
      ASSERT_TRUE(anims.count(n)) << c.path << " lacks " << n;
      size_t count = anims[n]["frames"].size();
      EXPECT_GT(count, 0u) << c.path << " " << n;
      // Zombie sets stay out of the comparison, as their walk and attack may have other lengths
      // than the player's.
      if (c.path.rfind("player/", 0) == 0) {
        // emplace leaves an existing entry alone. If the shoes give walk_up 6 frames and a shirt
        // has 5, the stored 6 stays and the shirt is reported.
        auto [it, fresh] = frames_by_anim.emplace(n, count);
        EXPECT_EQ(it->second, count) << c.path << " " << n << " frame count differs from the other layers";
      }
    }
    for (auto& n : c.absent) EXPECT_FALSE(anims.count(n)) << c.path << " should not have " << n;
  }
}

TEST(SpriteSets, PlaybackFlagsTheGameRelies) {
  // An animation missing here becomes a null value, and reading its loop flag as a boolean throws,
  // which also fails the test.
  auto body = anims_of(
      content_test::read_json(content_test::content_dir() / "player/sprites/body/default/body.sprites.json"));
  EXPECT_FALSE(body["attack_down"]["loop"].get<bool>());
  EXPECT_EQ(body["attack_down"]["frames"].size(), 5u);  // the hit lands on frame 2
  EXPECT_FALSE(body["rifle_right"]["loop"].get<bool>());
  EXPECT_TRUE(body["walk_up"]["loop"].get<bool>());
  auto skin = anims_of(
      content_test::read_json(content_test::content_dir() / "zombie/sprites/skin/skin.sprites.json"));
  EXPECT_FALSE(skin["death_down"]["loop"].get<bool>());
  auto chicken = anims_of(content_test::read_json(content_test::content_dir() /
                                                  "animals/chicken/sprites/chicken_white.sprites.json"));
  // One direction fewer than the characters have: up_right is not asked of the chicken.
  for (const char* d : {"right", "down_right", "down", "up"}) {
    EXPECT_TRUE(chicken.count(std::string("walk_") + d)) << d;
    EXPECT_TRUE(chicken.count(std::string("idle_") + d)) << d;
  }
  // The chicken's death has one animation with no direction.
  ASSERT_TRUE(chicken.count("dead"));
  EXPECT_FALSE(chicken["dead"]["loop"].get<bool>());
  auto splash = anims_of(content_test::read_json(
      content_test::content_dir() / "zombie/gore_effects/blood_splash/blood_splash.sprites.json"));
  EXPECT_FALSE(splash["blood_splash"]["loop"].get<bool>());
}

TEST(SpriteSets, FramesLieInsideTheirSheet) {
  for (const char* p :
       {"player/sprites/body/default/body", "animals/chicken/sprites/chicken_white", "fire/sprites/fire"}) {
    auto set = content_test::read_json(content_test::content_dir() / (std::string(p) + ".sprites.json"));
    // The texture path starts at the content folder, not beside the set that names it.
    std::string png = content_test::slurp(content_test::content_dir() / set["texture"].get<std::string>());
    // The size fields end at byte 23, so a shorter file must stop the test before they are read.
    ASSERT_GT(png.size(), 24u);
    // PNG stores numbers high byte first. Width and height lie at 16 and 20, after the 8-byte
    // signature and the length and type of the first chunk.
    auto be32 = [&](size_t o) {
      return uint32_t(uint8_t(png[o])) << 24 | uint32_t(uint8_t(png[o + 1])) << 16 |
             uint32_t(uint8_t(png[o + 2])) << 8 | uint32_t(uint8_t(png[o + 3]));
    };
    uint32_t w = be32(16), h = be32(20);
    for (auto& a : set["animations"])
      for (auto& f : a["frames"]) {
        // A frame is x, y, width, height. It may touch the edge: x 96 plus width 32 fits a sheet
        // 128 wide.
        EXPECT_LE(f[0].get<uint32_t>() + f[2].get<uint32_t>(), w) << p;
        EXPECT_LE(f[1].get<uint32_t>() + f[3].get<uint32_t>(), h) << p;
      }
  }
}

}  // namespace

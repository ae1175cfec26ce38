// Every path the game loads resolves after generation.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/items/item_catalogue.h"
#include "tests/content/content_helpers.h"

namespace {

using content_test::content_dir;
namespace fs = std::filesystem;

// Paths are relative to content_dir. The manifest test wants each of these listed, except
// manifest.json itself, and then each listed file on disk. The manifest may list more than this,
// so the list is a minimum, not a full inventory.
std::vector<std::string> expected_paths() {
  std::vector<std::string> p;
  auto add = [&](const std::string& s) { p.push_back(s); };
  // A sprite set is two files with one stem: "fire/sprites/fire" adds
  // fire/sprites/fire.sprites.json and fire/sprites/fire.png.
  auto sprite = [&](const std::string& s) { add(s + ".sprites.json"), add(s + ".png"); };
  const std::string S = "player/sprites/";
  for (const char* s :
       {"body/shirt/shirt", "body/shirt_brown/shirt_brown", "body/shirt_white/shirt_white",
        "head/bandana/bandana", "head/bandana_red/bandana_red", "head/mask/mask", "legs/grey_jeans/jeans",
        "legs/black_jeans/pants_black", "backpack/civil_backpack/civil_backpack",
        "backpack_weapon/backpack_weapon/backpack_weapon", "body/default/body", "head/default/head",
        "hair/default/hair", "legs/default/legs", "shoes/default/shoes", "hands/default/hands",
        "weapons/hammer/hammer", "weapons/shotgun/shotgun"})
    sprite(S + s);
  // These stems are complete, because the sets lie in separate folders and share no prefix as the
  // player's do.
  for (const char* s : {"zombie/sprites/skin/skin", "zombie/sprites/body/shirt", "zombie/sprites/legs/pants",
                        "animals/chicken/sprites/chicken_white",
                        "zombie/gore_effects/blood_splash/blood_splash", "fire/sprites/fire",
                        "fire/sprites/flame_floor", "fire/sprites/flame_wall", "map/details/fly/sprites/fly"})
    sprite(s);
  // Lone images, drawn without a .sprites.json beside them, so they go in with their extension.
  for (const char* s :
       {"player/moodles/moodle_icons.png", "player/moodles/moodle_bg.png",
        "wip/progress_bar/progress_new.png", "multiplayer/lobby/ConnectionLight.png",
        "itens/textures/guns/ammo/shell.png", "itens/textures/guns/ammo/shell_2.png", "map/placemente/bear_trap/trap_open.png",
        "map/placemente/bear_trap/trap_closed.png", "ui/lights/radial.png", "ui/lights/cone.png",
        "ui/EMPTY_SLOT.png", "ui/HEAD_SLOT_BG.png", "ui/BODY_SLOT_BG.png", "ui/LEGS_SLOT_BG.png",
        "ui/GUN_SLOT_BG.png", "ui/ITEM_BG_STOVE_OFF_ITEM_OFF.png", "ui/ITEM_BG_STOVE_OFF_ITEM_ON.png",
        "ui/ITEM_BG_STOVE_ON_ITEM_OFF.png", "ui/ITEM_BG_STOVE_ON_ITEM_ON.png"})
    add(s);
  // Item icons: the path is the item.
  for (const char* f : {"apple", "carrots", "chips", "chips_2", "chips_3", "honey", "pickles", "pepper",
                        "cake", "grape", "soda", "orange_juice", "milk", "cola", "beer"})
    add(std::string("itens/textures/food/") + f + ".png");
  for (const char* s : {"raw", "cooked", "burnt"})
    add(std::string("itens/textures/food_cook/chicken_drumstick/chicken_drumstick_") + s + ".png");
  for (const char* f : {"rag", "pills_sick", "pills_immunity"})
    add(std::string("itens/textures/health/") + f + ".png");
  // An icon need not lie under itens: the bear trap's is kept in the trap's own map folder, so
  // whole paths are given here.
  for (const char* f : {"itens/textures/weapons/axe.png", "itens/textures/weapons/hammer.png",
                        "itens/textures/guns/shotgun.png", "itens/textures/guns/ammo/green_shells.png",
                        "map/placemente/bear_trap/beartrap_icon.png", "itens/textures/backpack/backpack.png"})
    add(f);
  for (const char* f : {"jeans", "jeans_black", "shirt", "shirt_brown", "shirt_white", "bandana",
                        "bandana_red", "mask", "bandana_blue"})
    add(std::string("itens/textures/clothes/") + f + ".png");
  // Only the JSON description is expected by name here; the tile set tests read the same files
  // through this naming scheme.
  for (const char* t : {"floor", "walls", "doors", "frames", "windows", "roof", "props", "objects", "grass",
                        "graffiti", "power_light", "blood_wall", "blood_floor", "floor_objects"})
    add(std::string("map/tilesets/") + t + ".tileset.json");
  for (const char* v : {"grass/grass_scene/high_green_grass", "grass/grass_scene/medium_green_grass",
                        "grass/grass_scene/medium_yellow_grass", "grass/grass_scene/high_yellow_grass",
                        "grass/sun_flower/sun_flower_1", "grass/sun_flower/sun_flower_2",
                        "grass/sun_flower/sun_flower_3", "trees/trees_scene/tree", "trees/trees_scene/tree_2",
                        "trees/trees_scene/tree_3", "trees/trees_scene/tree_4"})
    add(std::string("map/vegetation/") + v + ".png");
  // Sounds, by node name.
  const std::string A = "audio/";
  for (const char* n :
       {"Impact", "ImpactBleed1", "ImpactBleed2", "ImpactPunch", "Swing", "FallBody", "Scream1", "Scream2",
        "Scream3", "ZombieEating", "Heart", "Stab1", "Eat", "Drinking", "DeathSFX", "Tunedeath"})
    add(A + "player/" + n + ".wav");
  for (int k = 1; k <= 3; ++k) add(A + "player/walk/walk_grass_" + std::to_string(k) + ".wav");
  // The numbering differs by surface: grass runs from 1 to 3, road from 2 to 5, house from 1 to 4.
  // Starting road at 1 would demand a file that is not expected.
  for (int k = 2; k <= 5; ++k) add(A + "player/walk/walk_road_" + std::to_string(k) + ".wav");
  for (int k = 1; k <= 4; ++k) add(A + "player/walk/walk_house_" + std::to_string(k) + ".wav");
  for (const char* n : {"ShotgunFire", "ShotgunPump", "ShotgunPump2", "ShotgunPump3", "ShotgunReload1",
                        "ShotgunReload2", "ShotgunReload3", "ShotgunUnloaded1", "ShotgunUnloaded2"})
    add(A + "shotgun/" + n + ".wav");
  for (int k = 1; k <= 6; ++k) add(A + "zombie/ZombieGrowling" + std::to_string(k) + ".wav");
  // The first chasing growl carries no number, which is why the loop after it starts at 2.
  // Together they make ten files.
  add(A + "zombie/ZombieGrowlingChasing.wav");
  for (int k = 2; k <= 10; ++k) add(A + "zombie/ZombieGrowlingChasing" + std::to_string(k) + ".wav");
  // ImpactPunch is also in the player's list; the folder keeps the two apart, so both files are
  // needed.
  for (const char* n : {"ZombieImpact", "ImpactPunch", "Zombiebite", "Zombiebite2", "Zombiebite3", "Splat1",
                        "Splat2", "Splat3", "Zombiehit1", "Zombiehit2", "Zombiehit3", "Zombiehit4"})
    add(A + "zombie/" + n + ".wav");
  for (const char* n : {"ChickenClucking", "ChickenClucking2", "ChickenClucking3", "ChickenClucking4",
                        "ChickenDie", "ChickenDie2"})
    add(A + "chicken/" + n + ".wav");
  for (const char* n : {"Dooropen", "Doorclose", "Bottlesmash", "alarm_sound", "bear_trap_on",
                        "bear_trap_actived", "cooking_sound", "burning_sound"})
    add(A + "objects/" + n + ".wav");
  for (const char* n :
       {"Cricket", "Wind", "Bird", "Rain", "Thunder", "DogAway", "Owl", "Sea", "ThunderClap", "WeatherWind"})
    add(A + "ambience/" + n + ".wav");
  for (const char* n : {"Open1", "Open2", "Open3", "Open4", "Open5", "Press", "Release"})
    add(A + "ui/" + n + ".wav");
  add(A + "music/music_track.wav");
  // Shader sources count as content like pictures and sounds, so the manifest must list them too.
  for (const char* s :
       {"environment/rain.frag", "environment/rain_mobile.frag", "map/vegetation/sway.vert",
        "player/shaders/eye_closure.frag", "player/shaders/screen_fx.frag", "environment/fog/fog.frag"})
    add(s);
  // The same seven kinds are counted as containers in the chunk maps by the maps test; a new kind
  // belongs in both lists.
  for (const char* k : {"fridge", "cupboard", "wardrobe", "med_cabinet", "toolbox", "gun_locker", "crate"})
    add(std::string("map/loot/containers/sprites/") + k + ".png");
  // Five rows of 21 columns give 105 chunks, the number the maps test expects in world.json. The
  // column comes first and the minus sign stays in the name, so the first path ends in
  // chunk_-19_-4.tmj.
  for (int y = -4; y <= 0; ++y)
    for (int x = -19; x <= 1; ++x)
      add("map/modular_chunks/chunks/chunk_" + std::to_string(x) + "_" + std::to_string(y) + ".tmj");
  add("map/modular_chunks/chunks/menu_chunk.tmj");
  add("map/modular_chunks/world/world.json");
  // Here for the sake of the tests that walk this list; the manifest test skips it, since a
  // manifest need not list itself.
  add("manifest.json");
  return p;
}

TEST(ContentManifest, EveryPathTheGameLoadsExists) {
  for (const std::string& p : expected_paths()) {
    std::error_code ec;
    EXPECT_GT(fs::file_size(content_dir() / p, ec), 0u) << p;
  }
}

// An item is its icon's path: every row of the item tables has its picture,
// and every piece of clothing the sprite set its wearer shows.
TEST(ContentManifest, EveryCatalogueItemHasItsIconAndWornSet) {
  const game::ItemCatalogue& cat = game::ItemCatalogue::get();
  for (const std::string& path : cat.paths()) {
    std::error_code ec;
    EXPECT_GT(fs::file_size(content_dir() / path, ec), 0u) << path;
    const std::string& worn = cat.get_sprite_equipped(path);
    // Compares two truths, so it fails both ways: for clothing that names no worn set, and for any
    // other item that does name one.
    EXPECT_EQ(worn.empty(), !cat.is_clothing_item(path)) << path;
    // Items that are not worn have no sprite set to look for.
    if (worn.empty()) continue;
    EXPECT_GT(fs::file_size(content_dir() / (worn + ".sprites.json"), ec), 0u) << worn;
    EXPECT_GT(fs::file_size(content_dir() / (worn + ".png"), ec), 0u) << worn;
  }
}

// Works in two steps: the expected paths must be among the listed ones, then each listed path must
// exist in the content folder.
TEST(ContentManifest, ManifestListsExactlyTheFilesWritten) {
  auto m = content_test::read_json(content_dir() / "manifest.json");
  // A missing or malformed manifest parses to a discarded value, and looking up a key in that
  // throws, so the test stops here with a plain failure instead.
  ASSERT_TRUE(m.is_object());
  std::set<std::string> listed;
  for (auto& f : m["files"]) listed.insert(f["path"].get<std::string>());
  for (const std::string& p : expected_paths()) {
    if (p != "manifest.json") {
      EXPECT_TRUE(listed.count(p)) << p;
    }
  }
  for (auto& p : listed) EXPECT_TRUE(fs::exists(content_dir() / p)) << p;
}

// Takes the sound list from audio/sounds.json, whose keys are paths relative to the content
// folder, and reads each WAV header at fixed offsets: channels at 22, sample rate at 24, bits per
// sample at 34, samples from 44. A header with extra chunks before the data would not fit these
// offsets.
TEST(ContentManifest, SoundsAre16BitMono44k) {
  auto index = content_test::read_json(content_dir() / "audio/sounds.json");
  ASSERT_TRUE(index.is_object());
  for (auto& [path, info] : index["sounds"].items()) {
    std::string b = content_test::slurp(content_dir() / path);
    // Must stop the test, not just report: the reads below index straight into the header's 44
    // bytes.
    ASSERT_GT(b.size(), 44u) << path;
    EXPECT_EQ(b.substr(0, 4), "RIFF") << path;
    EXPECT_EQ(uint8_t(b[22]), 1) << path;  // mono
    // The rate is stored low byte first: 44100 is 0xAC44, so the bytes are 0x44, 0xAC, 0x00. The
    // casts to uint8_t keep bytes above 127 from turning negative.
    EXPECT_EQ(uint32_t(uint8_t(b[24])) | uint32_t(uint8_t(b[25])) << 8 | uint32_t(uint8_t(b[26])) << 16,
              44100u)
        << path;
    EXPECT_EQ(uint8_t(b[34]), 16) << path;
    // Only sounds flagged as loops need a smooth seam; a one-shot sound may end at any level.
    if (info["loop"].get<bool>()) {
      // A loop must not click: the last sample runs smoothly into the first.
      auto sample = [&](size_t i) { return int16_t(uint8_t(b[44 + i * 2]) | uint8_t(b[45 + i * 2]) << 8); };
      // Two bytes a sample: a file of 88244 bytes holds (88244 - 44) / 2 = 44100 samples, one
      // second of sound.
      size_t n = (b.size() - 44) / 2;
      // The limit comes from the sound itself, so noisy loops are allowed a bigger seam than soft
      // ones. Samples 0, 300, 500, 200 have steps of 300, 200 and 300, so widest is 300, and the
      // seam from 200 back to 0 passes. Differences are taken as int, so even -32768 to 32767 does
      // not overflow.
      int widest = 0;
      for (size_t i = 0; i + 1 < n; ++i) widest = std::max(widest, std::abs(sample(i + 1) - sample(i)));
      // The seam may jump no more than the sound itself does from one sample to the next.
      EXPECT_LE(std::abs(sample(n - 1) - sample(0)), widest) << path;
    }
  }
}

}  // namespace

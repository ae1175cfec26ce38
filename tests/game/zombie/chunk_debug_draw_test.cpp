/*
 * Puts a fake spawn manager in a scene tree and reads back the draw commands that ChunkDebugDraw
 * records, so colours, fills and labels are checked without pixels. Each test sets the manager's
 * fields, calls the static setup, update or toggle functions, then finds a chunk by its text
 * label. Moving the camera and running a frame does not refresh the recording, so a test has to
 * ask for an update before it reads the new state.
 */
#include <gtest/gtest.h>

#include "engine/canvas/camera_2d.h"
#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/zombie/chunk_debug_draw.h"

using namespace engine;
using namespace game;

namespace {
// The spawn manager's fields as the map reads them.
class FakeManager : public Node2D {
  HT_OBJECT(FakeManager, Node2D)
 public:
  FakeManager() : Node2D("zombie_spawn") {}
  static void _bind_members(ClassInfo& info) {
    info.bind_field("visual_debug_enabled", &FakeManager::visual_debug_enabled);
    info.bind_field("chunk_size", &FakeManager::chunk_size);
    info.bind_field("isometric_scale", &FakeManager::isometric_scale);
    info.bind_field("player_offset", &FakeManager::player_offset);
    info.bind_field("despawn_distance_chunks", &FakeManager::despawn_distance_chunks);
    // The map cannot know this local type, so it finds the fields by these strings. Here they
    // differ from the member names, and a changed string would break the lookup even though the
    // code still compiles.
    info.bind_field("_constant_spawn_chunks_map", &FakeManager::zombie_chunks);
    info.bind_field("_constant_chicken_chunks_map", &FakeManager::chicken_chunks);
  }
  bool visual_debug_enabled = false;
  Vector2 chunk_size{1024, 1024}, isometric_scale{1, 0.5f}, player_offset;
  int64_t despawn_distance_chunks = 1;
  Dictionary zombie_chunks, chicken_chunks;
};

struct Map {
  // Declared before `manager`, whose initializer uses it. The tree owns the nodes, so the raw
  // pointers here last no longer than it does.
  SceneTree tree;
  FakeManager* manager = tree.get_root()->create_child<FakeManager>();
  Camera2D* camera = nullptr;
  void add_camera() {
    camera = tree.get_root()->create_child<Camera2D>("camera");
    camera->make_current();
    tree.advance_frames(1);
  }
  // Looked up anew on each call, because a toggle can free the map and a kept pointer would
  // dangle.
  ChunkDebugDraw* draw() const { return ChunkDebugDraw::of(manager); }
  // The border colour of the chunk labelled `key`: each chunk is recorded as
  // [fill,] outline, label.
  Color border_of(const std::string& key) const {
    const auto& cmds = draw()->recorded().commands();
    // Starts at 1 because the outline is read from the slot before the label. A key that was not
    // drawn gives transparent black, which the tests use to mean "absent".
    for (size_t i = 1; i < cmds.size(); ++i)
      if (cmds[i].kind == DrawCommand::Kind::TEXT && cmds[i].text == key) return cmds[i - 1].color;
    return Color(0, 0, 0, 0);
  }
  bool filled(const std::string& key) const {
    const auto& cmds = draw()->recorded().commands();
    // An unfilled chunk has the previous chunk's label two slots back, not a polygon. A label at
    // index 1 has no room for a fill, so skipping it rightly gives false. A missing key also gives
    // false, so check border_of as well.
    for (size_t i = 2; i < cmds.size(); ++i)
      if (cmds[i].kind == DrawCommand::Kind::TEXT && cmds[i].text == key)
        return cmds[i - 2].kind == DrawCommand::Kind::POLYGON;
    return false;
  }
};
}  // namespace

TEST(SpawnChunkMap, ColoursByRole) {
  Map m;
  m.add_camera();
  auto* body = m.tree.get_root()->create_child<Node2D>("body");
  body->add_to_group("player_body");
  body->set_global_position(Vector2(0, 512));  // chunk (0, 0)
  m.manager->visual_debug_enabled = true;
  m.manager->zombie_chunks = Dictionary{{"1_0", true}, {"3_3", true}};
  m.manager->chicken_chunks = Dictionary{{"3_3", true}, {"-4_2", true}};
  ChunkDebugDraw::setup_visual_debug(m.manager);
  ASSERT_TRUE(m.draw());
  size_t labels = 0;
  for (const DrawCommand& c : m.draw()->recorded().commands()) labels += c.kind == DrawCommand::Kind::TEXT;
  // 41 by 41 chunks, 20 on either side of the middle one, which is why -20_20 below still has a
  // label.
  EXPECT_EQ(labels, 1681u);
  struct Case {
    const char* key;
    ChunkDebugDraw::Role role;
    bool fill;
  };
  // A spawn role outranks nearness: 1_0 is one chunk from the player, within the despawn distance
  // of 1, yet it takes the zombie look. -1_1 is as near but has no spawn, and 2_0 is one chunk too
  // far.
  for (const Case& c : {Case{"1_0", ChunkDebugDraw::Role::ZOMBIE, true}, Case{"3_3", ChunkDebugDraw::Role::BOTH, true},
                        Case{"-4_2", ChunkDebugDraw::Role::CHICKEN, true},
                        Case{"-1_1", ChunkDebugDraw::Role::NEAR_PLAYER, false},
                        Case{"2_0", ChunkDebugDraw::Role::OTHER, false}, Case{"-20_20", ChunkDebugDraw::Role::OTHER, false}}) {
    EXPECT_EQ(m.border_of(c.key), ChunkDebugDraw::look_of(c.role).border) << c.key;
    EXPECT_EQ(m.filled(c.key), c.fill) << c.key;
  }
  // The drawing stays that of the last redraw until the next request.
  m.camera->set_global_position(Vector2(1024 * 100, 0));
  m.tree.advance_frames(1);
  EXPECT_EQ(m.border_of("1_0"), ChunkDebugDraw::look_of(ChunkDebugDraw::Role::ZOMBIE).border);
  ChunkDebugDraw::update_visual_debug(m.manager);
  // The camera now stands 100 chunk widths away and the map reaches 20, so 1_0 is no longer drawn.
  EXPECT_EQ(m.border_of("1_0"), Color(0, 0, 0, 0));
}

TEST(SpawnChunkMap, NothingWithoutTheFlagOrACamera) {
  Map m;
  ChunkDebugDraw::setup_visual_debug(m.manager);
  // The map node is made even with the flag off; only its drawing stays empty.
  ASSERT_TRUE(m.draw());
  m.tree.advance_frames(1);
  EXPECT_TRUE(m.draw()->recorded().empty());  // flag off
  m.manager->visual_debug_enabled = true;
  ChunkDebugDraw::update_visual_debug(m.manager);
  EXPECT_TRUE(m.draw()->recorded().empty());  // no camera
  m.add_camera();
  ChunkDebugDraw::update_visual_debug(m.manager);
  EXPECT_FALSE(m.draw()->recorded().empty());
}

TEST(SpawnChunkMap, ToggleMakesAndFreesTheMap) {
  Map m;
  LogCapture log;
  ChunkDebugDraw::toggle_visual_debug(m.manager);
  EXPECT_TRUE(m.manager->visual_debug_enabled);
  EXPECT_TRUE(m.draw());
  EXPECT_TRUE(log.contains("[ZombieManager] Depuração visual ATIVADA."));
  ChunkDebugDraw::toggle_visual_debug(m.manager);
  EXPECT_FALSE(m.manager->visual_debug_enabled);
  // No frame runs after the toggle, so the map must be gone from the lookup as soon as the call
  // returns.
  EXPECT_FALSE(m.draw());
}

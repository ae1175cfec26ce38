#include "engine/core/class_info.h"
#include "engine/core/timer.h"
#include "engine/input/input_events.h"
#include "engine/ui/text_label.h"
#include "game/player/player_debug_panel.h"
#include "tests/game/player/player_fixture.h"

using namespace engine;
using namespace game;
using namespace player_test;

namespace {
// A spawn manager as the panel reads it: fields and queries by name.
class FakeSpawnManager : public Node {
  HT_OBJECT(FakeSpawnManager, Node)
 public:
  FakeSpawnManager() : Node("spawn_manager") {}
  // The strings are what the panel looks up, so they must keep their exact spelling, underscores
  // included; the C++ names on the right are free to differ. A group member that lacks them is
  // reported as no manager at all, as the impostor test shows.
  static void _bind_members(ClassInfo& info) {
    info.bind_field("_active_chunks", &FakeSpawnManager::_active_chunks);
    info.bind_field("global_zombie_count", &FakeSpawnManager::global_zombie_count);
    info.bind_field("max_zombies_global", &FakeSpawnManager::max_zombies_global);
    info.bind_field("_spawn_queue", &FakeSpawnManager::_spawn_queue);
    info.bind_field("zombies_per_player", &FakeSpawnManager::zombies_per_player);
    info.bind_field("spawned_zombies", &FakeSpawnManager::spawned_zombies);
    info.bind_method("_count_nearby_players", &FakeSpawnManager::count_nearby);
    info.bind_method("_get_budget_for_chunk", &FakeSpawnManager::budget);
    info.bind_method("_get_density_for_chunk", &FakeSpawnManager::density);
    info.bind_method("_get_zombie_type_for_chunk", &FakeSpawnManager::type);
  }
  // Both are keyed by the chunk's name, such as "2_-1". The first holds the chunk's coordinates,
  // the second an array whose length is the number of zombies standing there.
  Dictionary _active_chunks, spawned_zombies;
  Array _spawn_queue;
  // These defaults come back in the expected summary as "7 / 40" and "25", so changing one breaks
  // that text.
  int64_t global_zombie_count = 7, max_zombies_global = 40, zombies_per_player = 25;
  // The four queries give fixed answers whatever the chunk. They can be found again in the
  // expected chunk line as jogadores:1, the 6 of 2/6, dens:1.5 and tipo:civil.
  int64_t count_nearby(Vector2i) { return 1; }
  int64_t budget(std::string) { return 6; }
  double density(std::string) { return 1.5; }
  std::string type(std::string) { return "civil"; }
};

class FakeClock : public Node {
  HT_OBJECT(FakeClock, Node)
 public:
  static void _bind_members(ClassInfo& info) { info.bind_method("get_total_minutes", &FakeClock::total); }
  // Counted from midnight of the first day, so 0 would be 00:00 on day 1.
  int64_t minutes = 0;
  int64_t total() const { return minutes; }
};
}  // namespace

TEST(PlayerDebugPanel, WithoutClockOrManagerTheTextSaysSo) {
  OfflinePlayer p("debug_none");
  std::string text = PlayerDebugPanel::compose(*p.player);
  // The start and the end are compared whole and the lines between by search, so a new line in the
  // middle does not break this test.
  EXPECT_TRUE(text.starts_with("[PLAYER DEBUG — F2 para fechar]\n━━━━━━━━━━━━━━━━━━━━━━━━━\n")) << text;
  EXPECT_NE(text.find("🕐 Hora:        ??:??   (Dia ?)"), std::string::npos);
  EXPECT_NE(text.find("❤  Vida:        100.0 / 100"), std::string::npos);
  EXPECT_NE(text.find("🔫 Arma:        Nenhuma"), std::string::npos);
  EXPECT_TRUE(text.ends_with("💀 Vivo:        SIM\n━━━━━━━━━━━━━━━━━━━━━━━━━\n🧟 ZombieManager não encontrado\n"
                             "   (adicione ao grupo zombie_spawn)"))
      << text;
}

TEST(PlayerDebugPanel, AGroupMemberWithoutTheManagersFieldsReadsAsNone) {
  SceneTree tree;
  // A plain node in the right group: being found is not enough, it must also have the manager's
  // fields. The panel has to give the same text as for an empty group.
  tree.get_root()->create_child<Node>("impostor")->add_to_group("zombie_spawn");
  EXPECT_EQ(PlayerDebugPanel::spawn_manager_section(&tree),
            PlayerDebugPanel::separator() + "\n🧟 ZombieManager não encontrado\n   (adicione ao grupo zombie_spawn)");
}

TEST(PlayerDebugPanel, ClockShowsDayAndTime) {
  SceneTree tree;
  auto* clock = tree.get_root()->create_child<FakeClock>();
  clock->add_to_group("day_night");
  // 2880 + 780 + 5 = 3665 minutes. Two full days of 1440 leave 785, which is 13:05, and days count
  // from 1, so this is day 3.
  clock->minutes = 1440 * 2 + 13 * 60 + 5;
  EXPECT_EQ(PlayerDebugPanel::clock_line(&tree), "🕐 Hora:        13:05   (Dia 3)");
}

TEST(PlayerDebugPanel, SicknessTrend) {
  OfflinePlayer p("debug_trend");
  Player& pl = *p.player;
  struct Case {
    float sick, medicated, wet, hunger;
    const char* trend;
  };
  // Without sickness there is no trend. A falling one needs medicine 5, dry clothes and hunger
  // 100; being wet at 1 or hungry at 40 is enough to hold it stable, and medicine at 1 lets it
  // rise.
  for (const Case& c : {Case{0, 5, 5, 10, ""}, Case{10, 5, 1, 100, "(estável)"}, Case{10, 5, 0, 40, "(estável)"},
                        Case{10, 5, 0, 100, "(descendo)"}, Case{10, 1, 0, 100, "(subindo)"}}) {
    pl.sick = c.sick;
    pl.medicated = c.medicated;
    pl.wet = c.wet;
    pl.hunger = c.hunger;
    EXPECT_EQ(pl._get_sick_status_label(), c.trend) << c.sick << " " << c.medicated << " " << c.wet;
  }
}

TEST(PlayerDebugPanel, ManagerSummaryAndChunkLines) {
  SceneTree tree;
  auto* m = tree.get_root()->create_child<FakeSpawnManager>();
  m->add_to_group("zombie_spawn");
  // Living players are counted by this group. One member gives "Jogadores vivos: 1", and the ideal
  // total is 1 x 25 = 25.
  tree.get_root()->create_child<Node>("body")->add_to_group("player_body");
  const std::string summary =
      "━━━━━━━━━━━━━━━━━━━━━━━━━\n🧟 ZOMBIE MANAGER\n  Chunks ativos:    0\n"
      "  Zumbis globais:   7 / 40 (limite por jogador: 25)\n  Fila de spawn:    0\n"
      "  Jogadores vivos:  1  (cota 25/jogador)\n  Ideal total:      25";
  // With no active chunk the section ends after the totals, without the heading for chunks.
  EXPECT_EQ(PlayerDebugPanel::spawn_manager_section(&tree), summary);
  m->_active_chunks.set("2_-1", Vector2i(2, -1));
  m->spawned_zombies.set("2_-1", Array{Variant(1), Variant(2)});
  // Two entries wait for the same chunk, yet its line says +fila:1: the chicken is left out of the
  // zombies' queue.
  m->_spawn_queue = Array{Dictionary{{"key", "2_-1"}, {"type", "zombie"}}, Dictionary{{"key", "2_-1"}, {"type", "chicken"}}};
  std::string text = PlayerDebugPanel::spawn_manager_section(&tree);
  EXPECT_NE(text.find("  Chunks ativos:    1\n"), std::string::npos);
  // The 2 of 2/6 is the length of the array in spawned_zombies, and the 6 comes from the budget
  // query.
  EXPECT_TRUE(text.ends_with("\n  ── Chunks ──────────────────\n  [2_-1] 2/6  +fila:1  jogadores:1  dens:1.5  tipo:civil"))
      << text;
}

// F2 shows the panel on the owner's copy and it refreshes every half second.
TEST(PlayerDebugPanel, ActionTogglesThePanelWhichRefreshes) {
  OfflinePlayer p("debug_toggle");
  auto* panel = p.player->get_node<PlayerDebugPanel>("debug_ui/debug_panel");
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->is_visible());
  // The panel is opened by the named action and not by a key, so the test does not depend on how
  // F2 is mapped.
  InputEventAction ev("player_debug", true);
  p.tree.push_input(ev);
  p.tree.advance_frames(1);
  ASSERT_TRUE(panel->is_visible());
  EXPECT_NE(panel->get_label()->get_text().find("Vida:        100.0"), std::string::npos);
  p.player->health = 42;
  // Just over one refresh of half a second. The health was changed while the panel was open, so
  // the new number can only come from a refresh.
  p.tree.advance(0.55);
  EXPECT_NE(panel->get_label()->get_text().find("Vida:        42.0"), std::string::npos);
  // The same press closes the panel again, so the action is a toggle.
  InputEventAction again("player_debug", true);
  p.tree.push_input(again);
  p.tree.advance_frames(1);
  EXPECT_FALSE(panel->is_visible());
}

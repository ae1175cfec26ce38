#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "game/core/services.h"
#include "game/items/inventory_scene.h"
#include "game/items/inventory_slot.h"
#include "game/lobby/lobby_system.h"
#include "game/player/player.h"
#include "tests/engine/ui/test_events.h"

using namespace engine;

namespace {

std::filesystem::path settings_file() {
  auto dir = std::filesystem::temp_directory_path() / ("ht_items_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / "settings.cfg";
}

// The local survivor with a full inventory, open, beside 300 containers of
// four loot slots each (stand-ins with a picture, an amount and an id, half
// of them filled, in "slot_group" as the world's loot slots are). A
// container shows its grid only while a player has it open: here one is.
struct Match {
  SceneTree tree;
  game::Player* player = nullptr;
  std::vector<game::InventorySlot*> grid;
  Match() {
    if (!std::getenv("HT_BUILD_DIR")) setenv("HT_BUILD_DIR", HT_BENCH_BUILD_DIR, 0);
    game::install_core_services(tree, {settings_file()});
    auto* lobby = tree.get_root()->create_child<game::LobbySystem>(game::LobbyConfig{});
    lobby->signal_lobby_changed.emit(Dictionary{{"players", Array{Dictionary{{"id", "1"}}}}});
    Node* world = tree.get_root()->create_child<Node2D>("World");
    auto apple = content().load_known_texture("itens/textures/food/apple.png");
    for (int c = 0; c < 300; ++c) {
      auto* loot = world->create_child<Node2D>("loot_" + std::to_string(c));
      loot->set_position(Vector2(float(c % 20) * 300, float(c / 20) * 200));
      auto* box = loot->create_child<Control>("container");
      box->set_scale(Vector2(0.3f, 0.3f));
      box->set_visible(c == 0);
      for (int s = 0; s < 4; ++s) {
        auto* slot = box->create_child<Control>("loot_slot" + std::to_string(s));
        slot->set_position(Vector2(float(s) * 70, 0));
        slot->set_size(Vector2(64, 64));
        slot->add_to_group("slot_group");
        auto* pic = slot->create_child<TextureRect>("sprite");
        auto* amount = slot->create_child<TextLabel>("amount");
        slot->create_child<TextLabel>("ID");
        if ((c + s) % 2 == 0) {
          pic->set_texture(apple);
          amount->set_text("2");
        }
      }
    }
    auto p = game::build_survivor_scene();
    p->set_name("1");
    player = world->add_child(std::move(p));
    tree.advance_frames(2);
    const char* items[] = {"itens/textures/food/apple.png",
                           "itens/textures/weapons/axe.png",
                           "itens/textures/guns/ammo/green_shells.png",
                           "itens/textures/food/soda.png",
                           "itens/textures/health/rag.png",
                           "itens/textures/food/chips.png"};
    for (int i = 0; i < 6; ++i) {
      auto* s = player->get_node<game::InventorySlot>(
          "ui/inventory_container/inventory/inventory_node/GridContainer/" +
          (i == 0 ? std::string("slot") : "slot" + std::to_string(i + 1)));
      s->update_from_network(items[i], 1 + i % 3, i + 1);
      grid.push_back(s);
    }
    auto* box = player->get_node<Control>("ui/inventory_container");
    box->show();
    box->set_modulate(Color(1, 1, 1, 1));
    tree.advance_frames(1);
  }
};

// Every holder in "slot_group" counted, the pain load added, the label and
// the survivor's weight set: what each drop and the half-second timer run.
void BM_UpdateTotalWeight(benchmark::State& state) {
  Match m;
  for (auto _ : state) benchmark::DoNotOptimize(m.grid[0]->update_total_weight());
}
BENCHMARK(BM_UpdateTotalWeight)
    ->Unit(benchmark::kMicrosecond)
    ->Name("BM_UpdateTotalWeight (aim: under 100 us, 1200 loot slots)");

// A whole frame while an apple is dragged over the open inventory: the
// pointer moves to the next slot, the slot under it answers the hover test,
// the interface is laid out and every routine of the frame runs.
void BM_DragHoverFrame(benchmark::State& state) {
  Match m;
  GuiManager* gui = GuiManager::of(&m.tree);
  test_ui::install_reader(gui);
  test_ui::Pointer pointer(m.tree);
  Vector2 from = m.grid[0]->get_screen_rect().get_center();
  pointer.press(from);
  pointer.move(from + Vector2(30, 0));
  if (!gui->is_dragging()) state.SkipWithError("no drag started");
  size_t n = 0;
  for (auto _ : state) {
    pointer.move(m.grid[++n % m.grid.size()]->get_screen_rect().get_center());
    m.tree.iteration(1.0 / 60.0);
  }
  pointer.release();
}
BENCHMARK(BM_DragHoverFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Name("BM_DragHoverFrame (aim: under 100 us, 1200 loot slots)");

}  // namespace

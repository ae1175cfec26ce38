#pragma once

namespace game {

// Registers the zombie prototypes' scenes, each a small playground that
// `hollowtown --scene PATH` opens: "zombie/spawn_zombie/spawn_zombie" (the
// proximity spawner round a walking stand-in), "map/performance_map/chunk_spawner"
// (the per-peer chunk spawner as its own host), "zombie/global_navigation"
// (a marker steered along the shared path over a small floor), and the
// chunk spawner's zombie, "zombie/scenes/zombie_pallet_1". Needs
// register_zombie_scenes() first.
void register_zombie_prototype_scenes();

}  // namespace game

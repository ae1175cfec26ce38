/*
 * Keeps one shared path from the middle of the registered zombies to the player, so that each
 * zombie can ask for a point on it instead of searching its own way. _ready finds the player and
 * chooses a navigation map, and _process calls _update_path at intervals. That fills global_path
 * and path_distances, which run in parallel and must be changed together, as get_next_position
 * reads both by the same index.
 */
#include "game/zombie/prototypes/global_navigation.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/tiles/tile_map_layer.h"

namespace game {
using namespace engine;

GlobalNavigation::GlobalNavigation() : Node("GlobalNavigation") {}
GlobalNavigation::~GlobalNavigation() = default;

void GlobalNavigation::_bind_members(ClassInfo& info) {
  info.bind_field("update_interval", &GlobalNavigation::update_interval);
  info.bind_field("min_player_move_distance", &GlobalNavigation::min_player_move_distance);
  info.bind_field("follow_distance", &GlobalNavigation::follow_distance);
  info.bind_method("is_path_valid", &GlobalNavigation::is_path_valid);
  info.bind_method("force_update", &GlobalNavigation::force_update);
}

void GlobalNavigation::_ready() {
  find_player();
  setup_navigation();
  if (!player) {
    // Without a player at start it stays idle for good.
    set_process(false);
    return;
  }
  print("GlobalNavigation: Inicializado");
  // Deferred, so the path is worked out after the current calls have finished rather than in the
  // middle of _ready.
  call_deferred([this] { _update_path(); });
}

// Tries the groups in order, and the first one with a member ends the search. If that member is
// not a Node2D, player stays null and _ready switches processing off.
void GlobalNavigation::find_player() {
  for (const char* group : {"player_body", "player", "Player"}) {
    Node* first = get_tree()->get_first_node_in_group(group);
    if (!first) continue;
    auto* body = dynamic_cast<Node2D*>(first);
    player = body;
    if (body) last_player_position = body->get_global_position();
    return;
  }
}

// Takes the first map it can get: the assigned layer's, then that of a navigable layer in the
// "navigation" group or directly under the root, then the server's first map, and last a new one.
// An assigned layer with navigation disabled skips the search for other layers and goes on to the
// server's maps.
void GlobalNavigation::setup_navigation() {
  NavigationServer2D* nav = NavigationServer2D::get(get_tree());
  TileMapLayer* layer = floor_tilemap_layer.get();
  auto navigable = [](Node* n) {
    auto* l = dynamic_cast<TileMapLayer*>(n);
    return l && l->is_navigation_enabled() ? l : nullptr;
  };
  if (!layer) {
    for (Node* n : get_tree()->get_nodes_in_group("navigation"))
      if ((layer = navigable(n))) break;
  }
  if (!layer) {
    for (Node* n : get_tree()->get_root()->get_children())
      if ((layer = navigable(n))) break;
  }
  if (layer && layer->is_navigation_enabled()) {
    const NavMap map = nav->layer_get_map(layer);
    if (nav->map_is_valid(map)) {
      navigation_map = map;
      print("GlobalNavigation: Usando {} {}", layer->get_class(), layer->get_name());
      return;
    }
  }
  if (const auto maps = nav->get_maps(); !maps.empty()) {
    navigation_map = maps.front();
    print("GlobalNavigation: Usando mapa existente");
    return;
  }
  navigation_map = nav->map_create();
  nav->map_set_active(navigation_map, true);
  print("GlobalNavigation: Mapa temporário criado");
}

void GlobalNavigation::_process(double delta) {
  // The player may be gone by now; the timer then stands still.
  if (!player) return;
  path_update_timer += delta;
  if (path_update_timer < update_interval) return;
  path_update_timer = 0;
  _update_path();
}

void GlobalNavigation::register_zombie(Node2D* zombie) {
  if (!zombie) return;
  // A zombie listed twice would weigh double in the middle point.
  for (const auto& r : registered_zombies)
    if (r.get() == zombie) return;
  registered_zombies.emplace_back(zombie);
}

void GlobalNavigation::unregister_zombie(Node2D* zombie) {
  std::erase_if(registered_zombies, [zombie](const Ref<Node2D>& r) { return r.get() == zombie; });
}

void GlobalNavigation::_update_path() {
  Node2D* body = player.get();
  if (!body) return;
  const Vector2 target = body->get_global_position();
  // last_player_position moves only when a path is built, so small steps add up until they pass
  // the threshold.
  if (target.distance_to(last_player_position) < min_player_move_distance) return;
  Vector2 sum;
  int alive = 0;
  for (const auto& r : registered_zombies)
    if (Node2D* z = r.get()) {
      sum += z->get_global_position();
      ++alive;
    }
  // Divides by the living zombies, not the list's size, as entries may outlive their nodes. With
  // none alive the path starts at the player.
  Vector2 centre = alive ? sum / float(alive) : target;
  if (centre == Vector2()) centre = target;
  global_path.clear();
  NavigationServer2D* nav = NavigationServer2D::get(get_tree());
  if (nav->map_is_valid(navigation_map))
    global_path = nav->map_get_path(navigation_map, centre, target, true, navigation_layer_mask);
  // A missing map or an empty answer leaves a straight line, so the path has at least two points
  // from here on.
  if (global_path.size() < 2) global_path = {centre, target};
  // Holds the length walked up to each point: (0,0), (3,4), (3,10) give 0, 5, 11.
  path_distances.assign(1, 0.0);
  for (size_t i = 1; i < global_path.size(); ++i)
    path_distances.push_back(path_distances.back() + double(global_path[i].distance_to(global_path[i - 1])));
  last_player_position = target;
}

Vector2 GlobalNavigation::get_next_position(const Ref<Node2D>& zombie) const {
  const Node2D* z = zombie.get();
  // Before a path exists the zombie is given its own position, so it stays where it is.
  if (global_path.size() < 2) return z ? z->get_global_position() : Vector2();
  if (!z) return Vector2();
  const Vector2 at = z->get_global_position();
  size_t best = 0;
  double best_d = -1;
  for (size_t i = 0; i + 1 < global_path.size(); ++i) {
    const Vector2 a = global_path[i], b = global_path[i + 1];
    const Vector2 ab = b - a;
    const double len_sq = ab.length_squared();
    // Projects the zombie onto the segment and holds the result between its ends; a segment of no
    // length uses its start, which avoids dividing by zero.
    const double t = len_sq > 0 ? std::clamp(double((at - a).dot(ab)) / len_sq, 0.0, 1.0) : 0.0;
    const double d = double(at.distance_to(a + ab * float(t)));
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  // Capped at the path's full length, so the loop below finds a segment that reaches it.
  const double target = std::min(path_distances[best] + follow_distance, path_distances.back());
  for (size_t i = 0; i + 1 < global_path.size(); ++i) {
    if (path_distances[i + 1] < target) continue;
    const double seg = path_distances[i + 1] - path_distances[i];
    if (seg <= 0) return global_path[i + 1];
    // With distances 0, 5, 11 and a target of 8, the second segment is taken and t is 3 / 6,
    // halfway between its ends.
    const double t = (target - path_distances[i]) / seg;
    return global_path[i].lerp(global_path[i + 1], float(t));
  }
  return global_path.back();
}

}  // namespace game

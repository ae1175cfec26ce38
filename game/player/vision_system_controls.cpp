// The vision system's queries, controls, clean-up and debug aids.
#include <algorithm>
#include <cmath>

#include "engine/canvas/camera_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/virtual_joystick.h"
#include "engine/physics/ray_cast_2d.h"
#include "game/player/player.h"
#include "game/player/vision_system.h"

namespace game {
using namespace engine;

namespace {
const char* on_off(bool on) { return on ? "ATIVADO" : "DESATIVADO"; }
}  // namespace

// --- queries ---

bool VisionSystem::is_zombie_being_hit_by_raycast(const Node* zombie) const {
  // The null check has to come first, and the viewer's own body is refused before the lookup, so
  // it never counts as hit even if an entry for it exists.
  if (!zombie || is_own_body(zombie)) return false;
  const TargetEntry* e = find_entry(zombie);
  // A target without an entry reads as not hit; asking about it creates none.
  return e && e->hit;
}

bool VisionSystem::is_player_being_hit_by_raycast(const Node* body) const {
  if (!body || is_own_body(body)) return false;
  // Compares instance ids and skips references whose node is gone. The list is only read here, so
  // dead references stay in it until get_detected_players or _cleanup_invalid_targets prunes them.
  for (const Ref<Node2D>& r : detected_player_cache)
    if (r && r.id() == body->get_instance_id()) return true;
  return false;
}

std::vector<Node*> VisionSystem::get_detected_players() {
  // Prunes the member list itself, which is why this query is not const. Dead references and the
  // viewer's own body go first, so the loop below can push every remaining pointer without a test.
  std::erase_if(detected_player_cache, [this](const Ref<Node2D>& r) { return !r || is_own_body(r.get()); });
  std::vector<Node*> out;
  for (const Ref<Node2D>& r : detected_player_cache) out.push_back(r.get());
  return out;
}

std::vector<Node*> VisionSystem::get_detected_zombies() const {
  std::vector<Node*> out;
  // The list mixes zombies and player bodies, so whatever is not a player body is reported as a
  // zombie. Dead references are skipped but left in place, as the method is const.
  for (const Ref<Node2D>& r : detected_targets_cache)
    if (Node2D* n = r.get(); n && !is_player_body(n)) out.push_back(n);
  return out;
}

std::vector<Node*> VisionSystem::get_targets_in_fov() const {
  std::vector<Node*> out;
  for (const Ref<Node2D>& r : _targets_in_fov)
    if (Node2D* n = r.get()) out.push_back(n);
  return out;
}

std::vector<Node*> VisionSystem::get_detected_targets() const {
  std::vector<Node*> out;
  for (const Ref<Node2D>& r : detected_targets_cache)
    if (Node2D* n = r.get()) out.push_back(n);
  return out;
}

VisionSystem::TargetState VisionSystem::get_target_state(const Node* target) const {
  if (!target || is_own_body(target)) return TRANSPARENT;
  const TargetEntry* e = find_entry(target);
  // TRANSPARENT also stands for "no answer": null, the viewer's own body and an untracked target
  // all give it. A caller cannot tell these from a tracked target that has really faded out.
  return e && e->tracked ? e->state : TRANSPARENT;
}

// --- controls ---

void VisionSystem::pause_detection() { is_active_ = false; }

void VisionSystem::resume_detection() { is_active_ = true; }

void VisionSystem::set_black_duration(double seconds) {
  // Silhouettes already counting feel the change too, because advance_silhouette compares the
  // running black_timer with this value at each step. With a timer at 1.5, lowering the duration
  // from 3 to 1 ends the silhouette at its next step.
  black_duration = seconds;
  print("Tempo BLACK configurado para: {} segundos", seconds);
}

void VisionSystem::set_transparency_duration(double seconds) {
  // Zero or less is accepted: _update_transparency_step then takes the progress as 1 instead of
  // dividing, and the fade ends in one step.
  transparency_duration = seconds;
  print("Duração da transparência configurada para: {} segundos", seconds);
}

void VisionSystem::set_min_visible_time(double seconds) {
  // With 0 a target turns VISIBLE on its first clear cast, since visible_timer starts at 0 and
  // already meets the limit.
  min_visible_time = seconds;
  print("Tempo mínimo visível configurado para: {} segundos", seconds);
}

void VisionSystem::set_min_hidden_time(double seconds) {
  // With 0 a VISIBLE target turns BLACK on the first blocked cast; larger values let it stay in
  // view through short gaps.
  min_hidden_time = seconds;
  print("Tempo mínimo escondido configurado para: {} segundos", seconds);
}

void VisionSystem::set_camera_reference(Camera2D* camera) {
  // Null is allowed and clears the reference without a message.
  camera_ref_ = camera;
  if (camera) print("Referência da câmera definida para ZombieVisionSystem");
}

void VisionSystem::set_joystick_reference(VirtualJoystick* joystick) {
  joystick_ref = joystick;
  if (!joystick) return;
  // Disconnected before connecting, so passing the same joystick twice does not make the handler
  // run twice per change.
  joystick->joystick_changed.disconnect(this, &VisionSystem::_on_joystick_changed);
  joystick->joystick_changed.connect(this, &VisionSystem::_on_joystick_changed);
  print("Referência do joystick definida para ZombieVisionSystem");
}

void VisionSystem::add_target_group(const std::string& group) {
  // Group names stay unique; a repeated name would make the loops over target_groups visit the
  // same nodes twice.
  if (std::find(target_groups.begin(), target_groups.end(), group) != target_groups.end()) return;
  target_groups.push_back(group);
  print("Grupo alvo adicionado: {}", group);
}

void VisionSystem::remove_target_group(const std::string& group) {
  auto it = std::find(target_groups.begin(), target_groups.end(), group);
  if (it == target_groups.end()) return;
  target_groups.erase(it);
  print("Grupo alvo removido: {}", group);
}

// --- clean-up ---

void VisionSystem::cleanup() {
  is_active_ = false;
  // The player may already be gone, hence the test on the reference. Once disconnected, a later
  // death no longer reaches this system.
  if (Player* p = player_ref_.get()) p->player_died.disconnect(this, &VisionSystem::_on_player_died);
  // Has to go through this method instead of clearing the map directly: the rays are child nodes,
  // and an entry only refers to its ray.
  forget_all_targets();
  detected_targets_cache.clear();
  detected_player_cache.clear();
  _targets_in_fov.clear();
  fov_ids_.clear();
  _last_detected_targets.clear();
  _all_targets_cache.clear();
  _all_targets_cache_time = -1;
  // A copy that was never set up changed no look, so it restores none:
  // otherwise every departing player would flash every hidden zombie into
  // view on the local screen.
  if (is_initialized_) restore_looks_at_frame_end();
}

void VisionSystem::restore_looks_at_frame_end() {
  // Without a tree there is no queue and no group to walk, so the looks stay as they are.
  SceneTree* tree = get_tree();
  if (!tree) return;
  // Queued on the tree, not on this node: the system may be freed by then.
  tree->queue_deferred(nullptr, [tree, groups = target_groups, own = own_player_body_] {
    // Works on copies of the group names and of the own-body reference taken when the call was
    // queued, so it reads no member of the system. A node in two groups is simply set to white
    // twice.
    for (const std::string& g : groups)
      for (Node* n : tree->get_nodes_in_group(g))
        if (auto* item = dynamic_cast<CanvasItem*>(n); item && item != own.get())
          item->set_modulate(Color(1, 1, 1, 1));
    print("ZombieVisionSystem limpo");
  });
}

// --- always-visible mode ---

void VisionSystem::_force_target_visible(Node2D* target) {
  // Puts the entry straight into VISIBLE with all clocks cleared. The hit flag is left alone,
  // because run_always_visible needs it to decide whether to announce the target.
  start_fresh(entry_for(target), VISIBLE, 1);
  target->set_modulate(Color(1, 1, 1, 1));
  auto absent = [target](const std::vector<Ref<Node2D>>& list) {
    return std::none_of(list.begin(), list.end(), [target](const Ref<Node2D>& r) { return r.get() == target; });
  };
  if (absent(detected_targets_cache)) detected_targets_cache.emplace_back(target);
  // run_always_visible rebuilds the target list afterwards but not this one, so the absence test
  // is what keeps a survivor from being added again at each run.
  if (is_player_body(target) && absent(detected_player_cache)) detected_player_cache.emplace_back(target);
}

void VisionSystem::run_always_visible(const std::vector<Node2D*>& targets) {
  for (Node2D* t : targets)
    if (!is_own_body(t)) _force_target_visible(t);
  detected_targets_cache.clear();
  for (Node2D* t : targets) detected_targets_cache.emplace_back(t);
  // Emitted after the list is rebuilt in full, so listeners receive all targets of this run, and
  // before the signals for single targets.
  emit_list_changed(detected_targets_cache);
  for (Node2D* t : targets) {
    TargetEntry& e = entry_for(t);
    // The flag limits the signal to once per target: the first run announces it, later runs skip
    // it until something clears the flag.
    if (e.hit) continue;
    e.hit = true;
    if (is_player_body(t))
      player_detected.emit(t);
    else
      zombie_detected.emit(t);
  }
}

void VisionSystem::toggle_debug_fov() {
  debug_show_fov = !debug_show_fov;
  print("Debug FOV: {}", on_off(debug_show_fov));
}

void VisionSystem::toggle_debug_always_visible() {
  debug_always_visible = !debug_always_visible;
  print("Debug Always Visible: {}", on_off(debug_always_visible));
  // Switching on needs nothing more here, as run_always_visible does the work. Switching off has
  // to undo the looks, which needs the tree for its groups.
  if (debug_always_visible || !get_tree()) return;
  for (const std::string& g : target_groups)
    for (Node* n : get_tree()->get_nodes_in_group(g)) {
      if (is_own_body(n)) continue;
      if (auto* item = dynamic_cast<CanvasItem*>(n)) item->set_modulate(Color(1, 1, 1, 1));
    }
  // Clears the flags that run_always_visible set, so a later run can announce the targets again.
  for (auto& [id, e] : targets_) e.hit = false;
}

// --- debug view ---

void VisionSystem::_draw(DrawList& list) const {
  if (!debug_show_fov || !is_initialized_ || !is_active_ || !player_ref_) return;
  const auto& tri = _fov_polygon_cache;
  list.add_polygon({tri[0], tri[1], tri[2]}, debug_fov_color);
  // The modulo closes the triangle: the edges run 0 to 1, 1 to 2 and 2 back to 0.
  for (size_t i = 0; i < 3; ++i) list.add_line(tri[i], tri[(i + 1) % 3], debug_fov_line_color, 2.0f);
  Vector2 centre = _last_fov_pos + _apply_isometric_transform(_last_forward_dir) * _current_draw_distance;
  list.add_line(_last_fov_pos, centre, Color(0, 1, 1, 0.8f), 1.5f);
  auto ellipse = [&](float radius, Color color, float width) {
    std::vector<Vector2> pts;
    // Halving y flattens the circle to the isometric view: with radius 100, the point (0, 1) lands
    // 50 from the eye and (1, 0) lands 100 from it.
    for (const Vector2& p : _debug_circle_points) pts.push_back(_last_fov_pos + Vector2(p.x, p.y * 0.5f) * radius);
    // Repeating the first point closes the outline. front() needs a point to return, so
    // _debug_circle_points must not be empty.
    pts.push_back(pts.front());
    list.add_polyline(std::move(pts), color, width);
  };
  ellipse(_current_draw_distance, debug_draw_distance_color, 2.0f);
  ellipse(MIN_VIEW_DISTANCE, debug_min_distance_color, 1.5f);
  for (const Ref<Node2D>& r : _targets_in_fov) {
    const Node2D* t = r.get();
    if (!t) continue;
    Vector2 aim = _get_target_position(t);
    TargetState state = get_target_state(t);
    bool body = is_player_body(t);
    Color dot = state == VISIBLE ? (body ? Color(0, 0, 1, 1) : Color(0, 1, 0, 1))
                : state == BLACK ? Color(0, 0, 0, 1)
                : body           ? Color(0.5f, 0.5f, 1, 0.5f)
                                 : Color(0.5f, 0.5f, 0.5f, 0.5f);
    list.add_circle(aim, 5.0f, dot);
    float dist = _last_fov_pos.distance_to(aim);
    if (state == VISIBLE) {
      list.add_line(_last_fov_pos, aim, Color(0, 1, 0, 0.5f), 1.0f);
    } else {
      // Unseen targets get a dashed line, 4 units drawn and 4 left out. At a distance of 30 there
      // are 7 pieces, so dashes start at 0, 8, 16 and 24, and the last 2 units stay bare.
      Vector2 dir = (aim - _last_fov_pos).normalized();
      int pieces = int(dist / 4.0f);
      for (int i = 0; i < pieces; i += 2)
        list.add_line(_last_fov_pos + dir * float(i * 4), _last_fov_pos + dir * float(i * 4 + 4),
                      Color(0.5f, 0.5f, 0.5f, 0.3f), 1.0f);
    }
    const std::string lines[3] = {body ? "player_body" : "enemy", fmt::format("Dist: {}", int(dist)),
                                  fmt::format("State: {}", state_name(state))};
    for (int i = 0; i < 3; ++i) list.add_text(aim + Vector2(10, float(i * 14)), lines[i], 12, dot);
  }
}

void VisionSystem::debug_show_target_status() {
  print("=== STATUS DOS TARGETS NO ZOMBIE VISION SYSTEM ===");
  std::string groups = "[";
  for (size_t i = 0; i < target_groups.size(); ++i) groups += (i ? ", " : "") + target_groups[i];
  print("Grupos alvo: {}]", groups);
  for (const std::string& g : target_groups) {
    size_t n = get_tree() ? get_tree()->get_node_count_in_group(g) : 0;
    print("\nGrupo: {}", g);
    print("Total de targets no grupo: {}", n);
  }
  // Despite the name of the query used, player bodies count here too; it rules out only null and
  // the viewer's own body.
  size_t hitting = 0;
  for (const Ref<Node2D>& r : detected_targets_cache)
    if (r && is_zombie_being_hit_by_raycast(r.get())) ++hitting;
  print("\nTargets no FOV: {}", _targets_in_fov.size());
  print("Targets detectados (raycast): {}", detected_targets_cache.size());
  print("Targets sendo atingidos pelo raycast: {}", hitting);
  print("\nDetalhes dos targets detectados:");
  for (const Ref<Node2D>& r : detected_targets_cache) {
    Node2D* t = r.get();
    if (!t) continue;
    std::string tg;
    for (size_t i = 0; i < t->get_groups().size(); ++i) tg += (i ? ", " : "") + t->get_groups()[i];
    // State and hit flag are printed separately because they can differ:
    // _process_target_state_only turns a target BLACK and leaves the flag set until the end of the
    // tick.
    const TargetEntry* e = find_entry(t);
    print("  - {} | Grupos: [{}] | Estado: {} | Raycast hitting: {}", t->get_name(), tg,
          state_name(get_target_state(t)), e && e->hit ? "true" : "false");
  }
  print("{}", std::string(48, '='));
}

}  // namespace game

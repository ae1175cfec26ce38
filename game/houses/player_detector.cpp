/*
 * Turns raw overlap signals into confirmed entries and exits. Each handler is a coroutine that
 * waits, asks again whether the body overlaps, and only then calls a virtual hook;
 * player_detectado is the state both share. One subclass passes the hooks on as signals, the other
 * fades a canvas item with them.
 */
#include "game/houses/player_detector.h"

#include "engine/canvas/canvas_item.h"
#include "engine/core/class_info.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "game/houses/house_marker.h"

namespace game {
using namespace engine;

DelayedPlayerArea::DelayedPlayerArea(std::string name) : Area2D(std::move(name)) {
  // Survivors' bodies are on layer 1; the area itself is seen by nothing.
  set_collision_layer(0);
  set_collision_mask(layer_bit(1));
}

void DelayedPlayerArea::_bind_members(ClassInfo& info) {
  info.bind_field("player_detectado", &DelayedPlayerArea::player_detectado);
  info.bind_field("delay_entrada", &DelayedPlayerArea::delay_entrada);
  info.bind_field("delay_saida", &DelayedPlayerArea::delay_saida);
}

void DelayedPlayerArea::_ready() {
  set_collision_mask(houses::layer_from_meta(this, "collision_mask", get_collision_mask()));
  houses::shape_from_marker(this, get_class());
  body_entered.connect(this, [this](Node* body) { on_body_entered(body).is_valid(); });
  body_exited.connect(this, [this](Node* body) { on_body_exited(body).is_valid(); });
}

Routine<> DelayedPlayerArea::on_body_entered(Node* body) {
  // The flag goes up before the wait, so a second entry meanwhile starts no second wait.
  if (!houses::is_local_player_body(body) || player_detectado) co_return;
  player_detectado = true;
  Ref<Node> who(body);
  co_await get_tree()->wait(delay_entrada);
  // A visit shorter than the wait confirms no entry but still an exit: in at 0 s and out at 0.1 s,
  // with the default delays, calls player_confirmed_out at 0.2 s. That hook must cope with no
  // player_confirmed_in before it.
  if (who && overlaps_body(who.get())) player_confirmed_in();
}

Routine<> DelayedPlayerArea::on_body_exited(Node* body) {
  if (!houses::is_local_player_body(body) || !player_detectado) co_return;
  Ref<Node> who(body);
  co_await get_tree()->wait(delay_saida);
  // Back inside by now: the flag stays up, as the visit never ended.
  if (who && overlaps_body(who.get())) co_return;
  player_detectado = false;
  player_confirmed_out();
}

PlayerDetector::PlayerDetector(std::string name) : DelayedPlayerArea(std::move(name)) {}

void PlayerDetector::_bind_members(ClassInfo& info) {
  info.bind_signal("player_entrou", &PlayerDetector::player_entrou);
  info.bind_signal("player_saiu", &PlayerDetector::player_saiu);
}

RoofArea::RoofArea(std::string name) : DelayedPlayerArea(std::move(name)) {}

void RoofArea::_bind_members(ClassInfo&) {}

void RoofArea::_ready() {
  DelayedPlayerArea::_ready();
  roof_ = get_node<CanvasItem>("../../tilemaps/roof_layer");
}

void RoofArea::fade_to(double alpha) {
  CanvasItem* roof = roof_.get();
  if (!roof) return;
  // The running fade is stopped first, so two tweens never pull the alpha different ways.
  if (tween_) tween_->kill();
  tween_ = create_tween();
  tween_->tween_property(roof, "modulate:a", Variant(alpha), FADE_TIME)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::IN_OUT);
}

}  // namespace game

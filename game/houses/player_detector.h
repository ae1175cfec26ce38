#pragma once

#include <memory>
#include <string>

#include "engine/core/routine.h"
#include "engine/physics/area_2d.h"

namespace engine {
class CanvasItem;
class Tween;
}  // namespace engine

namespace game {

// A trigger that tells, after a short wait, that this peer's own survivor
// came into it or left it: an entry counts when the survivor is still
// inside `delay_entrada` later, an exit when it is still out `delay_saida`
// later (so stepping out and back at once changes nothing). Other bodies,
// remote survivors included, are ignored.
class DelayedPlayerArea : public engine::Area2D {
  HT_OBJECT(DelayedPlayerArea, engine::Area2D)
 public:
  explicit DelayedPlayerArea(std::string name);
  static void _bind_members(engine::ClassInfo& info);

  bool player_detectado = false;
  double delay_entrada = 0.3;
  double delay_saida = 0.1;

  void _ready() override;

 protected:
  virtual void player_confirmed_in() {}
  virtual void player_confirmed_out() {}

 private:
  engine::Routine<> on_body_entered(engine::Node* body);
  engine::Routine<> on_body_exited(engine::Node* body);
};

// "player_area" of a house's wall area (scene "map/house/script/area_modulate").
class PlayerDetector : public DelayedPlayerArea {
  HT_OBJECT(PlayerDetector, DelayedPlayerArea)
 public:
  static constexpr const char* SCENE = "map/house/script/area_modulate";
  explicit PlayerDetector(std::string name = "player_area");
  static void _bind_members(engine::ClassInfo& info);
  engine::Signal<> player_entrou;
  engine::Signal<> player_saiu;

 protected:
  void player_confirmed_in() override { player_entrou.emit(); }
  void player_confirmed_out() override { player_saiu.emit(); }
};

// A house's roof area (scene "map/house/script/roof_modulate_script"): the
// chunk's roof layer fades out while this peer's survivor is in the house,
// and back in when it leaves.
class RoofArea : public DelayedPlayerArea {
  HT_OBJECT(RoofArea, DelayedPlayerArea)
 public:
  static constexpr const char* SCENE = "map/house/script/roof_modulate_script";
  static constexpr double FADE_TIME = 0.3;
  explicit RoofArea(std::string name = "roof_area");
  static void _bind_members(engine::ClassInfo& info);

  void _ready() override;
  engine::CanvasItem* roof_tilemap() const { return roof_.get(); }

 protected:
  void player_confirmed_in() override { fade_to(0); }
  void player_confirmed_out() override { fade_to(1); }

 private:
  void fade_to(double alpha);
  engine::Ref<engine::CanvasItem> roof_;
  std::shared_ptr<engine::Tween> tween_;
};

}  // namespace game

#pragma once

#include <memory>
#include <string>

#include "engine/canvas/node_2d.h"
#include "engine/core/color.h"
#include "engine/core/routine.h"

namespace engine {
class PanelContainer;
class TextLabel;
class Tween;
}  // namespace engine

namespace game {

class PlayerBody;

// A line a survivor said, drawn where it was said: a plain anchor at the
// root of the tree (in group "chat_bubble", its speaker's node path in the
// metadata "owner_path") holding a dark panel with the text in the speaker's
// colour, and a dot on the panel's edge that keeps pointing at the speaker's
// head. The panel rises, waits, fades out, and the bubble goes. Lights and
// the world's darkness leave it alone.
class ChatBubble : public engine::Node2D {
  HT_OBJECT(ChatBubble, engine::Node2D)
 public:
  static constexpr const char* GROUP = "chat_bubble";
  static constexpr int MAX_PER_SPEAKER = 3;
  static constexpr float ABOVE_BODY = 80;
  static constexpr float RISE = 40;
  static constexpr double RISE_SECONDS = 3.8;
  static constexpr float PUSH = 26;
  static constexpr double PUSH_SPEED = 20;  // units a second
  static constexpr double PUSH_MIN_SECONDS = 0.15;
  static constexpr double FADE_DELAY = 4.0;
  static constexpr double FADE_SECONDS = 1.3;
  static constexpr float DOT_GAP = 6;
  static constexpr float DOT_RADIUS = 2.5f;
  static constexpr int DOT_SIDES = 16;
  static constexpr float HEAD_ABOVE_BODY = 28;
  static constexpr int FONT_SIZE = 13;
  static constexpr float MIN_WIDTH = 120;
  // Longer lines wrap at this width.
  static constexpr float WRAP_WIDTH = 220;

  ChatBubble(const std::string& text, engine::Color colour, const std::string& owner_path, PlayerBody* speaker);
  ~ChatBubble() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _process(double delta) override;

  const std::string& get_owner_path() const;
  engine::PanelContainer* get_panel() const { return panel_.get(); }
  engine::TextLabel* get_label() const { return label_.get(); }
  engine::Node2D* get_dot() const { return dot_.get(); }
  // Where the panel is heading (its place once it has one, else where it is).
  engine::Vector2 get_end_pos() const;
  // A newer line of the same speaker lifts this one by PUSH from its target.
  void push_up();
  // Gone from view and from its speaker's count at once; freed at the frame's end.
  void drop();
  bool is_centred() const { return centred_; }

  // Where the dot sits, from the panel's centre, for a panel of `size` and
  // the direction toward the head.
  static engine::Vector2 dot_offset(engine::Vector2 panel_size, engine::Vector2 toward_head);

 private:
  engine::Routine<> settle();
  void place_dot();
  engine::Ref<engine::PanelContainer> panel_;
  engine::Ref<engine::TextLabel> label_;
  engine::Ref<engine::Node2D> dot_;
  engine::Ref<PlayerBody> speaker_;
  std::shared_ptr<engine::Tween> move_tween_;
  std::shared_ptr<engine::Tween> fade_tween_;
  // Lifts asked for before the panel had its place.
  float early_push_ = 0;
  bool centred_ = false;
};

}  // namespace game

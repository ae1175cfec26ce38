/*
 * Builds a speech bubble and runs it from layout to removal. The constructor makes the panel,
 * label and dot; settle() then waits for the panel's size, centres it, and starts one tween for
 * the rise and another for the fade, whose end frees the bubble. push_up() replaces the rise but
 * leaves the fade alone, so lifting a line does not prolong its life. The metadata "end_pos" holds
 * the current target that successive lifts build on, while place_dot() follows the moving panel
 * each frame.
 */
#include "game/player/chat_bubble.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/text_label.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
// The filled 16-sided dot.
class BubbleDot : public Node2D {
 public:
  BubbleDot(Color colour) : Node2D("circle"), colour_(colour) {}
  void _draw(DrawList& list) const override {
    std::vector<Vector2> points;
    // The angle stops one step short of a full turn, so the first corner is not repeated.
    for (int i = 0; i < ChatBubble::DOT_SIDES; ++i) {
      double a = 2 * PI * i / ChatBubble::DOT_SIDES;
      points.emplace_back(float(std::cos(a)) * ChatBubble::DOT_RADIUS, float(std::sin(a)) * ChatBubble::DOT_RADIUS);
    }
    list.add_polygon(std::move(points), colour_);
  }

 private:
  Color colour_;
};
}  // namespace

ChatBubble::ChatBubble(const std::string& text, Color colour, const std::string& owner_path, PlayerBody* speaker)
    : Node2D("chat_bubble"), speaker_(speaker) {
  set_meta("owner_path", owner_path);
  set_z_index(10);
  set_unshaded(true);
  auto* panel = create_child<PanelContainer>("panel");
  auto style = std::make_shared<StyleBoxFlat>(Color(0, 0, 0, 0.6f));
  style->corner_radius = 6;
  style->set_content_margin(StyleBox::LEFT, 8);
  style->set_content_margin(StyleBox::RIGHT, 8);
  style->set_content_margin(StyleBox::TOP, 4);
  style->set_content_margin(StyleBox::BOTTOM, 4);
  panel->add_theme_stylebox_override("panel", style);
  panel->set_mouse_filter(Control::MouseFilter::IGNORE);
  panel->set_unshaded(true);
  auto* label = panel->create_child<TextLabel>("label");
  // Plain text: whatever markup it carries shows as typed.
  label->set_text(text);
  label->set_font_size(FONT_SIZE);
  label->set_font_color(colour);
  label->set_outline(3, Color(0, 0, 0, 0.9f));
  label->set_horizontal_alignment(HAlign::CENTER);
  label->set_autowrap(true);
  label->set_mouse_filter(Control::MouseFilter::IGNORE);
  label->set_unshaded(true);
  // Short lines keep the least width, longer ones wrap at a width of their own.
  float width = std::clamp(GuiManager::font_text_size(text, FONT_SIZE).x, MIN_WIDTH, WRAP_WIDTH);
  // Only the width is fixed; the height of 0 leaves room for the wrapped lines to set it.
  label->set_custom_minimum_size(Vector2(width, 0));
  label->set_size(Vector2(width, 0));
  auto* dot = create_child<Node2D>("dot");
  dot->set_unshaded(true);
  dot->create_child<BubbleDot>(colour)->set_unshaded(true);
  panel_ = panel;
  label_ = label;
  dot_ = dot;
}

ChatBubble::~ChatBubble() = default;

void ChatBubble::_bind_members(ClassInfo& info) { info.bind_method("push_up", &ChatBubble::push_up); }

void ChatBubble::_ready() {
  add_to_group(GROUP);
  settle().is_valid();
}

const std::string& ChatBubble::get_owner_path() const {
  // The method returns a reference, so the fallback has to outlive the call.
  static const std::string none;
  const Variant& v = get_meta_list().get_ref("owner_path");
  return v.is(VariantType::STRING) ? v.string_ref() : none;
}

Vector2 ChatBubble::get_end_pos() const {
  if (has_meta("end_pos")) return get_meta("end_pos").as_vector2();
  PanelContainer* panel = panel_.get();
  return panel ? panel->get_position() : Vector2();
}

Routine<> ChatBubble::settle() {
  // The panel has its size once the layout has run: a frame later (two when
  // the line came in before this frame's callbacks).
  co_await get_tree()->next_frame();
  // Waits at most two more frames for a width. The panel is tested before each wait because it may
  // be gone after one.
  for (int i = 0; i < 2 && panel_ && panel_->get_size().x <= 0; ++i) co_await get_tree()->next_frame();
  PanelContainer* panel = panel_.get();
  if (!panel) co_return;
  // Centres the panel over the anchor: one 136 wide starts at x = -68.
  Vector2 at(-panel->get_size().x / 2, panel->get_position().y);
  panel->set_position(at);
  // Lifts that came early are added to the rise: one of them makes it 40 + 26 = 66 units.
  Vector2 end = at - Vector2(0, RISE + early_push_);
  set_meta("end_pos", end);
  // Set once "end_pos" is known; from here on push_up() moves the panel itself instead of saving
  // the lift.
  centred_ = true;
  move_tween_ = create_tween();
  move_tween_->tween_property(panel, "position", end, RISE_SECONDS)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::OUT);
  fade_tween_ = create_tween();
  fade_tween_->tween_interval(FADE_DELAY);
  // From here steps run side by side, but chain() still puts the panel's fade after the interval.
  // Without it the fade would start at once. The dot then fades along with the panel, from 4.0 to
  // 5.3 seconds.
  fade_tween_->set_parallel(true);
  fade_tween_->chain().tween_property(panel, "modulate:a", 0.0, FADE_SECONDS).set_trans(TransitionType::SINE);
  if (Node2D* dot = dot_.get())
    fade_tween_->tween_property(dot, "modulate:a", 0.0, FADE_SECONDS).set_trans(TransitionType::SINE);
  fade_tween_->finished.connect(this, [this] { queue_free(); });
}

void ChatBubble::push_up() {
  PanelContainer* panel = panel_.get();
  if (!panel) return;
  if (!centred_) {
    // Still waiting for its place: it takes the lift when it gets one.
    early_push_ += PUSH;
    return;
  }
  // Measured from the target and not from the present position, so two quick lifts add up to the
  // full 52 units even in the middle of a rise.
  Vector2 end = get_end_pos() - Vector2(0, PUSH);
  set_meta("end_pos", end);
  // The old tween must stop first, or two would drive the same position.
  if (move_tween_) move_tween_->kill();
  // A panel at rest has 26 units to go and takes 26 / 20 = 1.3 seconds; distances over 76 units
  // are capped at 3.8 seconds and so move faster.
  double seconds = std::clamp(double(panel->get_position().distance_to(end)) / PUSH_SPEED, PUSH_MIN_SECONDS,
                              RISE_SECONDS);
  move_tween_ = create_tween();
  move_tween_->tween_property(panel, "position", end, seconds)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::OUT);
}

void ChatBubble::drop() {
  // Freeing is deferred, so leaving the group here keeps the bubble out of group lookups in the
  // meantime.
  remove_from_group(GROUP);
  hide();
  queue_free();
}

Vector2 ChatBubble::dot_offset(Vector2 panel_size, Vector2 toward_head) {
  float len = toward_head.length();
  // With the head exactly at the centre there is no direction to divide by, and the dot sits in
  // the middle.
  if (len <= 0) return Vector2();
  float c = toward_head.x / len, s = toward_head.y / len;
  // Takes the nearer crossing of the panel's border, widened by DOT_GAP. For a 120x30 panel and a
  // head straight below, the side is 66 / 0.0001 away and the bottom 15 + 6 = 21, so the dot lands
  // at (0, 21). The small floor avoids dividing by zero.
  float along = std::min((panel_size.x / 2 + DOT_GAP) / std::max(std::abs(c), 0.0001f),
                         (panel_size.y / 2 + DOT_GAP) / std::max(std::abs(s), 0.0001f));
  return Vector2(c, s) * along;
}

void ChatBubble::place_dot() {
  PanelContainer* panel = panel_.get();
  Node2D* dot = dot_.get();
  PlayerBody* body = speaker_.get();
  // Without a speaker the dot keeps its last place on the anchor while the bubble plays out.
  if (!panel || !dot || !body) return;
  Vector2 centre = panel->get_position() + panel->get_size() / 2;
  // Brings the head into the bubble's own coordinates by subtraction alone, which holds while the
  // bubble is neither rotated nor scaled.
  Vector2 head = body->get_global_position() - Vector2(0, HEAD_ABOVE_BODY) - get_global_position();
  dot->set_position(centre + dot_offset(panel->get_size(), head - centre));
}

void ChatBubble::_process(double) { place_dot(); }

}  // namespace game

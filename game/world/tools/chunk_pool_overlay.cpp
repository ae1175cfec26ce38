/*
 * Shows the chunk streamer's state on screen and lets the user change its radius and pool size.
 * build creates the whole control tree once and keeps references to the parts used later; refresh
 * then pulls figures from the streamer and writes them into labels found by node name. In the
 * other direction, the button and the sliders call the streamer and rewrite their own captions.
 * Before build has run, the setters do nothing and the getters answer null, false or empty text.
 */
#include "game/world/tools/chunk_pool_overlay.h"

#include <fmt/format.h>

#include "engine/input/input.h"
#include "engine/physics/character_body_2d.h"
#include "engine/input/keys.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/rich_text_box.h"
#include "engine/ui/slider.h"
#include "engine/ui/style_box.h"
#include "engine/ui/text_label.h"
#include "game/world/tools/chunk_pool_streamer.h"

namespace game {
using namespace engine;

namespace {
// Splits label_ids() by position: indexes 0 to 12 go into the "state" column and 13 to 20 into
// "stats". A state label added to the list must come before "stats_title" and raise this number,
// or the last state label slips into the wrong column.
constexpr size_t STATE_LABELS = 13;  // "title" to "pool_info"

std::shared_ptr<StyleBoxFlat> backdrop(float alpha) {
  auto s = std::make_shared<StyleBoxFlat>(Color(0, 0, 0, alpha));
  s->corner_radius = 4;
  s->set_content_margin_all(8);
  return s;
}
}  // namespace

// The ids double as node names: build names the labels after them and refresh finds them again
// through label(), so a renamed id must change in both places.
const std::vector<const char*>& ChunkPoolOverlay::label_ids() {
  static const std::vector<const char*> ids = {
      "title",          "player_chunk",       "world_pos",        "loaded",
      "load_queue",     "unload_queue",       "pool_active",      "pool_inactive",
      "pool_total",     "delay_timer",        "last_load_time",   "current_phase",
      "pool_info",      "stats_title",        "stats_total_loaded", "stats_pool_rate",
      "stats_avg_load_time", "stats_memory_usage", "stats_frame_time", "stats_warnings",
      "stats_optimizations"};
  return ids;
}

ChunkPoolOverlay::ChunkPoolOverlay() : CanvasLayer("debug_overlay") { set_layer(LAYER); }

const char* ChunkPoolOverlay::pool_status(int pooled, int maximum) {
  // A maximum of zero or less counts as 0 per cent, which avoids the division and gives "OK". The
  // limits themselves belong to the lower grade: 18 of 20 is 90 per cent and still "HIGH", while
  // 19 of 20 is 95 and "FULL".
  const double usage = maximum > 0 ? double(pooled) / double(maximum) * 100.0 : 0.0;
  if (usage > 90.0) return "FULL";
  if (usage > 70.0) return "HIGH";
  return "OK";
}

std::string ChunkPoolOverlay::toggle_key_name() {
  // Takes the first keyboard binding among the defaults and skips bindings of other kinds. "F1"
  // stands in when the action has no list or no key in it.
  if (const auto* list = InputMap::defaults().get_bindings("debug_toggle"))
    for (const InputMap::Binding& b : *list)
      if (b.kind == InputMap::Binding::Kind::KEY) return key_name(Key(b.code));
  return "F1";
}

void ChunkPoolOverlay::build(ChunkPoolStreamer& streamer) {
  streamer_ = &streamer;
  auto* panel = create_child<Control>("debug_panel");
  panel_ = panel;
  // The panel covers nearly the whole screen, so it and its containers must ignore the mouse, or
  // they would take clicks meant for the game below.
  panel->set_mouse_filter(Control::MouseFilter::IGNORE);
  panel->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  panel->set_offset(SIDE_LEFT, INSET);
  panel->set_offset(SIDE_TOP, INSET);

  // At the top right, so the survivor's own panel (top left) stays readable
  // beside it; the stack grows left and down as the labels fill.
  auto* stack = panel->create_child<VBoxContainer>("stack");
  stack->set_mouse_filter(Control::MouseFilter::IGNORE);
  stack->add_theme_constant_override("separation", 6);
  stack->set_anchors_preset(Control::PRESET_TOP_RIGHT);
  // Left and right get the same offset of -20, so the stack starts without width, 20 units in from
  // the panel's right edge, and its content gives it its size.
  for (Side side : {SIDE_LEFT, SIDE_RIGHT}) stack->set_offset(side, -2 * INSET);
  for (Side side : {SIDE_TOP, SIDE_BOTTOM}) stack->set_offset(side, 0);
  auto* columns = stack->create_child<PanelContainer>("labels");
  columns->add_theme_stylebox_override("panel", backdrop(0.55f));
  columns->set_mouse_filter(Control::MouseFilter::IGNORE);
  auto* row = columns->create_child<HBoxContainer>("columns");
  row->add_theme_constant_override("separation", 28);
  auto* state = row->create_child<VBoxContainer>("state");
  auto* stats = row->create_child<VBoxContainer>("stats");
  auto* controls = row->create_child<VBoxContainer>("controls");
  controls->set_custom_minimum_size(Vector2(260, 0));

  // The controls: the button, then the two slider groups.
  auto* button = controls->create_child<Button>("Toggle Debug (" + toggle_key_name() + ")", "toggle_debug");
  // The button and the sliders take no focus, so keys pressed for the game do not operate them.
  button->set_focus_mode(Control::FocusMode::NONE);
  button->pressed.connect(this, [this] {
    // Asks the reference again at each press instead of capturing the streamer, which may be gone
    // by then.
    if (ChunkPoolStreamer* s = streamer_.get()) s->toggle_debug();
  });
  button_ = button;
  // Adds a caption and a slider to the controls column and returns the slider. The caption is also
  // kept in control_labels_, where label_starting_with finds it by the beginning of its text; the
  // wording before the number must therefore stay the same here and in the change handlers.
  auto group = [&](const char* name, const std::string& caption, double lo, double hi, double value) {
    auto* label = controls->create_child<TextLabel>(std::string(name) + "_label");
    label->set_text(caption);
    label->set_font_size(streamer.debug_font_size);
    label->set_font_color(streamer.debug_text_color);
    control_labels_.push_back(label);
    auto* slider = controls->create_child<HSlider>(std::string(name) + "_slider");
    slider->set_min(lo);
    slider->set_max(hi);
    slider->set_step(1);
    // Showing the streamer's present value is not a change by the user, so it raises no signal.
    slider->set_value_no_signal(value);
    slider->set_custom_minimum_size(Vector2(240, 24));
    slider->set_focus_mode(Control::FocusMode::NONE);
    return slider;
  };
  radius_slider_ = group("radius", "Load Radius: " + std::to_string(streamer.load_radius_chunks), 1, 10,
                         streamer.load_radius_chunks);
  radius_slider_->value_changed.connect(this, &ChunkPoolOverlay::on_radius_changed);
  pool_slider_ = group("pool", "Max Pool: " + std::to_string(streamer.max_chunks_in_pool), 5, 100,
                       streamer.max_chunks_in_pool);
  pool_slider_->value_changed.connect(this, &ChunkPoolOverlay::on_pool_changed);

  // The 21 labels, all empty but the statistics' title.
  const auto& ids = label_ids();
  for (size_t i = 0; i < ids.size(); ++i) {
    auto* l = (i < STATE_LABELS ? state : stats)->create_child<TextLabel>(ids[i]);
    l->set_font_size(streamer.debug_font_size);
    l->set_font_color(streamer.debug_text_color);
    l->set_outline(2, Color(0, 0, 0, 1));
    if (std::string(ids[i]) == "stats_title") l->set_text("PERFORMANCE STATS");
  }

  // The log panel below.
  auto* log_panel = stack->create_child<PanelContainer>("log_panel");
  log_panel->add_theme_stylebox_override("panel", backdrop(0.8f));
  log_panel->set_custom_minimum_size(Vector2(0, 110));
  auto* log = log_panel->create_child<RichTextBox>("log_text");
  log->set_font_size(10);
  // Keeps the newest lines in view when the text outgrows the panel.
  log->set_scroll_following(true);
  log->set_custom_minimum_size(Vector2(400, 94));
  log_ = log;
}

TextLabel* ChunkPoolOverlay::label(const std::string& id) const {
  Control* p = panel_.get();
  if (!p) return nullptr;
  // Searches the whole tree below the panel, so an id must not be shared with another node there.
  // A node that is no text label gives null.
  return dynamic_cast<TextLabel*>(p->find_child(id, true));
}

TextLabel* ChunkPoolOverlay::label_starting_with(const std::string& prefix) const {
  for (const auto& r : control_labels_)
    if (TextLabel* l = r.get(); l && l->get_text().starts_with(prefix)) return l;
  return nullptr;
}

void ChunkPoolOverlay::on_radius_changed(double value) {
  ChunkPoolStreamer* s = streamer_.get();
  if (!s) return;
  // The slider's range of 1 to 10 equals the clamp in set_load_radius, so the number written to
  // the caption is the one the streamer took.
  s->set_load_radius(int(value));
  if (TextLabel* l = label_starting_with("Load Radius:")) l->set_text("Load Radius: " + std::to_string(int(value)));
}

void ChunkPoolOverlay::on_pool_changed(double value) {
  ChunkPoolStreamer* s = streamer_.get();
  if (!s) return;
  // Here too the range of 5 to 100 matches the streamer's own clamp, which keeps caption and
  // setting equal.
  s->set_max_pool_size(int(value));
  if (TextLabel* l = label_starting_with("Max Pool:")) l->set_text("Max Pool: " + std::to_string(int(value)));
}

void ChunkPoolOverlay::set_delay_label(double seconds) {
  if (TextLabel* l = label_starting_with("Chunk Delay:")) l->set_text(fmt::format("Chunk Delay: {}s", seconds));
}

void ChunkPoolOverlay::set_panel_visible(bool visible) {
  if (Control* p = panel_.get()) p->set_visible(visible);
}

bool ChunkPoolOverlay::is_panel_visible() const {
  Control* p = panel_.get();
  return p && p->is_visible();
}

void ChunkPoolOverlay::set_log_text(const std::string& markup) {
  if (RichTextBox* l = log_.get()) l->set_text(markup);
}

std::string ChunkPoolOverlay::get_log_text() const {
  RichTextBox* l = log_.get();
  return l ? l->get_text() : std::string();
}

void ChunkPoolOverlay::refresh(ChunkPoolStreamer& s) {
  // Refreshing also shows the panel, so a call made while it is hidden brings it back.
  set_panel_visible(true);
  const Vector2i p = s.player_chunk();
  Vector2 pos;
  // The offset is taken off as in player_chunk, so the position shown is the one the chunk
  // coordinates come from. Without a body it stays at the default vector.
  if (auto* body = s.get_player_body()) pos = body->get_global_position() - s.player_offset;
  const int pooled = s.pooled_total(), maximum = s.max_chunks_in_pool;
  // A label that cannot be found is passed over, so one missing id does not stop the rest.
  auto put = [&](const char* id, std::string text) {
    if (TextLabel* l = label(id)) l->set_text(std::move(text));
  };
  put("title", fmt::format("CHUNK LOADER (Radius: {}, Pool: {}/{})", s.load_radius_chunks, pooled, maximum));
  put("player_chunk", fmt::format("Player Chunk: ({}, {})", p.x, p.y));
  put("world_pos", fmt::format("World Pos: {:.0f}, {:.0f}", pos.x, pos.y));
  put("loaded", fmt::format("Loaded Chunks: {}", s.loaded_count()));
  put("load_queue", fmt::format("Load Queue: {}", s.load_queue().size()));
  put("unload_queue", fmt::format("Unload Queue: {}", s.unload_queue().size()));
  put("pool_active", fmt::format("Pool Active: {}", s.active_total()));
  put("pool_inactive", fmt::format("Pool Inactive: {}", pooled));
  put("pool_total", fmt::format("Pool Total: {}/{}", pooled, maximum));
  put("delay_timer", fmt::format("Delay Timer: {:.2f}", s.delay_timer));
  put("last_load_time", fmt::format("Last Load: {:.2f}", s.last_load_time));
  put("current_phase",
      fmt::format("Current Phase: {}", s.current_phase == ChunkPoolStreamer::UNLOAD_PHASE ? "UNLOAD" : "LOAD"));
  // The same formula as in pool_status, repeated for the number itself: 12 pooled of 50 reads
  // "Pool Usage: 24.0% (OK)".
  const double usage = maximum > 0 ? double(pooled) / double(maximum) * 100.0 : 0.0;
  put("pool_info", fmt::format("Pool Usage: {:.1f}% ({})", usage, pool_status(pooled, maximum)));
  s._calculate_performance_stats();
  const auto& st = s.performance_stats;
  put("stats_total_loaded", fmt::format("Total Loaded: {}", st.total_chunks_loaded));
  // The rate is stored as a fraction, so 0.25 is shown as 25.0%.
  put("stats_pool_rate", fmt::format("Pool Hit Rate: {:.1f}%", st.pool_hit_rate * 100.0));
  put("stats_avg_load_time", fmt::format("Avg Load Time: {:.2f}ms", st.average_load_time_ms));
  put("stats_memory_usage", fmt::format("Memory Usage: {:.2f} MB", st.total_memory_used_mb));
  put("stats_frame_time", fmt::format("Frame Time: {:.2f}ms", st.frame_time_average));
  put("stats_warnings", fmt::format("Warnings: {}", st.warnings.size()));
  put("stats_optimizations", fmt::format("Optimizations: {}", st.memory_optimizations));
}

}  // namespace game

#pragma once

#include <string>
#include <vector>

#include "engine/canvas/canvas_layer.h"

namespace engine {
class Button;
class Control;
class HSlider;
class RichTextBox;
class TextLabel;
}  // namespace engine

namespace game {

class ChunkPoolStreamer;

// The streamer's screen overlay above the game (layer 100): a toggle button,
// sliders for the load radius and the pool's maximum, 21 labels with the
// streamer's state and statistics, and a log panel with the last report.
// Built shown; from the first toggle on it shows exactly while debug mode is on.
class ChunkPoolOverlay : public engine::CanvasLayer {
  HT_OBJECT(ChunkPoolOverlay, engine::CanvasLayer)
 public:
  static constexpr int LAYER = 100;
  static constexpr float INSET = 10;
  // The 21 labels in their order: state first, then the statistics.
  static const std::vector<const char*>& label_ids();

  ChunkPoolOverlay();
  // Builds the controls; the button and the sliders act on `streamer`.
  void build(ChunkPoolStreamer& streamer);
  // Writes every label from the streamer (its derived statistics computed
  // between the state and the statistics labels).
  void refresh(ChunkPoolStreamer& streamer);
  void set_panel_visible(bool visible);
  bool is_panel_visible() const;
  void set_log_text(const std::string& markup);
  std::string get_log_text() const;
  void set_delay_label(double seconds);

  engine::TextLabel* label(const std::string& id) const;
  engine::Button* toggle_button() const { return button_.get(); }
  engine::HSlider* radius_slider() const { return radius_slider_.get(); }
  engine::HSlider* pool_slider() const { return pool_slider_.get(); }
  engine::Control* panel() const { return panel_.get(); }
  // The first control label whose text begins with `prefix`, or null.
  engine::TextLabel* label_starting_with(const std::string& prefix) const;

  // "FULL" above 90 per cent of the maximum, "HIGH" above 70, else "OK".
  static const char* pool_status(int pooled, int maximum);
  // The key bound to "debug_toggle", for the button's caption.
  static std::string toggle_key_name();

 private:
  void on_radius_changed(double value);
  void on_pool_changed(double value);
  engine::Ref<ChunkPoolStreamer> streamer_;
  engine::Ref<engine::Control> panel_;
  engine::Ref<engine::Button> button_;
  engine::Ref<engine::HSlider> radius_slider_, pool_slider_;
  engine::Ref<engine::RichTextBox> log_;
  std::vector<engine::Ref<engine::TextLabel>> control_labels_;
};

}  // namespace game

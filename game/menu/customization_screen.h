#pragma once

#include <array>
#include <memory>
#include <optional>

#include "engine/core/color.h"
#include "game/menu/info_screen.h"

namespace engine {
class ColorWheel;
class PopupPanel;
class BaseButton;
struct GuiEvent;
}  // namespace engine

namespace game {

// "menu/character_customization/character_customization": the survivor's
// hair and skin colours, picked from preset tones (or, for hair, on a
// colour wheel), shown at once on a preview and on the local player,
// stored in the settings for the next match. Emits `screen_closed` once,
// after its fade-out, and frees itself.
class CustomizationScreen : public InfoScreen {
  HT_OBJECT(CustomizationScreen, InfoScreen)
 public:
  static constexpr const char* SCENE = "menu/character_customization/character_customization";
  struct Tone {
    const char* name;
    engine::Color color;
  };
  static constexpr std::array<Tone, 11> HAIR_TONES{{
      {"Preto", {0.08f, 0.06f, 0.05f, 1}},
      {"Castanho Esc.", {0.25f, 0.15f, 0.08f, 1}},
      {"Castanho", {0.42f, 0.26f, 0.13f, 1}},
      {"Castanho Clr.", {0.6f, 0.4f, 0.2f, 1}},
      {"Loiro Escuro", {0.72f, 0.57f, 0.28f, 1}},
      {"Loiro", {0.88f, 0.75f, 0.4f, 1}},
      {"Loiro Claro", {0.96f, 0.88f, 0.62f, 1}},
      {"Ruivo", {0.7f, 0.25f, 0.1f, 1}},
      {"Ruivo Claro", {0.85f, 0.45f, 0.2f, 1}},
      {"Grisalho", {0.65f, 0.65f, 0.65f, 1}},
      {"Branco", {0.95f, 0.95f, 0.95f, 1}},
  }};
  static constexpr std::array<Tone, 10> SKIN_TONES{{
      {"Marfim", {0.98f, 0.96f, 0.92f, 1}},
      {"Muito Claro", {0.97f, 0.93f, 0.87f, 1}},
      {"Claro 4", {0.96f, 0.9f, 0.81f, 1}},
      {"Claro 3", {0.95f, 0.86f, 0.74f, 1}},
      {"Claro 2", {0.93f, 0.8f, 0.65f, 1}},
      {"Claro 1", {0.9f, 0.73f, 0.56f, 1}},
      {"Base", {0.86f, 0.65f, 0.45f, 1}},
      {"Médio", {0.78f, 0.57f, 0.38f, 1}},
      {"Médio Esc.", {0.68f, 0.48f, 0.32f, 1}},
      {"Escuro", {0.55f, 0.37f, 0.25f, 1}},
  }};

  CustomizationScreen();
  static void _bind_members(engine::ClassInfo& info);
  // The scene: panel, previews, the three buttons and the sounds.
  static std::unique_ptr<CustomizationScreen> build();
  void _ready() override;
  void _exit_tree() override;

  engine::Signal<> screen_closed;
  bool _drag_active = false;
  engine::Vector2 _drag_offset;

  engine::PopupPanel* get_hair_popup() const { return _hair_popup.get(); }
  engine::PopupPanel* get_skin_popup() const { return _skin_popup.get(); }
  engine::PopupPanel* get_hair_picker_popup() const { return _hair_picker_popup.get(); }
  engine::ColorWheel* get_color_wheel() const { return _hair_custom_picker.get(); }

  // Places a popup inside the visible window: below `anchor` (screen
  // coordinates) or at the left edge, vertically centred, 10 units in.
  void _show_popup(engine::PopupPanel* popup, std::optional<engine::Rect2> anchor = std::nullopt);
  void _on_hair_tone(engine::Color color);
  void _on_skin_tone(engine::Color color);
  void _open_color_wheel();
  // The wheel previews while it is dragged; the colour is stored once, when
  // the drag ends or the popup or the screen closes.
  void _on_wheel_changed(engine::Color color);
  void _commit_wheel_color();
  void _save_hair_color(engine::Color color);
  void _save_skin_color(engine::Color color);
  void _apply_colors_to_local_player(std::optional<engine::Color> hair, std::optional<engine::Color> skin);

 protected:
  void on_close() override;
  void emit_closed() override { screen_closed.emit(); }

 private:
  void build_popups();
  engine::PopupPanel* _make_styled_popup(const char* name, float margin);
  engine::BaseButton* _make_swatch_button(engine::Node* parent, const Tone& tone, bool hair);
  void on_drag_bar_input(const engine::GuiEvent& e);
  void set_preview(const char* sprite, engine::Color color);

  engine::Ref<engine::PopupPanel> _hair_popup, _skin_popup, _hair_picker_popup;
  engine::Ref<engine::ColorWheel> _hair_custom_picker;
  std::optional<engine::Color> pending_wheel_color_;
};

}  // namespace game

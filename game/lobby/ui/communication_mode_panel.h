#pragma once

#include <memory>
#include <string>

#include "engine/core/variant.h"
#include "engine/ui/box_container.h"

namespace engine {
class ButtonGroup;
class CanvasItem;
}  // namespace engine

namespace game {

// A stand-alone widget for the lobby's communication mode: three toggle
// buttons in "CommunicationGrid" and a text icon beside the voice icon
// "voice_texture" that show the mode in force. Only the lobby's host can
// choose; everyone else sees the host's choice with the buttons disabled.
// A lobby layout places it beside a node "sfx" with "Press" and "Release".
class CommunicationModePanel : public engine::VBoxContainer {
  HT_OBJECT(CommunicationModePanel, engine::VBoxContainer)
 public:
  static constexpr const char* SCENE = "multiplayer/lobby/communication_mode/communication_mode";
  enum CommunicationMode : int64_t { TEXT_ONLY = 0, TEXT_AND_VOICE = 1, VOICE_ONLY = 2 };
  static constexpr const char* CAPTIONS[3] = {"Text Only", "Text + Voice", "Voice Only"};

  explicit CommunicationModePanel(std::string name = "communication_mode");
  static void _bind_members(engine::ClassInfo& info);
  // The panel as its scene has it: "CommunicationGrid", "Icons" with
  // "text_texture" and "voice_texture".
  static std::unique_ptr<CommunicationModePanel> build();

  void _ready() override;
  void _exit_tree() override;

  void choose_mode(bool toggled_on, int64_t mode);
  void _on_lobby_changed(const engine::Variant& lobby);
  void _update_ui_from_lobby();
  void _update_icons();
  void choose_default_mode() {}

  int64_t current_mode = TEXT_ONLY;

 private:
  engine::CanvasItem* text_icon() const;
  engine::CanvasItem* voice_icon() const;
  std::shared_ptr<engine::ButtonGroup> toggle_group_;
};

}  // namespace game

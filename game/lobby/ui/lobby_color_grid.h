#pragma once

#include <array>
#include <memory>

#include "engine/core/color.h"
#include "engine/core/routine.h"
#include "engine/ui/box_container.h"

namespace game {

// The eight colours a user can stand for, as toggle swatches. The choice is
// saved in the settings and sent to the lobby server as the "color" of the
// user's metadata; each confirmed connection sends it again.
class LobbyColorGrid : public engine::VBoxContainer {
  HT_OBJECT(LobbyColorGrid, engine::VBoxContainer)
 public:
  static constexpr const char* SCENE = "multiplayer/lobby/color_grid/color_grid";
  static const std::array<engine::Color, 8>& colors();
  explicit LobbyColorGrid(std::string name = "LobbyColorGrid");
  static void _bind_members(engine::ClassInfo& info);
  // "ColorGrid" (the swatches) and the preview square "ColorPreview".
  static std::unique_ptr<LobbyColorGrid> build();

  void _ready() override;
  void choose_color(bool toggled_on, engine::Color color);
  void choose_saved_or_random_color();
  void choose_random_color();

 private:
  engine::Routine<> next_frame_saved_or_random();
  void select(int index);
};

}  // namespace game

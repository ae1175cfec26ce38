/*
 * Puts the voice carrier under the tree's root and makes the on-screen talk button, which is
 * returned unparented for the caller to place.
 */
#include "game/lobby/comms/comms_services.h"

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/ui/touch_screen_button.h"
#include "game/lobby/comms/voice_manager.h"

namespace game {
using namespace engine;

void install_comms_services(SceneTree& tree) {
  // Looks for the node by name first, so calling this again does not add a second carrier.
  if (!tree.get_root()->find_child(VoiceManager::NODE_NAME, false)) tree.get_root()->create_child<VoiceManager>();
}

std::unique_ptr<TouchScreenButton> make_talk_button() {
  auto talk = std::make_unique<TouchScreenButton>("push_to_talk");
  talk->texture_normal = content().load_known_texture("ui/touch_talk.png");
  talk->set_action("push_to_talk");
  // Left of the inventory button, in the bottom right corner.
  talk->set_anchors_preset(Control::PRESET_BOTTOM_RIGHT);
  // The offsets make a 96 by 96 square: -240 to -144 across and -120 to -24 down.
  talk->set_offset(SIDE_LEFT, -240);
  talk->set_offset(SIDE_RIGHT, -144);
  talk->set_offset(SIDE_TOP, -120);
  talk->set_offset(SIDE_BOTTOM, -24);
  return talk;
}

}  // namespace game

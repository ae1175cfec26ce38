#pragma once

#include <memory>

namespace engine {
class SceneTree;
class TouchScreenButton;
}  // namespace engine

namespace game {

// The match's voice carrier, "/root/VoiceManager", for the whole run.
void install_comms_services(engine::SceneTree& tree);

// The HUD's push-to-talk button "push_to_talk": it raises the action of the
// same name (the V key) while held.
std::unique_ptr<engine::TouchScreenButton> make_talk_button();

}  // namespace game

#pragma once

#include <memory>
#include <string>

#include "engine/ui/box_container.h"

namespace game {

// "chat_container" in the survivor's HUD: the match's text chat, an input
// line ("ChatInput"), a send button ("ChatSend") and a switch between local
// and global chat ("LOCAL_GLOBAL"). A local line is said by the survivor (a
// bubble above it on every peer); a global one goes to every peer's feed.
// Both go peer to peer over the match's mesh. Shown unless the lobby is
// voice only; only a survivor that is alive and awake can send.
class ChatBar : public engine::HBoxContainer {
  HT_OBJECT(ChatBar, engine::HBoxContainer)
 public:
  // As the lobby's chat inputs.
  static constexpr int MAX_LENGTH = 200;
  static constexpr const char* LOCAL_CAPTION = " LOCAL ";
  static constexpr const char* GLOBAL_CAPTION = " GLOBAL ";

  explicit ChatBar(std::string name = "chat_container");
  static void _bind_members(engine::ClassInfo& info);
  static std::unique_ptr<ChatBar> build();

  void _ready() override;
  // Button or Enter.
  void send();
  void switch_scope();
  // Shown unless the lobby's mode is voice only.
  void update_visibility();

  bool is_global = false;

 private:
  void send_global(const std::string& text);
};

}  // namespace game

#pragma once

#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/core/variant.h"
#include "engine/ui/box_container.h"

namespace game {

class RichTextBox;

// A chat panel of the lobby screen: an input line, a send button and the
// lines received. The global panel talks to every connected user, the
// lobby panel to the members of the user's lobby and shows the lobby
// server's events too. What is sent shows when the server sends it back.
class LobbyChatPanel : public engine::VBoxContainer {
  HT_OBJECT(LobbyChatPanel, engine::VBoxContainer)
 public:
  enum class Kind : uint8_t { GLOBAL, LOBBY };
  explicit LobbyChatPanel(Kind kind = Kind::GLOBAL, std::string name = "LobbyChatPanel");
  static void _bind_members(engine::ClassInfo& info);
  // The panel with its nodes: global "GlobalChatInput", "GlobalChatSend",
  // "GlobalChat"; lobby "LobbyChatInput", "LobbyChatSend", "LobbyChat".
  static std::unique_ptr<LobbyChatPanel> build(Kind kind, std::string name);

  Kind get_kind() const { return kind_; }
  void _ready() override;
  // Sends the input line's text when it holds more than white space.
  void send();
  void render_chat_line(const std::string& user, const std::string& text, engine::Color color);
  void render_event(const std::string& text);
  // Empties the lines when the lobby given is none or empty.
  void render_clear(const engine::Variant& lobby);

  // One chat line's markup; name and text show as written.
  static std::string chat_line(const std::string& user, const std::string& text, engine::Color color);
  static std::string event_line(const std::string& text);

  RichTextBox* get_area() const;

 private:
  const char* node_name(int which) const;
  Kind kind_;
};

}  // namespace game

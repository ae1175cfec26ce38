#pragma once

#include <memory>
#include <string>

#include "engine/canvas/canvas_layer.h"
#include "engine/core/object.h"

namespace engine {
class Control;
class LineEdit;
class RichTextBox;
}  // namespace engine

namespace game {

// "tools/console/console": a developer's log window on a layer of its own.
// Lines get bold, coloured prefixes; a submitted line is written back
// under a sender name (there is no command set). Its own buttons do
// everything; the chat button beside it shows and hides the panel.
class Console : public engine::CanvasLayer {
  HT_OBJECT(Console, engine::CanvasLayer)
 public:
  static constexpr const char* SCENE = "tools/console/console";
  static constexpr int LAYER = 90;
  static constexpr const char* DEFAULT_SENDER = "Dev";
  // The nine controls it needs, by path from this node.
  static constexpr const char* PANEL = "console/panel";
  static constexpr const char* GRID = "console/panel/grid";
  static constexpr const char* LEFT = "console/panel/grid/left";
  static constexpr const char* RIGHT = "console/panel/grid/right";
  static constexpr const char* TEXT = "console/panel/grid/left/console_text";
  static constexpr const char* INPUT = "console/panel/grid/left/console_input";
  static constexpr const char* CLOSE = "console/panel/grid/right/close_button";
  static constexpr const char* CLEAR = "console/panel/grid/right/clear_button";
  static constexpr const char* SEPARATOR = "console/panel/grid/right/separator";

  // One line as written: the finished markup in `text`.
  struct Text {
    std::string text_color;
    std::string prefix;
    std::string prefix_color;
    bool text_bold = false;
    std::string text;
  };
  static Text make_text(const std::string& message, const std::string& prefix, const std::string& prefix_color,
                        const std::string& text_color, bool bold = false);

  explicit Console(std::string name = "Console");
  static void _bind_members(engine::ClassInfo& info);
  // The scene: the nine controls, a send button and the chat button, with
  // the handlers connected as the scene file would.
  static std::unique_ptr<Console> build();
  static void register_scene();

  void _ready() override;
  void _process(double delta) override;

  const std::string debug_prefix = "[Debug]: ";
  const std::string error_prefix = "[Error]: ";
  const std::string warn_prefix = "[Warn]: ";
  std::string console_contet;
  bool console_is_visible = false;
  const engine::Vector2 default_size{400, 500};
  bool is_active() const { return active_; }

  void show_console() { console_is_visible = true; }
  void hide_console() { console_is_visible = false; }
  void toggle_console() { console_is_visible = !console_is_visible; }
  void clear_console();
  void clear_input();
  void submit(std::string text);
  void logMessage(const std::string& message, const std::string& color = "");
  void logError(const std::string& message, const std::string& color = "RED");
  void logWarn(const std::string& message, const std::string& color = "");
  void sendMessage(const std::string& message, const std::string& player_name = DEFAULT_SENDER,
                   const std::string& color = "");

  void _on_close_button_pressed();
  void _on_clear_button_pressed();
  void _on_send_button_pressed();
  void _on_console_input_text_changed(const std::string& text);
  void _on_console_input_text_submitted(const std::string& text);
  void _on_chat_button_pressed();

  engine::RichTextBox* get_text_view() const;
  engine::LineEdit* get_input() const;

 private:
  void set_up();
  void write(const Text& line);
  bool active_ = false;
};

}  // namespace game

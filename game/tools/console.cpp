/*
 * An on-screen text console, built in code, that prints tagged lines and takes typed ones. The log
 * calls and sendMessage format a line in make_text and hand it to write, which drops it until
 * _ready has found every control and set active_. Typed text is mirrored into console_contet on
 * each change, and both Enter and the send button submit that copy. Visibility is a flag that the
 * frame step applies to the panel.
 */
#include "game/tools/console.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/rich_text_box.h"
#include "engine/ui/separator.h"
#include "engine/ui/style_box.h"

namespace game {
using namespace engine;

namespace {
// The table has two uses: _ready checks that each path leads to a control, and set_up gives each
// its size. A path added here therefore becomes one the console can't start without.
struct Sized {
  const char* path;
  Vector2 minimum;
};
// Every control of the console by its minimum size (width by height).
constexpr Sized SIZES[] = {
    {Console::PANEL, {425, 525}},  {Console::GRID, {400, 500}},   {Console::RIGHT, {60, 500}},
    {Console::LEFT, {350, 500}},   {Console::TEXT, {350, 450}},   {Console::INPUT, {350, 50}},
    {Console::CLOSE, {50, 50}},    {Console::CLEAR, {50, 50}},    {Console::SEPARATOR, {50, 350}},
};

std::string bold(const std::string& s) { return "[b]" + s + "[/b]"; }
std::string coloured(const std::string& colour, const std::string& s) {
  return "[color=" + colour + "]" + s + "[/color]";
}

std::shared_ptr<StyleBoxFlat> flat(Color bg, float radius) {
  auto s = std::make_shared<StyleBoxFlat>(bg);
  s->corner_radius = radius;
  return s;
}
}  // namespace

Console::Console(std::string name) : CanvasLayer(std::move(name)) { set_layer(LAYER); }

void Console::_bind_members(ClassInfo& info) {
  info.bind_field("console_is_visible", &Console::console_is_visible);
  info.bind_field("console_contet", &Console::console_contet);
  info.bind_method("show_console", &Console::show_console);
  info.bind_method("hide_console", &Console::hide_console);
  info.bind_method("toggle_console", &Console::toggle_console);
  info.bind_method("clear_console", &Console::clear_console);
  info.bind_method("clear_input", &Console::clear_input);
  info.bind_method("submit", &Console::submit);
  // The lists hold defaults for the trailing arguments of calls made through the binding; the
  // message itself has none.
  info.bind_method("logMessage", &Console::logMessage, {Variant("")});
  info.bind_method("logError", &Console::logError, {Variant("RED")});
  info.bind_method("logWarn", &Console::logWarn, {Variant("")});
  info.bind_method("sendMessage", &Console::sendMessage, {Variant(DEFAULT_SENDER), Variant("")});
}

// Returns a finished tree that the caller owns. The node names have to agree with the path
// constants in SIZES, or _ready stops the console. `self` is a plain pointer to the same object
// and stays valid when the unique_ptr is moved out.
std::unique_ptr<Console> Console::build() {
  auto console = std::make_unique<Console>();
  Console* self = console.get();
  auto* root = console->create_child<Control>("console");
  // The root only groups the controls, so it lets the mouse through to what lies behind it.
  root->set_mouse_filter(Control::MouseFilter::IGNORE);
  root->set_position(Vector2(16, 16));
  auto* panel = root->create_child<Panel>("panel");
  panel->add_theme_stylebox_override("panel", flat(Color(0.06f, 0.06f, 0.07f, 0.92f), 8));
  auto* grid = panel->create_child<GridContainer>("grid");
  grid->set_columns(2);
  grid->set_position(Vector2(12, 12));
  auto* left = grid->create_child<VBoxContainer>("left");
  auto* text = left->create_child<RichTextBox>("console_text");
  text->set_font_size(16);
  text->set_scroll_following(true);
  auto* input = left->create_child<LineEdit>("console_input");
  input->set_placeholder("Type and press Enter");
  auto* right = grid->create_child<GridContainer>("right");
  right->set_columns(1);
  auto button = [&](Control* parent, const char* caption, const char* name) {
    auto* b = parent->create_child<Button>(caption, name);
    b->set_font_size(18);
    // Without focus, a click on a button leaves the keyboard in the input line.
    b->set_focus_mode(Control::FocusMode::NONE);
    return b;
  };
  auto* close = button(right, "X", "close_button");
  auto* clear = button(right, "C", "clear_button");
  right->create_child<VSeparator>("separator");
  auto* send = button(right, ">", "send_button");
  // The send button is not in SIZES, so it gets its size here.
  send->set_custom_minimum_size(Vector2(50, 50));
  // A child of the root and not of the panel, so it stays on screen to reopen a hidden panel. At y
  // = 540 it sits 15 below the panel's height of 525.
  auto* chat = button(root, "Console", "chat_button");
  chat->set_position(Vector2(0, 540));
  chat->set_custom_minimum_size(Vector2(120, 44));
  // What the scene file connects.
  close->pressed.connect(self, &Console::_on_close_button_pressed);
  clear->pressed.connect(self, &Console::_on_clear_button_pressed);
  send->pressed.connect(self, &Console::_on_send_button_pressed);
  chat->pressed.connect(self, &Console::_on_chat_button_pressed);
  input->text_changed.connect(self, &Console::_on_console_input_text_changed);
  input->text_submitted.connect(self, &Console::_on_console_input_text_submitted);
  return console;
}

void Console::register_scene() {
  content().register_scene(SCENE, [] { return std::unique_ptr<Node>(build()); });
}

RichTextBox* Console::get_text_view() const { return get_node<RichTextBox>(TEXT); }
LineEdit* Console::get_input() const { return get_node<LineEdit>(INPUT); }

void Console::_ready() {
  for (const Sized& s : SIZES) {
    // One missing or wrongly typed control is enough to stop: active_ is not set, so write and
    // _process do nothing, and set_up is not queued.
    if (!dynamic_cast<Control*>(get_node_or_null(s.path))) {
      print_error("O console não pode ser completamente inicializado.");
      set_process(false);
      return;
    }
  }
  // Must be set before set_up runs, or write would drop the two opening lines.
  active_ = true;
  call_deferred(&Console::set_up);
}

void Console::set_up() {
  for (const Sized& s : SIZES) {
    auto* c = get_node<Control>(s.path);
    c->set_anchors_preset(Control::PRESET_TOP_LEFT);
    c->set_custom_minimum_size(s.minimum);
    c->set_size(s.minimum);
  }
  // Clearing comes first, so that the opening lines are not wiped.
  clear_console();
  logMessage("Starting Console");
  logMessage("Debug Mode Enabled");
}

void Console::_process(double) {
  if (!active_) return;
  // Anything that changes the flag takes effect on the next frame. Comparing first means
  // set_visible is called only on a change.
  if (auto* panel = get_node<CanvasItem>(PANEL); panel && panel->is_visible() != console_is_visible)
    panel->set_visible(console_is_visible);
}

// Builds the line from the inside out. Message "hi", prefix "P", prefix colour "RED", no text
// colour and no bold give "[color=RED][b]P[/b][/color] hi". A text colour wraps the whole line,
// but the prefix keeps its own, being the inner tag. An empty colour adds no tag; an empty prefix
// still leaves the space in front of the message.
Console::Text Console::make_text(const std::string& message, const std::string& prefix,
                                 const std::string& prefix_color, const std::string& text_color, bool text_bold) {
  Text t{text_color, prefix, prefix_color, text_bold, ""};
  std::string head;
  if (!prefix.empty()) {
    head = bold(prefix);
    if (!prefix_color.empty()) head = coloured(prefix_color, head);
  }
  std::string body = head + " " + message;
  if (text_bold) body = bold(body);
  if (!text_color.empty()) body = coloured(text_color, body);
  t.text = std::move(body);
  return t;
}

// Lines logged while the console is inactive are lost, not kept for later.
void Console::write(const Text& line) {
  if (!active_) return;
  if (RichTextBox* view = get_text_view()) view->append_text(line.text + "\n");
}

void Console::logMessage(const std::string& message, const std::string& color) {
  write(make_text(message, debug_prefix, "YELLOW_GREEN", color));
}
// `color` is for the message; the prefix stays red whatever is passed.
void Console::logError(const std::string& message, const std::string& color) {
  write(make_text(message, error_prefix, "RED", color));
}
void Console::logWarn(const std::string& message, const std::string& color) {
  write(make_text(message, warn_prefix, "YELLOW", color));
}
void Console::sendMessage(const std::string& message, const std::string& player_name, const std::string& color) {
  // The colon makes the prefix non-empty even for an empty name, so a sender part is shown in
  // every case.
  write(make_text(message, player_name + ": ", "YELLOW_GREEN", color));
}

void Console::clear_console() {
  if (RichTextBox* view = get_text_view()) view->clear();
}

void Console::clear_input() {
  if (LineEdit* input = get_input()) input->clear();
  // Cleared by hand, so an old text can't be sent again even if clearing the input line emits no
  // text_changed.
  console_contet.clear();
}

// Takes its text by value because callers pass console_contet, which clear_input empties before
// the text is sent; a reference would send an empty line. Empty text is logged but goes no
// further.
void Console::submit(std::string text) {
  print("Submit called: {}", text);
  if (text.empty()) return;
  clear_input();
  sendMessage(text);
}

void Console::_on_close_button_pressed() {
  print("console: close button pressed");
  hide_console();
}
void Console::_on_clear_button_pressed() { clear_console(); }
void Console::_on_send_button_pressed() {
  print("Send pressed");
  submit(console_contet);
}
void Console::_on_console_input_text_changed(const std::string& text) { console_contet = text; }
// Ignores the submitted text and sends the mirrored copy, so Enter depends on text_changed having
// come first.
void Console::_on_console_input_text_submitted(const std::string&) { submit(console_contet); }
void Console::_on_chat_button_pressed() { toggle_console(); }

}  // namespace game

/*
 * Builds the pieces the front end's screens share: captions, a framed dialog, the close button,
 * the sound players and the shaded panel. Widget builders attach what they make to the given
 * parent and hand back a plain pointer for further styling, so ownership stays with the tree. The
 * node names set here act as lookup keys: MenuScreen finds "panel", "close_button" and "sfx/..."
 * by them, so a rename has to be made in both places.
 */
#include "game/menu/menu_kit.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/io/content.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/style_box.h"
#include "game/menu/menu_screen.h"

namespace game::menu_kit {
using namespace engine;

TextLabel* text(Node* parent, const char* name, Rect2 rect, std::string s, int size, Color color, HAlign align) {
  auto* l = place<TextLabel>(parent, rect, name);
  l->set_text(std::move(s));
  l->set_font_size(size);
  l->set_font_color(color);
  l->set_horizontal_alignment(align);
  l->set_vertical_alignment(VAlign::CENTER);
  // Captions can lie on top of buttons, as on the carousel, so the pointer has to pass through
  // them to the control below.
  l->set_mouse_filter(Control::MouseFilter::IGNORE);
  return l;
}

std::shared_ptr<StyleBoxFlat> box(Color bg, Color border, float border_width, float radius) {
  auto s = std::make_shared<StyleBoxFlat>(bg);
  s->border_color = border;
  s->set_border_width_all(border_width);
  s->corner_radius = radius;
  return s;
}

Panel* dialog(Node* parent, Rect2 rect) {
  auto* p = place<Panel>(parent, rect, "dialog");
  p->add_theme_stylebox_override("panel",
                                 box(Color(0.1f, 0.1f, 0.1f, 0.96f), Color(0.35f, 0.35f, 0.35f, 1), 3, 12));
  return p;
}

void add_sfx(Node* screen) {
  Node* sfx = screen->create_child<Node>("sfx");
  // One name serves as both node name and file stem: "Press" becomes sfx/Press and loads
  // audio/ui/Press.wav.
  auto add = [&](const std::string& name) {
    auto* p = sfx->create_child<AudioStreamPlayer>(name);
    p->set_stream(content().load_audio("audio/ui/" + name + ".wav"));
  };
  add("Press");
  add("Release");
  // The count matches the range MenuScreen::play_open_sound draws from; change the two together.
  for (int k = 1; k <= 5; ++k) add("Open" + std::to_string(k));
}

Button* close_button(Node* parent, Rect2 rect, const char* caption, MenuScreen* screen) {
  auto* b = place<Button>(parent, rect, caption, "close_button");
  b->set_font_size(30);
  b->set_focus_mode(Control::FocusMode::NONE);
  // What the scene file would connect.
  b->button_down.connect(screen, [screen] { screen->_on_close_button_button_down(); });
  b->button_up.connect(screen, [screen] { screen->_on_close_button_button_up(); });
  return b;
}

Control* screen_panel(Node* screen, Color shade) {
  auto* panel = place<Control>(screen, Rect2(0, 0, 1920, 1080), "panel");
  panel->set_mouse_filter(Control::MouseFilter::IGNORE);
  // The shade is the first child, so content added later is drawn over it. It runs from -7680 to
  // 9600 across and -4320 to 5400 down, four design screens beyond each edge.
  place<ColorRect>(panel, BEYOND_BANDS, "shade", shade);
  return panel;
}

}  // namespace game::menu_kit

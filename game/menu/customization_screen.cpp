/*
 * Lets the player recolour the survivor's hair and skin and see the result at once. build() makes
 * the fixed scene with default tints; _ready() then adds the popups, loads the stored colours and
 * connects the two colour buttons. A preset tone goes to the preview, the settings and the local
 * player in one step. A wheel colour goes to the preview and the player straight away, but waits
 * in pending_wheel_color_ until _commit_wheel_color() stores it.
 */
#include "game/menu/customization_screen.h"

#include <algorithm>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/color_wheel.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/popup_panel.h"
#include "engine/ui/separator.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/core/settings_data.h"
#include "game/menu/menu_kit.h"

namespace game {
using namespace engine;
using namespace menu_kit;

namespace {
constexpr float SWATCH = 88;
constexpr float PREVIEW_SCALE = 6;
// The survivor's default look, back to front; the tinted three are named
// as the player's own layers.
const struct {
  // Doubles as the node name. build() uses the "hair", "head" and "hands" nodes without a null
  // test, and set_preview() finds them by the same strings, so those three entries must keep their
  // names.
  const char* name;
  const char* set;
} PREVIEW_LAYERS[] = {
    {"shoes", "player/sprites/shoes/default/shoes.sprites.json"},
    {"legs", "player/sprites/legs/default/legs.sprites.json"},
    {"body", "player/sprites/body/default/body.sprites.json"},
    {"hands", "player/sprites/hands/default/hands.sprites.json"},
    {"head", "player/sprites/head/default/head.sprites.json"},
    {"hair", "player/sprites/hair/default/hair.sprites.json"},
};

// Gives null while the node is outside the tree, so callers test the result before loading or
// saving.
SettingsData* settings_of(const Node* n) {
  return n->get_tree() ? n->get_tree()->get_root()->get_node<SettingsData>("SettingsData") : nullptr;
}

// The static local is painted on the first call and then shared by later ones, so reopening the
// screen does not paint it again.
std::shared_ptr<Texture> rainbow() {
  static std::shared_ptr<Texture> made = [] {
    const Color stops[] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 1, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}};
    auto img = Image::create(88, 88);
    for (int x = 0; x < 88; ++x) {
      // Six stops make five segments, so t runs from 0 to 5 across the 88 columns. Column 87 gives
      // t = 5, which would index past the last pair; the cap at 4 makes it stops[4] to stops[5]
      // with weight 1, the pure last colour.
      float t = float(x) / 87 * 5;
      int i = std::min(int(t), 4);
      Color c = stops[i].lerp(stops[i + 1], t - float(i));
      for (int y = 0; y < 88; ++y) img->set_pixel(x, y, c);
    }
    return Texture::from_image(img, "menu/customization_rainbow");
  }();
  return made;
}

GridContainer* tone_grid(Node* popup, int columns) {
  auto* grid = popup->create_child<GridContainer>("grid");
  grid->set_columns(columns);
  grid->add_theme_constant_override("h_separation", 10);
  grid->add_theme_constant_override("v_separation", 10);
  return grid;
}

// A swatch-sized button with its look: `lit` when hovered or pressed.
Button* swatch(Node* parent, const char* name, const char* tooltip, std::shared_ptr<StyleBox> normal,
               std::shared_ptr<StyleBox> lit) {
  auto* b = parent->create_child<Button>("", name);
  b->set_custom_minimum_size(Vector2(SWATCH, SWATCH));
  b->set_tooltip_text(tooltip);
  b->set_focus_mode(Control::FocusMode::NONE);
  b->add_theme_stylebox_override("normal", std::move(normal));
  // Hover and pressed share one style object, so `lit` is copied here, while `normal` has a single
  // user and is moved.
  b->add_theme_stylebox_override("hover", lit);
  b->add_theme_stylebox_override("pressed", lit);
  return b;
}

Button* big_button(Node* parent, Rect2 rect, const char* caption, const char* name) {
  auto* b = place<Button>(parent, rect, caption, name);
  b->set_font_size(30);
  b->set_focus_mode(Control::FocusMode::NONE);
  return b;
}
}  // namespace

CustomizationScreen::CustomizationScreen() : InfoScreen("character_customization") {}

void CustomizationScreen::_bind_members(ClassInfo& info) {
  info.bind_signal("screen_closed", &CustomizationScreen::screen_closed);
}

// Needs no tree: the stored colours and the popups are left to _ready(), and the tints set here
// stand until then. The caller owns the returned screen.
std::unique_ptr<CustomizationScreen> CustomizationScreen::build() {
  auto screen = std::make_unique<CustomizationScreen>();
  Control* panel = screen_panel(screen.get(), Color(0, 0, 0, 0.72f));
  Panel* d = dialog(panel, Rect2(410, 120, 1100, 840));
  text(d, "title", Rect2(0, 30, 1100, 70), "Customization", 48, AMBER);
  // The survivor as the next match will show them, on the right, where the
  // colour wheel (which opens at the window's left edge) leaves it in view.
  auto* stage = place<Panel>(d, Rect2(570, 130, 460, 560), "preview");
  stage->add_theme_stylebox_override("panel", box(Color(0.16f, 0.17f, 0.16f, 1), Color(0.3f, 0.3f, 0.3f, 1), 2, 10));
  stage->set_mouse_filter(Control::MouseFilter::IGNORE);
  for (const auto& l : PREVIEW_LAYERS) {
    auto* sprite = stage->create_child<AnimatedSprite2D>(l.name);
    // If the frames fail to load, the node still exists without a picture, so the tinting below
    // and later set_preview() calls still find it.
    if (auto frames = content().load_sprite_frames(l.set)) {
      sprite->set_sprite_frames(frames);
      sprite->play("idle_down");
    }
    // 230 is half of the stage's width of 460, which puts the layers on its centre line. All
    // layers share one position and scale so that they stay aligned as one figure.
    sprite->set_position(Vector2(230, 250));
    sprite->set_scale(Vector2(PREVIEW_SCALE, PREVIEW_SCALE));
  }
  // What the settings answer when nothing is stored.
  stage->get_node<CanvasItem>("hair")->set_modulate(Color(0.4f, 0.25f, 0.1f, 1));
  for (const char* skin : {"head", "hands"}) stage->get_node<CanvasItem>(skin)->set_modulate(Color(0.91f, 0.74f, 0.6f, 1));
  text(d, "hint", Rect2(70, 150, 440, 80), "Pick the colours your survivor wears into the next match.", 24,
       MUTED)
      ->set_autowrap(true);
  big_button(d, Rect2(90, 290, 400, 90), "Hair colour", "hair_color");
  big_button(d, Rect2(90, 420, 400, 90), "Skin colour", "skin_color");
  close_button(d, Rect2(370, 730, 360, 80), "Close", screen.get());
  add_sfx(screen.get());
  return screen;
}

// The popups have to exist before the wiring at the end, which reads _hair_popup and _skin_popup.
// Stored colours replace the default tints from build(); without settings the defaults stay.
void CustomizationScreen::_ready() {
  InfoScreen::_ready();
  build_popups();
  if (SettingsData* settings = settings_of(this)) {
    set_preview("hair", settings->load_hair_color());
    Color skin = settings->load_skin_color();
    set_preview("head", skin);
    set_preview("hands", skin);
  }
  auto wire = [this](const char* name, PopupPanel* popup) {
    auto* b = dynamic_cast<BaseButton*>(find_child(name, true));
    if (!b) return;
    Ref<PopupPanel> target(popup);
    Ref<BaseButton> self(b);
    b->button_down.connect(this, [this] { play_sfx("Press"); });
    // The popup opens on release, and the button's screen rectangle is read at that moment, so the
    // popup lands under the button's current place even if the window has changed. Both Refs are
    // tested first, and if either is empty nothing opens.
    b->button_up.connect(this, [this, target, self] {
      if (PopupPanel* p = target.get(); p && self) _show_popup(p, self->get_screen_rect());
    });
  };
  wire("hair_color", _hair_popup.get());
  wire("skin_color", _skin_popup.get());
}

// The commit comes before the base call because settings_of() reaches the settings through the
// tree.
void CustomizationScreen::_exit_tree() {
  // A colour still being tried on the wheel is the one the player chose.
  _commit_wheel_color();
  InfoScreen::_exit_tree();
}

// Searches the whole screen by name and does nothing when no such canvas item is found.
void CustomizationScreen::set_preview(const char* sprite, Color color) {
  if (auto* s = dynamic_cast<CanvasItem*>(find_child(sprite, true))) s->set_modulate(color);
}

PopupPanel* CustomizationScreen::_make_styled_popup(const char* name, float margin) {
  Control* panel = get_panel();
  // Without a panel the popup hangs directly on the screen, so the popups are made in either case.
  Node* parent = panel ? static_cast<Node*>(panel) : this;
  auto* popup = parent->create_child<PopupPanel>(name);
  auto style = box(Color(0.1f, 0.1f, 0.1f, 0.97f), Color(0.35f, 0.35f, 0.35f, 1), 3, 12);
  style->set_content_margin_all(margin);
  popup->add_theme_stylebox_override("panel", style);
  return popup;
}

BaseButton* CustomizationScreen::_make_swatch_button(Node* parent, const Tone& tone, bool hair) {
  // The tone's name serves as both node name and tooltip. The normal look has a border of width 0
  // and the lit one a border of 4 around the same fill, so the colour itself does not change under
  // the pointer.
  Button* b = swatch(parent, tone.name, tone.name, box(tone.color, Color(0, 0, 0, 0), 0, 7),
                     box(tone.color, Color(1, 1, 1, 0.9f), 4, 7));
  // The handler keeps its own copy of the colour, so it does not depend on how long `tone` lives.
  Color c = tone.color;
  b->pressed.connect(this, [this, c, hair] { hair ? _on_hair_tone(c) : _on_skin_tone(c); });
  return b;
}

void CustomizationScreen::build_popups() {
  // The colour wheel: a bar to drag it by, a rule, the wheel.
  PopupPanel* picker = _make_styled_popup("hair_picker_popup", 22);
  _hair_picker_popup = picker;
  auto* column = picker->create_child<VBoxContainer>("column");
  column->add_theme_constant_override("separation", 14);
  column->set_alignment(BoxContainer::Alignment::CENTER);
  auto* bar = column->create_child<Control>("drag_bar");
  bar->set_custom_minimum_size(Vector2(0, 44));
  bar->set_default_cursor_shape(Control::CursorShape::MOVE);
  bar->gui_input.connect(this, [this](const GuiEvent& e) { on_drag_bar_input(e); });
  auto* title = text(bar, "title", Rect2(), "\u283F  HAIR COLOR", 22, Color(0.75f, 0.75f, 0.75f, 1));
  // Stretches the title over the whole bar, replacing the empty rectangle it was created with.
  title->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  auto* rule = column->create_child<HSeparator>("separator");
  rule->add_theme_color_override("separator_color", Color(0.35f, 0.35f, 0.35f, 1));
  // A line with 2 units above and below.
  rule->add_theme_constant_override("separation", 5);
  auto* wheel = column->create_child<ColorWheel>("wheel");
  wheel->set_custom_minimum_size(Vector2(620, 620));
  wheel->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
  _hair_custom_picker = wheel;
  wheel->color_changed.connect(this, &CustomizationScreen::_on_wheel_changed);
  // The colour passed by the signal is ignored: the one stored is the pending colour, whose alpha
  // _on_wheel_changed() has already forced to 1.
  wheel->color_committed.connect(this, [this](Color) { _commit_wheel_color(); });
  picker->popup_hide.connect(this, [this] {
    // Hiding the popup ends a drag as well; otherwise a release that never reached the bar would
    // leave it following the pointer when next shown.
    _drag_active = false;
    _commit_wheel_color();
  });

  // The hair tones and, in the twelfth cell, the way to the wheel.
  PopupPanel* hair = _make_styled_popup("hair_popup", 18);
  _hair_popup = hair;
  // Eleven tones and the wheel button fill 4 columns by 3 rows. With 88 unit cells and gaps of 10,
  // a row is 4 * 88 + 3 * 10 = 382 units wide.
  GridContainer* hair_grid = tone_grid(hair, 4);
  for (const Tone& t : HAIR_TONES) _make_swatch_button(hair_grid, t, true);
  Button* custom = swatch(hair_grid, "custom_color", "Cor personalizada",
                          box(Color(0, 0, 0, 0), Color(0.8f, 0.5f, 1, 1), 4, 7),
                          box(Color(0, 0, 0, 0), Color(1, 0.7f, 1, 1), 4, 7));
  // Inside the border, so the border still shows which button it is.
  auto* bow = place<TextureRect>(custom, Rect2(4, 4, SWATCH - 8, SWATCH - 8), "rainbow");
  bow->set_texture(rainbow());
  bow->set_ignore_texture_size(true);
  bow->set_stretch_mode(TextureRect::StretchMode::SCALE);
  // The picture covers most of the button, so it has to let the pointer through for the button
  // beneath to get hover and press.
  bow->set_mouse_filter(Control::MouseFilter::IGNORE);
  custom->pressed.connect(this, &CustomizationScreen::_open_color_wheel);

  PopupPanel* skin = _make_styled_popup("skin_popup", 18);
  _skin_popup = skin;
  // Ten tones in 5 columns make two full rows.
  GridContainer* skin_grid = tone_grid(skin, 5);
  for (const Tone& t : SKIN_TONES) _make_swatch_button(skin_grid, t, false);
}

// Does nothing without a popup or a GUI manager. The size is worked out from the scaled minimum
// size, because the position has to be known before the popup is shown.
void CustomizationScreen::_show_popup(PopupPanel* popup, std::optional<Rect2> anchor) {
  GuiManager* gui = GuiManager::of(this);
  if (!popup || !gui) return;
  Vector2 window = gui->get_viewport_size();
  // Popups keep the screen's proportions on a small window.
  float f = current_scale_factor;
  popup->set_scale(Vector2(f, f));
  Vector2 size = popup->get_combined_minimum_size() * f;
  Vector2 at;
  if (anchor) {
    at = Vector2(anchor->position.x, anchor->position.y + anchor->size.y + 6);
  } else {
    at = Vector2(10, (window.y - size.y) / 2);
  }
  // Within 10 units of every edge; the top edge wins when it does not fit.
  at.y = std::max(10.0f, std::min(at.y, window.y - size.y - 10));
  if (anchor) at.x = std::max(10.0f, std::min(at.x, window.x - size.x - 10));
  popup->popup(Rect2(at, Vector2()));
}

// Stores at once, unlike the wheel, since one press is one final choice. _save_hair_color() also
// recolours the local player.
void CustomizationScreen::_on_hair_tone(Color color) {
  set_preview("hair", color);
  _save_hair_color(color);
  play_sfx("Press");
}

// Head and hands are separate layers that share one skin colour, so both are set together.
void CustomizationScreen::_on_skin_tone(Color color) {
  set_preview("head", color);
  set_preview("hands", color);
  _save_skin_color(color);
  play_sfx("Press");
}

void CustomizationScreen::_open_color_wheel() {
  ColorWheel* wheel = _hair_custom_picker.get();
  if (!wheel) return;
  // Starts the wheel from the colour the preview shows now, whether it came from the settings, a
  // preset or the wheel itself.
  if (auto* hair = dynamic_cast<CanvasItem*>(find_child("hair", true))) wheel->set_color(hair->get_modulate());
  // No anchor is given, so the wheel opens at the left edge and leaves the preview in view.
  _show_popup(_hair_picker_popup.get());
}

// Runs for each change on the wheel and so does not touch the settings; it only remembers the
// latest colour for the commit.
void CustomizationScreen::_on_wheel_changed(Color color) {
  color.a = 1;
  set_preview("hair", color);
  _apply_colors_to_local_player(color, std::nullopt);
  pending_wheel_color_ = color;
}

// Called from several endings that can follow one another, such as the end of a wheel drag, the
// popup hiding, on_close() and _exit_tree(). Clearing the pending colour makes the later calls
// return at once, so one choice is saved once.
void CustomizationScreen::_commit_wheel_color() {
  if (!pending_wheel_color_) return;
  Color c = *pending_wheel_color_;
  pending_wheel_color_.reset();
  // The preview and the player wear it already.
  if (SettingsData* settings = settings_of(this)) settings->save_hair_color(c);
}

void CustomizationScreen::_save_hair_color(Color color) {
  if (SettingsData* settings = settings_of(this)) settings->save_hair_color(color);
  _apply_colors_to_local_player(color, std::nullopt);
}

void CustomizationScreen::_save_skin_color(Color color) {
  if (SettingsData* settings = settings_of(this)) settings->save_skin_color(color);
  _apply_colors_to_local_player(std::nullopt, color);
}

// An empty optional leaves that part of the player as it is, so hair and skin can change
// separately. Outside the tree nothing happens.
void CustomizationScreen::_apply_colors_to_local_player(std::optional<Color> hair, std::optional<Color> skin) {
  SceneTree* tree = get_tree();
  if (!tree) return;
  for (Node* p : tree->get_nodes_in_group("players")) {
    // Other peers' players are in the same group; only the one this peer has authority over may be
    // recoloured. The loop stops after the first such player, even when some of its layers are
    // missing.
    if (!p->is_multiplayer_authority()) continue;
    auto layer = [p](const char* name) {
      return dynamic_cast<CanvasItem*>(p->get_node_or_null(std::string("body/") + name));
    };
    if (hair)
      if (CanvasItem* l = layer("hair")) l->set_modulate(*hair);
    if (skin)
      for (const char* name : {"head", "hands"})
        if (CanvasItem* l = layer(name)) l->set_modulate(*skin);
    return;
  }
}

// Left press and release start and end the drag, and motion counts only in between. Other events
// leave through the return below without being accepted.
void CustomizationScreen::on_drag_bar_input(const GuiEvent& e) {
  PopupPanel* popup = _hair_picker_popup.get();
  GuiManager* gui = GuiManager::of(this);
  if (!popup || !gui) return;
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.button == MOUSE_BUTTON_LEFT) {
    _drag_active = e.pressed;
    // Keeps the distance from pointer to popup corner, so the popup does not jump when grabbed.
    // With the popup at (10, 200) and a press at (50, 220) the offset is (-40, -20); moving the
    // pointer to (300, 400) then puts the popup at (260, 380).
    if (e.pressed) _drag_offset = popup->get_position() - gui->get_mouse_position();
  } else if (e.kind == GuiEvent::Kind::MOUSE_MOTION && _drag_active) {
    Vector2 window = gui->get_viewport_size();
    // The popup is drawn scaled, so its unscaled size would give the wrong limits on a small
    // window.
    Vector2 size = popup->get_size() * popup->get_scale();
    Vector2 at = gui->get_mouse_position() + _drag_offset;
    // The inner max keeps the upper bound from going below 0 when the popup is larger than the
    // window; std::clamp requires low <= high.
    at.x = std::clamp(at.x, 0.0f, std::max(0.0f, window.x - size.x));
    at.y = std::clamp(at.y, 0.0f, std::max(0.0f, window.y - size.y));
    popup->set_position(at);
  } else {
    return;
  }
  if (Control* bar = dynamic_cast<Control*>(popup->find_child("drag_bar", true))) bar->accept_event();
}

void CustomizationScreen::on_close() {
  // Stores a pending wheel colour before the base class starts closing the screen.
  _commit_wheel_color();
  InfoScreen::on_close();
}

}  // namespace game

/*
 * Builds a fixed UI tree under the scene root and returns raw pointers to the controls a caller is
 * likely to drive or measure. build_sample_screen hangs one root Control on a CanvasLayer, hands
 * it to the scaler, then fills three columns from left to right. heading and column supply the
 * repeated pieces, while make_texture paints the images in memory. The labels, values and colours
 * are constants or simple formulas, so repeated builds ask for the same content. The screenshot
 * test depends on several of them, so a change here can fail a pixel check there.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/canvas/canvas_layer.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_grid.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/color_wheel.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/item_list.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_panel.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/rich_text_box.h"
#include "engine/ui/screen_scaler.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/separator.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_edit.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/touch_screen_button.h"

// A 1920x1080 lobby-and-settings screen using every control, shared by the
// screenshot test and the benchmark.
namespace test_ui {

using namespace engine;

// Samples f at pixel centres, so u and v never reach 0 or 1: with w = 64 they run from 0.5/64 =
// 0.008 to 63.5/64 = 0.992. f is a plain function pointer, so a lambda passed here cannot capture
// anything.
inline std::shared_ptr<Texture> make_texture(int w, int h, Color (*f)(float u, float v)) {
  auto img = Image::create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img->set_pixel(x, y, f((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h)));
  return Texture::from_image(img, "test://generated");
}

// The pointers do not own their controls, which live as children in the tree; they dangle once
// those nodes are freed.
struct SampleScreen {
  CanvasLayer* layer = nullptr;
  Control* screen = nullptr;
  Button* join = nullptr;
  Button* refresh = nullptr;
  Button* host = nullptr;
  Button* ready = nullptr;
  TextLabel* title = nullptr;
  ItemList* lobbies = nullptr;
  ProgressBar* loading = nullptr;
  RichTextBox* chat = nullptr;
  LineEdit* message = nullptr;
  LineEdit* name = nullptr;
  Button* send = nullptr;
  TextEdit* log = nullptr;
  CheckBox* push_to_talk = nullptr;
  HSlider* volume = nullptr;
  VSlider* gain = nullptr;
  OptionButton* resolution = nullptr;
  ColorGrid* colors = nullptr;
  ColorWheel* wheel = nullptr;
  TextureProgressBar* bars[4] = {};
  ScrollContainer* slots = nullptr;
  TouchScreenButton* touch = nullptr;
  // Counted once at the end of the build, so controls added later are not included.
  int control_count = 0;
};

// Walks the whole subtree, n included. A node that is not a Control adds 0, but its children are
// still visited. n must not be null.
inline int count_controls(Node* n) {
  int c = dynamic_cast<Control*>(n) ? 1 : 0;
  for (int i = 0; i < n->get_child_count(); ++i) c += count_controls(n->get_child(i));
  return c;
}

inline TextLabel* heading(Node* parent, const std::string& text) {
  auto* l = parent->create_child<TextLabel>("Heading");
  l->set_text(text);
  l->set_font_size(26);
  l->set_font_color(Theme::ACCENT);
  return l;
}

// The three calls give x ranges 60-620, 650-1270 and 1300-1860: gaps of 30 between them and
// margins of 60 at the sides. Each column ends at y = 150 + 850 = 1000, 40 above the status strip.
inline PanelContainer* column(Control* screen, const char* name, float x, float w) {
  auto* p = screen->create_child<PanelContainer>(name);
  p->set_position({x, 150});
  p->set_size({w, 850});
  return p;
}

// `rows` sets the lobby list's length (the benchmark grows the screen with it).
inline SampleScreen build_sample_screen(SceneTree& tree, int rows = 14) {
  SampleScreen s;
  GuiManager* gui = GuiManager::of(&tree);
  s.layer = tree.get_root()->create_child<CanvasLayer>("ui");
  s.screen = s.layer->create_child<Control>("Screen");
  ScreenScaler::apply(s.screen, gui->get_viewport_size());

  auto* back = s.screen->create_child<TextureRect>("Backdrop");
  back->set_texture(make_texture(64, 36, [](float u, float v) {
    // No colour channel goes above 0.18. The screenshot test counts pixels with a mean over 0.7 as
    // text, so a bright backdrop would be counted along with the title.
    return Color(0.09f + 0.08f * u, 0.13f + 0.05f * (1 - v), 0.12f + 0.06f * v, 1);
  }));
  back->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_COVERED);
  back->set_ignore_texture_size(true);
  back->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);

  s.title = s.screen->create_child<TextLabel>("Title");
  s.title->set_text("HOLLOWTOWN");
  s.title->set_font_size(64);
  s.title->set_outline(4, Color(0, 0, 0, 0.8f));
  s.title->set_position({60, 36});
  auto* sub = s.screen->create_child<TextLabel>("Subtitle");
  sub->set_text("Lobby browser  ·  survive the night together");
  sub->set_font_color(Color(0.75f, 0.78f, 0.82f, 1));
  sub->set_position({66, 112});

  s.resolution = s.screen->create_child<OptionButton>("Resolution");
  for (const char* r : {"1920x1080", "1280x720", "Windowed"}) s.resolution->add_item(r);
  s.resolution->set_position({1620, 60});
  // The right edge lands at 1620 + 240 = 1860, in line with the settings column.
  s.resolution->set_size({240, 0});

  // Lobbies.
  auto* left = column(s.screen, "Lobbies", 60, 560);
  auto* lv = left->create_child<VBoxContainer>();
  heading(lv, "Open lobbies");
  lv->create_child<HSeparator>();
  s.lobbies = lv->create_child<ItemList>("List");
  s.lobbies->set_v_size_flags(Control::SIZE_EXPAND_FILL);
  const char* hosts[] = {"Mara", "Okonkwo", "Lindqvist", "Zé", "Priya", "Hollis", "Tamsin", "Jun"};
  // Names and player counts both wrap at 8, so the list can be any length: row 7 is Jun with 8/8,
  // and row 8 is Mara again with 1/8.
  for (int i = 0; i < rows; ++i)
    s.lobbies->add_item(std::string(hosts[i % 8]) + "'s Lobby   " + std::to_string(1 + i % 8) + "/8");
  // Shows one selected row (Lindqvist) and one disabled row (Hollis, index 5). Both exist only if
  // rows is at least 6.
  s.lobbies->select(2);
  s.lobbies->set_item_disabled(5, true);
  auto* buttons = lv->create_child<HBoxContainer>("Buttons");
  // Button and CheckBox take the visible text first and the node name second, whereas TextLabel is
  // given just a name here and gets its text afterwards.
  s.join = buttons->create_child<Button>("Join", "Join");
  s.join->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  s.refresh = buttons->create_child<Button>("Refresh", "Refresh");
  s.refresh->set_tooltip_text("Ask the lobby server again");
  s.host = buttons->create_child<Button>("Host", "Host");
  s.host->set_disabled(true);
  s.ready = buttons->create_child<Button>("Ready", "Ready");
  // Toggle mode comes first so that the pressed state is one the button holds. The screenshot test
  // expects the held look, with red more than 0.1 above blue.
  s.ready->set_toggle_mode(true);
  s.ready->set_pressed(true);
  auto* icon_button = buttons->create_child<TextureButton>("Settings");
  icon_button->set_textures(make_texture(40, 40, [](float u, float v) {
    // d is the squared distance from the centre, so the opaque ring lies between radii 0.245 and
    // 0.447, about 10 to 18 pixels of the 40. The hole and the corners stay transparent.
    float d = (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f);
    return d < 0.2f && d > 0.06f ? Color(0.9f, 0.9f, 0.92f, 1) : Color(0, 0, 0, 0);
  }));
  auto* loading_label = lv->create_child<TextLabel>("LoadingLabel");
  loading_label->set_text("Loading map");
  s.loading = lv->create_child<ProgressBar>("Loading");
  s.loading->set_custom_minimum_size({0, 28});
  // The screenshot test samples 12 units in from each end, expecting accent on the left and empty
  // field on the right, so the value must stay well away from both extremes.
  s.loading->set_value(65);

  // Chat and log.
  auto* mid = column(s.screen, "Chat", 650, 620);
  auto* mv = mid->create_child<VBoxContainer>();
  heading(mv, "Chat");
  mv->create_child<HSeparator>();
  s.chat = mv->create_child<RichTextBox>("Feed");
  s.chat->set_v_size_flags(Control::SIZE_EXPAND_FILL);
  s.chat->set_scroll_following(true);
  s.chat->append_text("[color=#8fd18f]Mara[/color]: anyone got spare [b]bandages[/b]?\n");
  s.chat->append_text(
      "[color=#f0a040]Okonkwo[/color]: meet at the old mill before dusk, the fog rolls in fast "
      "and the radio tower is the only safe way back\n");
  // escape makes the inner tags show as literal characters, so a player's name cannot restyle the
  // feed. Just the outer blue tag takes effect.
  s.chat->append_text("[color=#8fb8ff]" + RichTextBox::escape("[color=#ff0000]ORV OFFICIAL[/color]") +
                      "[/color]: this name shows as typed\n");
  s.chat->append_text("[color=gray]Zé joined the lobby[/color]\n");
  s.chat->append_text("[font_size=26][b]Round starts in 10 s[/b][/font_size]\n");
  auto* say = mv->create_child<HBoxContainer>("Say");
  s.message = say->create_child<LineEdit>("Message");
  s.message->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  s.message->set_max_length(100);
  // Must stay the next focus stop after Message: the screenshot test types there, presses Tab and
  // requires the focus to be on Send.
  s.send = say->create_child<Button>("Send", "Send");
  s.name = mv->create_child<LineEdit>("Name");
  s.name->set_placeholder("Your name (up to 14 letters)");
  s.name->set_max_length(14);
  s.log = mv->create_child<TextEdit>("Log");
  s.log->set_custom_minimum_size({0, 170});
  s.log->set_editable(false);
  s.log->set_scroll_following(true);
  s.log->add_theme_font_size_override("font_size", 16);
  // The newline goes before every line but the first, so the log has no blank last line. For i = 9
  // the text is "[net] peer 3 ping 23 ms", from 9 % 4 + 2 and 20 + 63 % 60.
  for (int i = 0; i < 30; ++i)
    s.log->append_text((i ? "\n" : "") + std::string("[net] peer ") + std::to_string(i % 4 + 2) + " ping " +
                       std::to_string(20 + (i * 7) % 60) + " ms");

  // Settings.
  auto* right = column(s.screen, "Settings", 1300, 560);
  auto* rv = right->create_child<VBoxContainer>();
  heading(rv, "Settings");
  rv->create_child<HSeparator>();
  s.push_to_talk = rv->create_child<CheckBox>("Push to talk", "PushToTalk");
  s.push_to_talk->set_pressed(true);
  rv->create_child<CheckBox>("Show FPS", "ShowFps");
  rv->create_child<CheckBox>("Fullscreen (needs restart)", "Fullscreen")->set_disabled(true);
  auto* vol = rv->create_child<HBoxContainer>("Volume");
  auto* vol_label = vol->create_child<TextLabel>("Label");
  vol_label->set_text("Volume");
  vol_label->set_custom_minimum_size({110, 0});
  vol_label->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
  s.volume = vol->create_child<HSlider>("Slider");
  s.volume->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  s.volume->set_custom_minimum_size({0, 32});
  s.volume->set_value(70);

  auto* pick = rv->create_child<HBoxContainer>("Colours");
  s.colors = pick->create_child<ColorGrid>("Grid");
  s.colors->set_colors({Color(0.85f, 0.25f, 0.2f), Color(0.95f, 0.6f, 0.2f), Color(0.95f, 0.85f, 0.3f),
                        Color(0.4f, 0.8f, 0.35f), Color(0.25f, 0.7f, 0.75f), Color(0.3f, 0.45f, 0.9f),
                        Color(0.6f, 0.35f, 0.85f), Color(0.9f, 0.9f, 0.9f)},
                       Vector2(52, 52), 5);
  s.colors->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
  // Index 3 is the green (0.4, 0.8, 0.35). The screenshot test wants green above 0.9 just over
  // this swatch, which the frame can give but the swatch's own 0.8 cannot.
  s.colors->select_no_signal(3);
  s.wheel = pick->create_child<ColorWheel>("Wheel");
  s.wheel->set_custom_minimum_size({230, 230});
  s.wheel->set_ring_width(28);
  s.wheel->set_color(Color(0.3f, 0.55f, 0.9f));
  s.gain = pick->create_child<VSlider>("Gain");
  s.gain->set_value(40);

  auto* bars = rv->create_child<HBoxContainer>("Bars");
  auto under = make_texture(24, 24, [](float, float) { return Color(0.05f, 0.06f, 0.08f, 0.9f); });
  auto progress = make_texture(
      24, 24, [](float u, float v) { return Color(0.35f + 0.5f * u, 0.75f - 0.3f * v, 0.3f, 1); });
  auto over = make_texture(24, 24, [](float u, float v) {
    // Marks a border exactly one pixel wide: at 24 pixels the first centre is 0.021 and the second
    // 0.0625, already past 0.06, and the far side mirrors this.
    bool edge = u < 0.06f || u > 0.94f || v < 0.06f || v > 0.94f;
    return edge ? Color(1, 1, 1, 0.5f) : Color(0, 0, 0, 0);
  });
  // The order is tied to the size choice in the loop: indices 0 and 1 are horizontal and get
  // 160x24, while 2 and 3 are vertical and get 24x60.
  const TextureProgressBar::FillMode modes[4] = {
      TextureProgressBar::FillMode::LEFT_TO_RIGHT, TextureProgressBar::FillMode::RIGHT_TO_LEFT,
      TextureProgressBar::FillMode::TOP_TO_BOTTOM, TextureProgressBar::FillMode::BOTTOM_TO_TOP};
  for (int i = 0; i < 4; ++i) {
    auto* b = bars->create_child<TextureProgressBar>("Bar" + std::to_string(i));
    b->texture_under = under;
    b->texture_progress = progress;
    b->texture_over = over;
    b->nine_patch_stretch = true;
    b->set_custom_minimum_size(i < 2 ? Vector2(160, 24) : Vector2(24, 60));
    b->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    b->set_fill_mode(modes[i]);
    b->set_value(30 + 20 * i);
    s.bars[i] = b;
  }
  auto* tiles = bars->create_child<TextureRect>("Tiles");
  tiles->set_texture(make_texture(12, 12, [](float u, float v) {
    // Light where a pixel is in the left half or the top half but not both, giving a 2x2 checker
    // of 6-pixel squares. Its pattern continues across tile edges, and 60 units hold five repeats
    // each way.
    return (u < 0.5f) != (v < 0.5f) ? Color(0.3f, 0.32f, 0.36f, 1) : Color(0.18f, 0.2f, 0.23f, 1);
  }));
  tiles->set_stretch_mode(TextureRect::StretchMode::TILE);
  tiles->set_ignore_texture_size(true);
  tiles->set_custom_minimum_size({60, 60});

  s.slots = rv->create_child<ScrollContainer>("Slots");
  s.slots->set_v_size_flags(Control::SIZE_EXPAND_FILL);
  auto* slot_list = s.slots->create_child<VBoxContainer>("List");
  slot_list->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  // The rows have to overrun the container's height, or the screenshot test's scroll to 70 would
  // have nothing to move.
  for (int i = 0; i < 10; ++i) {
    auto* b = slot_list->create_child<Button>(
        "Save slot " + std::to_string(i + 1) + "  ·  day " + std::to_string(3 + i * 2),
        "Slot" + std::to_string(i + 1));
    b->set_alignment(HAlign::LEFT);
  }

  // Status strip and the phone button.
  auto* strip = s.screen->create_child<ColorRect>("Status", Color(0, 0, 0, 0.55f));
  strip->set_position({0, 1040});
  strip->set_size({1920, 40});
  auto* status = strip->create_child<TextLabel>("Text");
  status->set_text("Connected to 127.0.0.1  ·  ping 24 ms");
  status->set_font_size(17);
  status->set_font_color(Color(0.7f, 0.74f, 0.78f, 1));
  status->set_position({60, 9});
  s.touch = s.screen->create_child<TouchScreenButton>("Jump");
  s.touch->set_position({1500, 46});
  s.touch->set_size({72, 72});
  // Has to come after the last create_child. It starts from the tree's root, so Controls that were
  // there before this call are counted too.
  s.control_count = count_controls(tree.get_root());
  return s;
}

}  // namespace test_ui

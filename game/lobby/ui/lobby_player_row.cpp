/*
 * Builds one row of a lobby player list and fills it from its fields. build() makes the bare node
 * tree with fixed child names; once the caller has set the fields and the row is ready, _ready()
 * finds those children by name, fills them in and adds the ping label. A later change to username
 * or color therefore does not show, while peer_id and can_kick are read again by the kick
 * handling. After that, set_ping() and set_kick_disabled() update the row in place.
 */
#include "game/lobby/ui/lobby_player_row.h"

#include "engine/io/content.h"
#include "engine/io/json.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/ui/lobby_ui_kit.h"

namespace game {
using namespace engine;

namespace {
const Color LOCAL_GREY(0.6f, 0.6f, 0.6f, 1);

std::shared_ptr<StyleBox> row_style() {
  auto s = std::make_shared<StyleBoxFlat>(Color(0.16f, 0.16f, 0.18f, 0.95f));
  s->corner_radius = 6;
  s->set_content_margin_all(8);
  return s;
}

// A negative value means no measurement and gives grey. The upper limits are exclusive: 79 is
// green, 80 and 149 are yellow, 150 is red.
Color ping_color(int64_t ms) {
  if (ms < 0) return Color::from_rgba8(0xbe, 0xbe, 0xbe);
  if (ms < 80) return Color(0, 1, 0, 1);
  if (ms < 150) return Color(1, 1, 0, 1);
  return Color(1, 0, 0, 1);
}
}  // namespace

LobbyPlayerRow::LobbyPlayerRow(std::string name) : PanelContainer(std::move(name)) {}

void LobbyPlayerRow::_bind_members(ClassInfo& info) {
  info.bind_method("set_ping", &LobbyPlayerRow::set_ping);
  info.bind_method("set_kick_disabled", &LobbyPlayerRow::set_kick_disabled);
}

std::unique_ptr<LobbyPlayerRow> LobbyPlayerRow::build() {
  auto row = std::make_unique<LobbyPlayerRow>();
  auto* line = row->create_child<HBoxContainer>("Line");
  line->add_theme_constant_override("separation", 12);
  line->create_child<ColorRect>("ColorSquare");
  auto* name = line->create_child<TextLabel>("LabelPlayerUsername");
  name->set_font_size(28);
  name->set_vertical_alignment(VAlign::CENTER);
  name->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  // The name takes all spare width of the line; clipping keeps a long one from being drawn over
  // its neighbours.
  name->set_clip_contents(true);
  for (const char* icon : {"TextIcon", "VoiceIcon"}) {
    auto* t = line->create_child<TextureRect>(icon);
    t->set_texture(content().load_texture(icon[0] == 'T' ? "ui/text_icon.png" : "ui/voice_icon.png"));
    t->set_ignore_texture_size(true);
    t->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    t->set_custom_minimum_size(Vector2(36, 36));
    t->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
  }
  auto* kick = line->create_child<Button>("Kick", "ButtonKick");
  kick->set_font_size(22);
  kick->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
  // The button handlers look up "sfx/Press" and "sfx/Release" from the row, so this node must be a
  // child of the row itself and not of "Line".
  row->add_child(lobby_ui::make_sfx(false));
  return row;
}

void LobbyPlayerRow::_ready() {
  if (auto* label = dynamic_cast<TextLabel*>(find_child("LabelPlayerUsername"))) label->set_text(username);
  if (auto* square = dynamic_cast<ColorRect*>(find_child("ColorSquare"))) {
    square->set_custom_minimum_size(Vector2(45, 45));
    square->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    square->set_color(lobby_ui::parse_color(color));
  }
  add_theme_stylebox_override("panel", row_style());
  if (auto* kick = dynamic_cast<BaseButton*>(find_child("ButtonKick"))) {
    kick->set_visible(can_kick);
    kick->set_disabled(!can_kick);
    if (can_kick) {
      lobby_ui::add_button_sounds(kick, this);
      kick->pressed.connect(this, [this] {
        // The lobby and peer_id are read at the moment of the press, not captured when connecting;
        // without a lobby the press does nothing.
        if (LobbySystem* lobby = get_lobby_system(this)) lobby->lobby_kick(peer_id);
      });
    }
  }

  auto label = std::make_unique<TextLabel>("PingLabel");
  label->set_horizontal_alignment(HAlign::RIGHT);
  label->set_vertical_alignment(VAlign::CENTER);
  label->set_custom_minimum_size(Vector2(80, 0));
  label->set_h_size_flags(Control::SIZE_FILL);
  label->set_font_size(24);
  HBoxContainer* box = find_child_of_type<HBoxContainer>();
  if (box) {
    TextLabel* l = box->add_child(std::move(label));
    // The label was appended last and has to move in front of the icons and the kick button. With
    // the square at 0 and the name at 1 it lands at 2; a missing child does not advance the index,
    // so without the square it lands at 1.
    int at = 0;
    if (Node* sq = box->find_child("ColorSquare", false)) box->move_child(sq, at++);
    if (Node* nm = box->find_child("LabelPlayerUsername", false)) box->move_child(nm, at++);
    box->move_child(l, at);
    ping_label_ = l;
  } else {
    ping_label_ = add_child(std::move(label));
  }

  LobbySystem* lobby = get_lobby_system(this);
  // peer_id is text, so the own id is compared in decimal form. The own row returns here and asks
  // for no ping.
  if (lobby && peer_id == std::to_string(lobby_ui::own_peer_id(lobby))) {
    ping_label_.get()->set_text("local");
    ping_label_.get()->set_font_color(LOCAL_GREY);
    return;
  }
  auto id = parse_int(peer_id);
  // An id that is not a number, or no lobby, gives -1, which set_ping() shows as "-- ms".
  int64_t ping = id && lobby ? lobby->get_peer_ping(*id) : -1;
  set_ping(ping);
}

void LobbyPlayerRow::set_ping(int64_t ms) {
  // Until _ready() has made the label there is nothing to write to, and the value is dropped, not
  // kept for later.
  TextLabel* l = ping_label_.get();
  if (!l) return;
  l->set_text(ms < 0 ? "-- ms" : std::to_string(ms) + " ms");
  l->set_font_color(ping_color(ms));
}

void LobbyPlayerRow::set_kick_disabled(bool disabled) {
  auto* kick = dynamic_cast<BaseButton*>(find_child("ButtonKick"));
  if (!kick) return;
  // can_kick has the last word: passing false enables the button only on a row that may kick.
  kick->set_disabled(disabled || !can_kick);
}

}  // namespace game

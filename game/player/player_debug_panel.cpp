/*
 * Builds a small hidden panel and composes the multi-line status text for a survivor. The text
 * comes from static functions that keep no state between calls: compose reads the player's values,
 * then hands the player's scene tree to clock_line and spawn_manager_section. Those two find their
 * nodes through groups and read them by method and property name, so no header of the clock or the
 * manager is needed here. The price is that a renamed group, field or method shows up as fallback
 * text and not as a compile error.
 */
#include "game/player/player_debug_panel.h"

#include <fmt/format.h>

#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/ui/style_box.h"
#include "engine/ui/text_label.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

// Panel and label both ignore the mouse, because either one alone could still take clicks meant
// for what lies beneath. Wrapping is off so each composed line keeps to one row.
PlayerDebugPanel::PlayerDebugPanel() : PanelContainer(NODE_NAME) {
  auto style = std::make_shared<StyleBoxFlat>(Color(0, 0, 0, 0.65f));
  style->corner_radius = 6;
  style->set_content_margin(StyleBox::LEFT, 12);
  style->set_content_margin(StyleBox::RIGHT, 12);
  style->set_content_margin(StyleBox::TOP, 8);
  style->set_content_margin(StyleBox::BOTTOM, 8);
  add_theme_stylebox_override("panel", style);
  set_anchors_preset(PRESET_TOP_LEFT);
  set_position(Vector2(10, 10));
  set_mouse_filter(MouseFilter::IGNORE);
  auto* label = create_child<TextLabel>(LABEL_NAME);
  label->set_font_size(14);
  label->set_font_color(Color(1, 1, 1, 1));
  label->set_autowrap(false);
  label->set_mouse_filter(MouseFilter::IGNORE);
  set_visible(false);
}

void PlayerDebugPanel::_ready() {}

TextLabel* PlayerDebugPanel::get_label() const { return get_node<TextLabel>(LABEL_NAME); }

std::string PlayerDebugPanel::separator() {
  std::string s;
  // The rule character takes three bytes in UTF-8, so it is appended as a string; the result is 25
  // characters but 75 bytes.
  for (int i = 0; i < 25; ++i) s += "━";
  return s;
}

std::string PlayerDebugPanel::sick_trend(const Player& p) {
  if (p.sick <= 0) return "";
  const bool medicated = p.medicated > 1;
  // Tested before the plain medicated case because it is narrower: medicated 5 with hunger 40
  // gives "(estável)", while the same dose with hunger 80 and wet 0 gives "(descendo)". A
  // medicated value of exactly 1 does not count.
  if (medicated && (p.wet > 0 || p.hunger < 50)) return "(estável)";
  if (medicated) return "(descendo)";
  return "(subindo)";
}

std::string PlayerDebugPanel::clock_line(SceneTree* tree) {
  std::string time = "??:??", day = "?";
  Node* clock = nullptr;
  if (tree)
    for (Node* n : tree->get_nodes_in_group("day_night"))
      if (n->has_method("get_total_minutes")) {
        clock = n;
        break;
      }
  if (clock) {
    const int64_t total = clock->call("get_total_minutes").as_int();
    auto constant = [&](const char* name, int64_t fallback) {
      // A property that is absent, zero or negative yields the fallback, which keeps both divisors
      // below above zero.
      int64_t v = clock->has_property(name) ? clock->get(name).as_int() : fallback;
      return v > 0 ? v : fallback;
    };
    const int64_t per_day = constant("MINUTES_PER_DAY", 1440), per_hour = constant("MINUTES_PER_HOUR", 60);
    // Total minutes count from zero but the shown day from one: with 1440 and 60, a total of 1510
    // gives d = 1 and of_day = 70, printed as 01:10 on day 2.
    const int64_t d = total / per_day, of_day = total % per_day;
    time = fmt::format("{:02d}:{:02d}", of_day / per_hour, of_day % per_hour);
    day = std::to_string(d + 1);
  }
  return fmt::format("🕐 Hora:        {}   (Dia {})", time, day);
}

std::string PlayerDebugPanel::spawn_manager_section(SceneTree* tree) {
  const std::string sep = separator();
  Node* m = tree ? tree->get_first_node_in_group("zombie_spawn") : nullptr;
  // A node in the group without the manager's fields is no manager to read.
  if (m)
    for (const char* f : {"_active_chunks", "global_zombie_count", "max_zombies_global", "_spawn_queue",
                          "zombies_per_player", "spawned_zombies"})
      if (!m->has_property(f)) {
        // One missing field rejects the whole node, so the reads further down work on a complete
        // set of fields.
        m = nullptr;
        break;
      }
  if (!m) return sep + "\n🧟 ZombieManager não encontrado\n   (adicione ao grupo zombie_spawn)";
  auto field = [&](const char* name) { return m->has_property(name) ? m->get(name) : Variant(); };
  const Dictionary active = field("_active_chunks").as_dictionary();
  const int64_t count = field("global_zombie_count").as_int(), maximum = field("max_zombies_global").as_int();
  const Array queue = field("_spawn_queue").as_array();
  const int64_t quota = field("zombies_per_player").as_int();
  const Dictionary spawned = field("spawned_zombies").as_dictionary();
  const int64_t players = int64_t(tree->get_node_count_in_group("player_body"));
  // The tighter of two caps: with a maximum of 50 and 3 players at a quota of 20, the product is
  // 60 and the limit 50, while the "Ideal total" line prints the uncapped 60. The tree cannot be
  // null here, since the manager was found through it.
  const int64_t limit = std::min(maximum, players * quota);
  std::string out = sep + "\n🧟 ZOMBIE MANAGER\n";
  out += fmt::format("  Chunks ativos:    {}\n", active.size());
  out += fmt::format("  Zumbis globais:   {} / {} (limite por jogador: {})\n", count, maximum, limit);
  out += fmt::format("  Fila de spawn:    {}\n", queue.size());
  out += fmt::format("  Jogadores vivos:  {}  (cota {}/jogador)\n", players, quota);
  out += fmt::format("  Ideal total:      {}", players * quota);
  if (active.size() == 0) return out;
  out += "\n  ── Chunks ──────────────────";
  auto query = [&](const char* name, const Variant& arg) {
    // The field check above does not cover these methods, so a manager lacking one gives an empty
    // Variant instead of a call to a missing method.
    return m->has_method(name) ? m->call(name, {arg}) : Variant();
  };
  for (const auto& [key_v, coords] : active) {
    const std::string key = key_v.as_string();
    int64_t queued = 0;
    // The whole queue is walked again for each active chunk, so the cost is chunks times queued
    // entries.
    for (const Variant& e : queue) {
      const Dictionary d = e.as_dictionary();
      if (d.get("key", "").as_string() == key && d.get("type", "").as_string() == "zombie") ++queued;
    }
    // A chunk with no entry in the spawned table falls back to an empty array and shows 0.
    out += fmt::format("\n  [{}] {}/{}  +fila:{}  jogadores:{}  dens:{:.1f}  tipo:{}", key,
                       spawned.get(key, Array()).as_array().size(), query("_get_budget_for_chunk", key).as_int(),
                       queued, query("_count_nearby_players", coords).as_int(),
                       query("_get_density_for_chunk", key).as_float(), query("_get_zombie_type_for_chunk", key).as_string());
  }
  return out;
}

std::string PlayerDebugPanel::compose(const Player& p) {
  const std::string sep = separator();
  auto yes = [](bool b) { return b ? "SIM" : "NÃO"; };
  // The shotgun is tested first, so it is the one named if both flags are set.
  const char* weapon = p.is_shotgun_equipped ? "Shotgun" : p.is_hammer_equipped ? "Martelo" : "Nenhuma";
  const char* charge = "Desconhecido";
  switch (p.charge_state) {
    case Player::ChargeState::NONE: charge = "Nenhuma"; break;
    case Player::ChargeState::SHORT_PRESS: charge = "Toque curto"; break;
    case Player::ChargeState::CHARGING: charge = "Carregando"; break;
    case Player::ChargeState::FULLY_CHARGED: charge = "Totalmente carregada"; break;
  }
  const Vector2 pos = p.player_body ? p.player_body->get_global_position() : p.get_global_position();
  SceneTree* tree = p.get_tree();
  std::string t;
  t += "[PLAYER DEBUG — F2 para fechar]\n" + sep + "\n";
  t += clock_line(tree) + "\n" + sep + "\n";
  t += fmt::format("📍 Posição:     ({:.1f}, {:.1f})\n", pos.x, pos.y);
  t += fmt::format("❤  Vida:        {:.1f} / 100\n", p.health);
  t += fmt::format("🩸 Sangue:      {:.1f} / 100\n", p.get_blood());
  t += fmt::format("🩹 Sangramento: {:.1f}\n", p.bleed);
  t += fmt::format("💊 Medicado:    {:.1f}   ({})\n", p.medicated, yes(p.medicated > 1));
  t += fmt::format("💉 Imun. Med.:  {:.1f}   ({})\n", p.immunity_medicated, yes(p.immunity_medicated > 0));
  t += sep + "\n";
  t += fmt::format("🍖 Fome:        {:.1f} / 200\n", p.hunger);
  t += fmt::format("💧 Sede:        {:.1f} / 200\n", p.thirst);
  t += fmt::format("⚡ Stamina:     {:.1f} / 120\n", p.stamina);
  t += fmt::format("😴 Cansaço:     {:.1f} / 100\n", p.tired);
  t += sep + "\n";
  t += fmt::format("🛡  Imunidade:  {:.1f} / 100\n", p.immunity);
  t += fmt::format("😨 Pânico:      {:.1f} / 120\n", p.panic);
  t += fmt::format("🤒 Doença:      {:.1f} / 100  {}\n", p.sick, sick_trend(p));
  t += fmt::format("🤧 Pré-doença:  {:.1f} / 100\n", p.pre_sick);
  // The escape is the Unicode variation selector asking for the emoji form of the preceding
  // character; written out, it stays visible in an editor.
  t += fmt::format("🌬\uFE0F Vírus ar:    {:.1f} / 100  (entregue: {})\n", p.air_virus, yes(p._air_virus_delivery_pending));
  t += fmt::format("🌧  Molhado:     {:.1f}   ({})\n", p.wet, yes(p.wet > 0));
  t += fmt::format("🍺 Bêbado:      {:.1f} / 100  (pré: {:.1f})  ({})\n", p.drunk_value, p.pre_drunk, yes(p.drunk_value > 0));
  t += sep + "\n";
  t += fmt::format("⚔  Dano:        {:.1f}\n", p.damage);
  t += fmt::format("🗡  Dano arma:   {:.1f}\n", p.weapon_damage);
  t += fmt::format("⚖  Peso:        {:.1f}\n", p.weight);
  t += fmt::format("💉 Dor:         {:.1f}\n", p.pain);
  t += sep + "\n";
  t += fmt::format("🔫 Arma:        {}\n", weapon);
  t += fmt::format("🎯 Carga:       {}\n", charge);
  t += fmt::format("🚶 Movendo:     {}\n", yes(p.is_moving));
  t += fmt::format("🏃 Correndo:    {}\n", yes(p.is_sprinting));
  t += fmt::format("💀 Vivo:        {}\n", yes(p.player_alive));
  t += spawn_manager_section(tree);
  return t;
}

}  // namespace game

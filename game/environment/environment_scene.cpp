/*
 * Builds node trees for the environment in code, in two ways. populate() hangs the match's time,
 * weather, fog, rain, clock and music nodes under a given world node, while register_scenes()
 * gives the content library factories that build a stand-alone scene on request. Both take streams
 * and levels through SoundIndex and add_player(), so a player's node name is also its key in the
 * sound index. populate() instantiates the match rain from the library, so register_scenes() has
 * to run on that library first.
 */
#include "game/environment/environment_scene.h"

#include <fstream>
#include <sstream>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/draw_list.h"
#include "engine/canvas/shader_material.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/io/json.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/hang.h"
#include "game/environment/day_night_modulate.h"
#include "game/environment/day_night_scene.h"
#include "game/environment/environment_audio.h"
#include "game/environment/music_manager.h"
#include "game/environment/parallax_fog.h"
#include "game/environment/rain_controller.h"
#include "game/environment/rain_manager.h"
#include "game/environment/rain_particles.h"
#include "game/environment/clock_display.h"
#include "game/environment/time_manager.h"
#include "game/environment/weather_system.h"

namespace game {
using namespace engine;

namespace {
// audio/sounds.json: which files loop and the level of each named player.
struct SoundIndex {
  // Stays a non-object when the index file is missing or does not parse; volume() then gives the
  // caller's default and stream() leaves the loop setting alone.
  Json doc;
  explicit SoundIndex(ContentLibrary& lib) {
    std::ifstream in(lib.resolve(EnvironmentScene::SOUND_INDEX), std::ios::binary);
    std::stringstream ss;
    if (in) ss << in.rdbuf();
    if (auto j = parse_json(ss.str()); j && j->is_object()) doc = *j;
  }
  float volume(const std::string& name, float def) const {
    const Json* v = doc.is_object() ? json_field(doc, "volume_db") : nullptr;
    return v && v->is_object() ? float(json_number(*v, name, def)) : def;
  }
  std::shared_ptr<AudioStream> stream(ContentLibrary& lib, const std::string& path) const {
    // A missing file gives a null stream. add_player() still creates the node, so lookups by name
    // find it.
    if (!lib.exists(path)) return nullptr;
    auto s = lib.load_audio(path);
    const Json* sounds = doc.is_object() ? json_field(doc, "sounds") : nullptr;
    const Json* entry = sounds && sounds->is_object() ? json_field(*sounds, path) : nullptr;
    // An entry without a "loop" field turns looping off; a sound with no entry keeps what the
    // loader gave it.
    if (s && entry && entry->is_object()) s->set_loop(json_bool(*entry, "loop", false));
    return s;
  }
};

template <class P>
P* add_player(Node* parent, const std::string& name, const SoundIndex& ix, ContentLibrary& lib,
              const std::string& path, float def_db) {
  auto* p = parent->create_child<P>(name);
  p->set_stream(ix.stream(lib, path));
  // Levels are looked up by node name, not by file, so two players of one file could have
  // different levels.
  p->set_volume_db(ix.volume(name, def_db));
  return p;
}
}  // namespace

void EnvironmentScene::populate(Node* world, ContentLibrary& lib) {
  SoundIndex ix(lib);
  const std::string amb = "audio/ambience/";
  auto* time = world->create_child<TimeManager>();
  // The weather system is a child of the time manager, and the ambient players are children of the
  // weather system.
  auto* weather = time->create_child<WeatherSystem>();
  // One name serves as node name, level key and file name: "Cricket" loads
  // audio/ambience/Cricket.wav and plays at -12 dB if the index gives no level.
  for (const char* name : {"Cricket", "Wind", "Bird", "Rain", "Thunder"})
    add_player<AudioStreamPlayer>(weather, name, ix, lib, amb + name + ".wav", -12);
  for (const char* name : {"DogAway", "Owl", "Sea"})
    add_player<AudioStreamPlayer2D>(weather, name, ix, lib, amb + name + ".wav", -16);
  // The two flags are one-shot and autostart, so this timer starts by itself and repeats every 40
  // seconds.
  weather->create_child<Timer>(VARIED_SONG_SECONDS, false, true)->set_name("varied_song_timer");
  // ThunderClap and WeatherWind are players of their own beside the "Thunder" and "Wind" beds,
  // handed to the weather system by reference.
  weather->thunder_audio = Ref<Node>(add_player<AudioStreamPlayer>(weather, "ThunderClap", ix, lib,
                                                                   amb + "ThunderClap.wav", -4));
  weather->wind_audio = Ref<Node>(add_player<AudioStreamPlayer>(weather, "WeatherWind", ix, lib,
                                                                amb + "WeatherWind.wav", -14));

  auto* fog_layer = world->create_child<CanvasLayer>("FogLayer");
  fog_layer->set_layer(0);
  auto* fog = fog_layer->create_child<ColorRect>("fog", Color(0.82f, 0.84f, 0.88f, 1));
  fog->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  // The fog covers the whole screen, so it must let the mouse through or it would catch clicks
  // meant for what lies behind it.
  fog->set_mouse_filter(Control::MouseFilter::IGNORE);
  fog->set_visible(false);
  // The rectangle lives under the world's fog layer, not under the weather system, which reaches
  // it through this reference.
  weather->fog_overlay = Ref<CanvasItem>(fog);

  auto* rain_layer = world->create_child<CanvasLayer>("RainLayer");
  rain_layer->set_layer(0);
  rain_layer->add_child(lib.instantiate(RainParticles::SCENE));

  // The day and time, shown while a survivor stands at a house clock.
  auto* clock_layer = world->create_child<CanvasLayer>("ClockLayer");
  // Above the fog and the rain, which both sit on layer 0, so the time stays readable.
  clock_layer->set_layer(2);
  auto* clock = clock_layer->add_child(ClockDisplay::build());
  time->time_tick.connect(clock, &ClockDisplay::set_daytime);

  auto* music = world->create_child<MusicManager>();
  add_player<AudioStreamPlayer>(music, MusicManager::TRACK, ix, lib, "audio/music/music_track.wav", -26);
}

namespace {
// The stand-alone day-night scene's ground: a lawn with a path, for the
// tint to colour.
class Lawn : public Node2D {
 public:
  // The low z-index keeps the ground beneath the trees and lamps, whatever their order among the
  // children.
  Lawn() : Node2D("lawn") { set_z_index(-10); }
  void _draw(DrawList& list) const override {
    // Both rectangles are centred on the origin: the lawn runs from -900 to 900 in y and the path
    // from -40 to 40. The path is added second so that it lies on top.
    list.add_rect(Rect2(-1400, -900, 2800, 1800), Color(0.36f, 0.55f, 0.30f, 1));
    list.add_rect(Rect2(-1400, -40, 2800, 80), Color(0.55f, 0.50f, 0.42f, 1));
  }
};

std::unique_ptr<Node> build_day_night(ContentLibrary& lib) {
  auto root = std::make_unique<DayNightScene>();
  root->add_child(std::make_unique<Lawn>());
  root->create_child<DayNightModulate>();
  const char* trees[] = {"map/vegetation/trees/trees_scene/tree.png", "map/vegetation/trees/trees_scene/tree_2.png"};
  for (int i = 0; i < 6; ++i) {
    auto* tree = root->create_child<Sprite2D>("tree_" + std::to_string(i));
    if (lib.exists(trees[i % 2])) tree->set_texture(lib.load_texture(trees[i % 2]));
    // The parity of i picks both texture and side. Tree 0 stands at (-300, 110) below the path,
    // tree 1 at (-180, -120) above it, and tree 5 ends the row at x = 300.
    tree->set_position(Vector2(-300 + i * 120.0f, i % 2 ? -120.0f : 110.0f));
  }
  // Street lamps: a glow that the tint switches on at dusk.
  for (int i = 0; i < 3; ++i) {
    auto* glow = root->create_child<Sprite2D>("lamp_" + std::to_string(i));
    if (lib.exists("ui/lights/radial.png")) glow->set_texture(lib.load_texture("ui/lights/radial.png"));
    glow->set_scale(Vector2(0.4f, 0.4f));
    glow->set_modulate(Color(1, 0.85f, 0.5f, 0.8f));
    // Lamps stand at x = -240, 0 and 240, ten units above the path's upper edge at y = -40.
    glow->set_position(Vector2(-240 + i * 240.0f, -50));
    glow->set_visible(false);
    // The group is how the lamps can be found; no pointer to them is kept here.
    glow->add_to_group("light");
  }
  auto* layer = root->create_child<CanvasLayer>("CanvasLayer");
  layer->set_layer(2);
  // The overlay starts hidden while the display inside it stays visible, so showing the layer is
  // enough to show the clock.
  layer->set_visible(false);
  auto display = ClockDisplay::build();
  // The scene shows and hides the overlay from its own list of clock areas, so the display must
  // not follow areas by itself.
  display->follow_clock_areas = false;
  layer->add_child(std::move(display));
  root->create_child<CirclingCamera>()->set_zoom(Vector2(2, 2));
  return root;
}

// Screen-wide streaks: the look both kinds of rain share.
void set_rain_look(CPUParticles2D& rain, ContentLibrary& lib) {
  // A streak falls roughly 930 to 1110 units in its life: 900 * 0.9 + 0.5 * 300 * 0.81 is about
  // 931, and with a speed of 1100 about 1111. Changing lifetime, speed or gravity changes how much
  // of the screen one streak crosses.
  rain.set_amount(600);
  rain.set_lifetime(0.9);
  rain.set_emission_box_extents(Vector2(1100, 650));
  // Leans a quarter unit to the left for each unit down; the small spread keeps the streaks nearly
  // parallel.
  rain.set_direction(Vector2(-0.25f, 1));
  rain.set_spread(3);
  rain.set_initial_velocity(900, 1100);
  rain.set_gravity(Vector2(0, 300));
  rain.set_particle_size(Vector2(2, 16));
  if (lib.exists("ui/particles/rain_streak.png")) rain.set_texture(lib.load_texture("ui/particles/rain_streak.png"));
}
}  // namespace

void EnvironmentScene::register_scenes(ContentLibrary& lib) {
  // The factories hold the library by reference and run later, on each request, so it must outlive
  // them.
  lib.register_scene(RainParticles::SCENE, [&lib]() -> std::unique_ptr<Node> {
    auto rain = std::make_unique<RainParticles>();
    set_rain_look(*rain, lib);
    return rain;
  });
  lib.register_scene(RainController::SCENE, [&lib]() -> std::unique_ptr<Node> {
    auto rain = std::make_unique<RainController>();
    set_rain_look(*rain, lib);
    // Centred on a 1920 by 1080 screen when placed in a canvas layer.
    rain->set_position(Vector2(960, 540));
    return rain;
  });
  lib.register_scene(DayNightScene::SCENE, [&lib]() -> std::unique_ptr<Node> { return build_day_night(lib); });
  lib.register_scene(DayNightUi::SCENE, []() -> std::unique_ptr<Node> {
    auto ui = std::make_unique<DayNightUi>();
    // A display is built only to take its labels: each child is detached and handed over with its
    // ownership, and the emptied display is freed when the factory returns.
    auto built = ClockDisplay::build();
    // The labels and layout of the match's display.
    hang(ui.get(), 0.5f, 0.0f, Vector2(-160, 24), Vector2(320, 84));
    for (Node* label : built->get_children()) ui->add_child_node(built->remove_child(label));
    return ui;
  });
  // The older ambient node on its own, with the match's ambient sounds and a
  // timer for its varied sounds.
  lib.register_scene(EnvironmentAudio::SCENE, [&lib]() -> std::unique_ptr<Node> {
    // The index is read anew each time the scene is built, and is needed only until the streams
    // and levels are set.
    SoundIndex ix(lib);
    const std::string amb = "audio/ambience/";
    auto node = std::make_unique<EnvironmentAudio>();
    // These names have to match EnvironmentAudio::SOUND_NAMES, because its _ready() finds the
    // players by child name. "Sea" is absent there and so here.
    for (const char* name : {"Cricket", "Wind", "Bird", "Rain", "Thunder"})
      add_player<AudioStreamPlayer>(node.get(), name, ix, lib, amb + name + ".wav", -12);
    for (const char* name : {"DogAway", "Owl"})
      add_player<AudioStreamPlayer2D>(node.get(), name, ix, lib, amb + name + ".wav", -16);
    auto* timer = node->create_child<Timer>(VARIED_SONG_SECONDS, false, true);
    timer->set_name("varied_song_timer");
    // A plain pointer for the callback, since the unique_ptr is given away by the return. The
    // timer is a child of this node, so it does not outlive it.
    EnvironmentAudio* audio = node.get();
    timer->timeout.connect(audio, [audio] { audio->_on_varied_song_timer_timeout(); });
    return node;
  });
  lib.register_scene(RainManager::SCENE, []() -> std::unique_ptr<Node> { return std::make_unique<RainManager>(); });
  lib.register_scene(ParallaxFog::SCENE, []() -> std::unique_ptr<Node> {
    auto fog = std::make_unique<ParallaxFog>();
    fog->set_layer(0);
    auto* rect = fog->create_child<ColorRect>("fog", Color(0.82f, 0.84f, 0.88f, 1));
    // Sized to the layer's mirror distance, so that repeated copies meet without a gap.
    rect->set_size(fog->mirror_size);
    // The renderer knows its shaders by their last path part.
    auto material = std::make_shared<ShaderMaterial>("fog");
    material->set_shader_parameter("density", 0.0);
    rect->set_material(material);
    return fog;
  });
}

}  // namespace game

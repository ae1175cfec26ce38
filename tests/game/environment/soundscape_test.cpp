/*
 * Runs the weather's sounds in simulated time and checks their loudness and play state, along with
 * what else answers to rain or to a house: the chunk's wet look, the rain particles and the music.
 * Each test calls begin(), which adds the houses, bodies and chunk to the built world and then
 * starts it. From there a test changes the weather or the clock, or emits a house's body signals
 * by hand, and advances the tree slightly past a fade, such as 3.1 s for a 3 s change. Whatever is
 * asserted with no advance in between has to happen inside the call itself.
 */
#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/character_body_2d.h"
#include "game/environment/audio_node.h"
#include "game/environment/music_manager.h"
#include "game/environment/rain_particles.h"
#include "tests/game/environment/environment_fixture.h"

using namespace env_test;

namespace {
// A chunk stand-in that records its rain look.
class RainLook : public Node {
  HT_OBJECT(RainLook, Node)
 public:
  // The fixture never hands this node to the weather; the group and the two method names bound
  // below are what make it reachable.
  RainLook() : Node("chunk") { add_to_group("chunk"); }
  static void _bind_members(ClassInfo& info) {
    info.bind_method("apply_rain_shader", &RainLook::apply_rain_shader);
    info.bind_method("remove_rain_shader", &RainLook::remove_rain_shader);
  }
  void apply_rain_shader() { wet = true; }
  void remove_rain_shader() { wet = false; }
  bool wet = false;
};

// The soundscape over null audio, with two "house" areas and two bodies.
struct Soundscape : EnvironmentFixture {
  Area2D* house_a = nullptr;
  Area2D* house_b = nullptr;
  CharacterBody2D* me = nullptr;
  CharacterBody2D* other = nullptr;
  RainLook* chunk = nullptr;

  void begin(double hour) {
    auto w = build(hour);
    house_a = w->create_child<Area2D>("house_a");
    house_b = w->create_child<Area2D>("house_b");
    house_a->add_to_group("house");
    house_b->add_to_group("house");
    me = w->create_child<CharacterBody2D>("me");
    me->add_to_group("player");
    other = w->create_child<CharacterBody2D>("other");
    other->add_to_group("player");
    // Both bodies are in "player", so the group cannot tell them apart; the foreign authority is
    // what makes this one a remote survivor.
    other->set_multiplayer_authority(7);
    chunk = w->create_child<RainLook>();
    start(std::move(w));
    // Tests emit house signals right after begin(), and an emission before the connection exists
    // would be lost.
    tree.advance(1.2);  // the second house connection is done
  }
  float db(WeatherSystem::Sound s) { return AudioNode::volume_db(weather->sound(s)); }
  bool playing(WeatherSystem::Sound s) { return AudioNode::playing(weather->sound(s)); }
  float normal(WeatherSystem::Sound s) { return weather->normal_db(s); }
};
}  // namespace

TEST_F(Soundscape, DayWindThenRainSilencesItAndRaisesTheRainBed) {
  begin(10.0);
  tree.advance(6.1);
  EXPECT_TRUE(weather->_ambient_wind_audible);
  EXPECT_NEAR(db(WeatherSystem::WIND), normal(WeatherSystem::WIND), 0.1);
  EXPECT_FALSE(weather->_ambient_cricket_audible);
  Timer* varied = weather->get_node<Timer>("varied_song_timer");
  ASSERT_TRUE(varied && !varied->is_stopped());
  weather->set_weather(WeatherType::RAIN);
  // No frame has run since set_weather(), so the wet look and the stopped timer must not wait for
  // the sound fades.
  EXPECT_TRUE(chunk->wet);
  EXPECT_TRUE(varied->is_stopped());
  tree.advance(3.1);
  EXPECT_NEAR(db(WeatherSystem::RAIN), normal(WeatherSystem::RAIN), 0.1);  // 3 s level change
  tree.advance(3.1);
  EXPECT_FALSE(playing(WeatherSystem::WIND));  // faded out over 6 s
  // Dry again: the ground dries at once; when the rain has died away wind
  // and the varied sounds come back without waiting for a dusk or a house.
  weather->set_weather(WeatherType::SUNNY);
  EXPECT_FALSE(chunk->wet);
  tree.advance(8.0);
  EXPECT_TRUE(weather->_ambient_wind_audible);
  EXPECT_FALSE(varied->is_stopped());
  EXPECT_FALSE(playing(WeatherSystem::RAIN));
}

TEST_F(Soundscape, ThunderReachesItsLevelInThreeSeconds) {
  begin(10.0);
  weather->set_weather(WeatherType::THUNDERSTORM);
  tree.advance(3.1);
  EXPECT_TRUE(playing(WeatherSystem::THUNDER));
  EXPECT_NEAR(db(WeatherSystem::THUNDER), normal(WeatherSystem::THUNDER), 0.1);
}

TEST_F(Soundscape, TheDawnBirdSingsOnceAndNotInTheRain) {
  begin(4.0);
  LogCapture log(false);
  clock->sync_time(5 * 60 + 58);
  // Starting at 05:58 makes the running clock cross 6:00 instead of being set onto it.
  tree.advance(3.0);  // through 6:00 to 6:10
  EXPECT_EQ(log.count("Tocando pássaro"), 1u);
  EXPECT_TRUE(weather->_ambient_bird_played_today);
  // Next night, rain through dawn: no bird.
  clock->sync_time(1440 + 20 * 60);
  show_weather(WeatherType::RAIN);
  log.clear();
  clock->sync_time(2 * 1440 + 5 * 60 + 58);
  tree.advance(3.0);
  EXPECT_EQ(log.count("Tocando pássaro"), 0u);
  // The flag was true after the first dawn, so reading false here also shows that it was cleared
  // in between.
  EXPECT_FALSE(weather->_ambient_bird_played_today);
}

TEST_F(Soundscape, IndoorsIsQuieterAndCountsEveryHouseOfTheLocalBodyOnly) {
  begin(10.0);
  tree.advance(6.1);
  float out = db(WeatherSystem::WIND);
  // The two houses overlap for a moment. A plain inside/outside flag would turn false at the exit
  // from A, so the houses have to be tracked separately.
  house_a->body_entered.emit(me);
  house_b->body_entered.emit(me);
  house_a->body_exited.emit(me);  // still inside house B
  EXPECT_TRUE(weather->_ambient_player_inside_house);
  tree.advance(3.1);
  EXPECT_NEAR(db(WeatherSystem::WIND), out - 15.0f, 0.1);
  // The local body is still in B, so counting this exit would wrongly put it outdoors.
  house_b->body_exited.emit(other);  // another survivor: nothing here
  EXPECT_TRUE(weather->_ambient_player_inside_house);
  house_b->body_exited.emit(me);
  EXPECT_FALSE(weather->_ambient_player_inside_house);
  tree.advance(3.1);
  EXPECT_NEAR(db(WeatherSystem::WIND), out, 0.1);
}

TEST_F(Soundscape, RainParticlesFadeIndoorsAndBackWhenLeavingTheLastHouse) {
  begin(10.0);
  auto* rain = world->get_node<RainParticles>("RainLayer/rain");
  house_a->body_entered.emit(me);
  show_weather(WeatherType::RAIN);
  tree.advance(1.0);
  EXPECT_FALSE(rain->is_emitting());  // only stored while indoors
  house_b->body_entered.emit(me);
  house_a->body_exited.emit(me);
  tree.advance(1.0);
  EXPECT_FALSE(rain->is_emitting());
  house_b->body_exited.emit(me);
  tree.advance(1.0);
  EXPECT_TRUE(rain->is_emitting());
  // 0.6 is the level of RAIN, set while indoors; leaving the last house brings it back with no new
  // weather change.
  EXPECT_NEAR(rain->get_amount_ratio(), 0.6f, 1e-3);
}

TEST_F(Soundscape, MusicEndsOnTheLocalSurvivorsFirstExitOnly) {
  begin(10.0);
  auto* music = world->get_node<MusicManager>("MusicManager");
  music->tocar_musica().is_valid();
  tree.advance(0.2);
  ASSERT_TRUE(music->music_playing);
  house_a->body_exited.emit(other);  // a remote survivor leaves: the music plays on
  EXPECT_TRUE(music->music_playing);
  EXPECT_FALSE(music->is_fading());
  house_a->body_exited.emit(me);
  EXPECT_TRUE(music->first_time_exiting_house);
  EXPECT_TRUE(music->is_fading());
  // The fade out takes up to 50 s, and the track stops at its end.
  tree.advance(50.1);
  EXPECT_FALSE(music->music_playing);
  EXPECT_FALSE(music->track()->is_playing());
  EXPECT_FLOAT_EQ(music->track()->get_volume_db(), -26.0f);
  LogCapture log;
  // The first exit is remembered, so a later start is refused with a log line and the track stays
  // silent.
  music->tocar_musica().is_valid();
  EXPECT_TRUE(log.contains("Música não iniciada"));
  EXPECT_FALSE(music->track()->is_playing());
}

TEST_F(Soundscape, ADedicatedServerPlaysNothing) {
  // Set before begin(), so that the world is already built and started as a dedicated server.
  set_dedicated(true);
  begin(10.0);
  weather->set_weather(WeatherType::THUNDERSTORM);
  tree.advance(7.0);
  for (int s = 0; s < WeatherSystem::SOUND_COUNT; ++s) EXPECT_FALSE(playing(WeatherSystem::Sound(s))) << s;
}

// The stand-alone ambient node against a stand-in clock and weather: the
// thunder of the darkest storm only, one bird a dawn, and indoor levels
// while any house holds the survivor.
#include "engine/core/log.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "game/environment/audio_node.h"
#include "game/environment/environment_audio.h"
#include "tests/game/environment/environment_fixture.h"

using namespace env_test;

namespace {
// Lives in this file's unnamed namespace, so the ambient node can reach it only through the group
// "day_night" and the names bound here; renaming a bound string cuts that link without a compile
// error.
class FakeClock : public Node {
  HT_OBJECT(FakeClock, Node)
 public:
  FakeClock() : Node("clock") { add_to_group("day_night"); }
  static void _bind_members(ClassInfo& info) {
    info.bind_method("is_night_time", &FakeClock::is_night_time);
    info.bind_signal("night_started", &FakeClock::night_started);
    info.bind_signal("day_started", &FakeClock::day_started);
  }
  bool is_night_time() const { return night; }
  // No test sets it, so is_night_time() answers false even after night_started has been emitted;
  // the tests drive dawn and dusk by the signals alone.
  bool night = false;
  Signal<> night_started, day_started;
};

// Found like the clock, by group and bound names. The underscored field names are part of that
// contract and must stay spelled as they are.
class FakeWeather : public Node {
  HT_OBJECT(FakeWeather, Node)
 public:
  FakeWeather() : Node("weather") { add_to_group("weather_system"); }
  static void _bind_members(ClassInfo& info) {
    info.bind_signal("rain_intensity_changed", &FakeWeather::rain_intensity_changed);
    info.bind_signal("weather_changed", &FakeWeather::weather_changed);
    info.bind_field("_current_rain", &FakeWeather::_current_rain);
    info.bind_field("_target_rain", &FakeWeather::_target_rain);
    info.bind_field("current_weather", &FakeWeather::current_weather);
  }
  double _current_rain = 0, _target_rain = 0;
  int64_t current_weather = 0;
  Signal<double> rain_intensity_changed;
  Signal<int64_t, std::string> weather_changed;
  // The field is written before the signal goes out, so a listener that reads current_weather in
  // its handler sees the same value as the argument it was given.
  void change(WeatherType t) {
    current_weather = int64_t(t);
    weather_changed.emit(current_weather, "");
  }
};

struct AmbientNode : EnvironmentFixture {
  FakeClock* clock_fake = nullptr;
  FakeWeather* weather_fake = nullptr;
  EnvironmentAudio* audio = nullptr;
  Area2D* house_a = nullptr;
  Area2D* house_b = nullptr;
  CharacterBody2D* me = nullptr;

  void begin() {
    Node* root = tree.get_root();
    clock_fake = root->create_child<FakeClock>();
    weather_fake = root->create_child<FakeWeather>();
    // Loops over the addresses of the two members, so that the assignment inside fills house_a and
    // house_b themselves and not copies.
    for (Area2D** house : {&house_a, &house_b}) {
      *house = root->create_child<Area2D>(house == &house_a ? "house_a" : "house_b");
      (*house)->add_to_group("house");
      (*house)->add_shape(std::make_shared<CircleShape2D>(50.0f));
    }
    // With a radius of 50 the houses cover x from -50 to 50 and from 10 to 110, so they overlap
    // between 10 and 50.
    house_a->set_position(Vector2(0, 0));
    house_b->set_position(Vector2(60, 0));
    me = root->create_child<CharacterBody2D>("me");
    me->add_to_group("player");
    me->add_shape(std::make_shared<CircleShape2D>(4.0f));
    // Far to the left of both houses: each test starts outdoors.
    me->set_position(Vector2(-500, 0));
    audio = dynamic_cast<EnvironmentAudio*>(root->add_child_node(content().instantiate(EnvironmentAudio::SCENE)));
    ASSERT_NE(audio, nullptr);
    tree.advance(1.2);  // both house connections done
  }
  float db(EnvironmentAudio::Sound s) { return AudioNode::volume_db(audio->sound(s)); }
  bool playing(EnvironmentAudio::Sound s) { return AudioNode::playing(audio->sound(s)); }
  float normal(EnvironmentAudio::Sound s) { return audio->normal_db(s); }
};
}  // namespace

TEST_F(AmbientNode, ThunderOnlyInTheDarkStormNight) {
  begin();
  ASSERT_TRUE(audio->has_weather_system());
  // Storm and rain types that must stay without thunder. They follow one another directly, with no
  // reset in between.
  for (WeatherType t : {WeatherType::THUNDERSTORM, WeatherType::RAIN, WeatherType::BLIZZARD}) {
    weather_fake->change(t);
    tree.advance(0.5);
    EXPECT_FALSE(playing(EnvironmentAudio::THUNDER)) << int(t);
  }
  weather_fake->change(WeatherType::DARK_STORM_NIGHT);
  // Just past a fade of 6 s, so the level has to have arrived at its normal value and not merely
  // be on its way.
  tree.advance(6.1);
  EXPECT_TRUE(playing(EnvironmentAudio::THUNDER));
  EXPECT_NEAR(db(EnvironmentAudio::THUNDER), normal(EnvironmentAudio::THUNDER), 0.1);
  // Any other weather fades it out over 6 s; the player is left running, silent.
  weather_fake->change(WeatherType::THUNDERSTORM);
  tree.advance(3.0);
  // Half-way through the fade it must still be clearly above silence; a sudden cut would fail
  // here, while the check at 6.1 s alone would let it pass.
  EXPECT_GT(db(EnvironmentAudio::THUNDER), EnvironmentAudio::MUTED_DB + 1);
  tree.advance(3.1);
  EXPECT_NEAR(db(EnvironmentAudio::THUNDER), EnvironmentAudio::MUTED_DB, 0.1);
}

TEST_F(AmbientNode, OneBirdADawnAndNoneWhenItRains) {
  begin();
  // Made after begin(), so the counts below hold only what the dawns of this test write.
  LogCapture log(false);
  clock_fake->day_started.emit();
  tree.advance(0.1);
  EXPECT_TRUE(playing(EnvironmentAudio::BIRD));
  EXPECT_NEAR(db(EnvironmentAudio::BIRD), normal(EnvironmentAudio::BIRD), 0.01);
  // A second dawn with no night before it: the count of birds stays at one and the refusal is
  // logged once.
  clock_fake->day_started.emit();
  tree.advance(0.1);
  EXPECT_EQ(log.count("Tocando pássaro"), 1u);
  EXPECT_EQ(log.count("já era true"), 1u);
  // The next dawn comes wet: no bird, and that day has had its chance.
  clock_fake->night_started.emit();
  // Stopped by hand, because a bird still singing from the first dawn would make the check after
  // the wet one fail.
  AudioNode::stop(audio->sound(EnvironmentAudio::BIRD));
  // Only the target changes; _current_rain stays 0 and no rain signal is sent, so the coming rain
  // alone has to keep the bird quiet.
  weather_fake->_target_rain = 0.6;
  clock_fake->day_started.emit();
  tree.advance(0.1);
  EXPECT_FALSE(playing(EnvironmentAudio::BIRD));
  // A flag left from the first dawn would pass this too; it is the log line below that shows this
  // dawn was judged anew.
  EXPECT_TRUE(audio->bird_played_today);
  EXPECT_EQ(log.count("pássaro suprimido"), 1u);
}

// Indoors every sound is 15 dB down; leaving one of two overlapping houses
// keeps the survivor indoors.
TEST_F(AmbientNode, IndoorsIsFifteenDecibelsDownWhileAnyHouseHoldsTheSurvivor) {
  begin();
  // Lets the wind settle at its outdoor level first, since the later checks measure from it.
  tree.advance(6.1);
  ASSERT_TRUE(audio->wind_audible);
  const float wind = normal(EnvironmentAudio::WIND);
  EXPECT_NEAR(db(EnvironmentAudio::WIND), wind, 0.1);
  me->set_position(Vector2(0, 0));  // house A
  tree.advance(0.1);
  // The survivor has a radius of 4 and so touches a house within 54 of its centre. At x 0 house B
  // is 60 away, at 30 both are 30 away, and at 90 only B is in reach. The short advance at each
  // stop lets physics report it; one jump from 0 to 90 would never have both houses hold the
  // survivor.
  me->set_position(Vector2(30, 0));  // A and B
  tree.advance(0.1);
  me->set_position(Vector2(90, 0));  // B only
  tree.advance(3.2);
  EXPECT_TRUE(audio->player_inside_house);
  EXPECT_NEAR(db(EnvironmentAudio::WIND), wind - 15, 0.1);
  me->set_position(Vector2(500, 0));
  tree.advance(3.2);
  EXPECT_FALSE(audio->player_inside_house);
  EXPECT_NEAR(db(EnvironmentAudio::WIND), wind, 0.1);
}

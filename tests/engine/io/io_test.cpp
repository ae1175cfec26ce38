/*
 * Exercises reading and writing of data: config text, JSON, and the content library that turns
 * paths into textures, sprite frames, sounds and scenes. Tests that need files build them in their
 * own temporary folder, then point a ConfigFile or ContentLibrary at it. In the content tests the
 * files come first, then set_root, then the loads. Failures are expected as return values, with
 * the reason in an error string or in the log, which LogCapture collects while it is in scope.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/config_file.h"
#include "engine/io/content.h"
#include "engine/io/json.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// The process id keeps test processes that run side by side apart, and the name keeps tests within
// one process apart. Two tests sharing a name would wipe each other's files, because the folder is
// emptied on every call.
fs::path temp_dir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("ht_io_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
// The stream is a temporary, so the file is flushed and closed before this returns and can be read
// back at once. Binary mode matters for the WAV bytes, which must not go through newline
// translation.
void write(const fs::path& f, const std::string& text) {
  fs::create_directories(f.parent_path());
  std::ofstream(f, std::ios::binary) << text;
}
}  // namespace

TEST(ConfigFile, RoundTripKeepsTypesAndOrder) {
  ConfigFile cfg;
  cfg.set_value("video", "fullscreen", true);
  cfg.set_value("video", "resolution", int64_t(1));
  cfg.set_value("audio", "master", -6.5);
  cfg.set_value("player", "name", std::string("Zé \"the\" survivor\n"));
  cfg.set_value("player", "colour", Color(1, 0.5f, 0, 1));
  // This is 2^53 + 1, the first positive integer a double cannot hold. If the value passed through
  // a double anywhere on the way, it would come back as 9007199254740992.
  cfg.set_value("player", "big", int64_t(9007199254740993));
  fs::path dir = temp_dir("cfg");
  ASSERT_EQ(cfg.save((dir / "settings.cfg").string()), ConfigFile::Status::OK);
  // No temporary file may be left beside the saved one.
  EXPECT_FALSE(fs::exists(dir / "settings.cfg.tmp"));
  ConfigFile back;
  ASSERT_EQ(back.load((dir / "settings.cfg").string()), ConfigFile::Status::OK) << back.get_error();
  // The order of first use, not the alphabetical one, which would put audio first.
  EXPECT_EQ(back.get_sections(), (std::vector<std::string>{"video", "audio", "player"}));
  EXPECT_EQ(back.get_value("video", "fullscreen"), Variant(true));
  EXPECT_EQ(back.get_value("video", "resolution"), Variant(int64_t(1)));
  EXPECT_EQ(back.get_value("audio", "master"), Variant(-6.5));
  EXPECT_EQ(back.get_value("player", "name").as_string(), "Zé \"the\" survivor\n");
  EXPECT_TRUE(back.get_value("player", "colour").as_color().is_equal_approx(Color(1, 0.5f, 0, 1)));
  EXPECT_EQ(back.get_value("player", "big").as_int(), 9007199254740993);
  EXPECT_EQ(back.get_value("player", "missing", 3), Variant(3));
}

TEST(ConfigFile, MissingIsNotAParseErrorAndErrorsNameTheLine) {
  fs::path dir = temp_dir("cfg_err");
  ConfigFile cfg;
  EXPECT_EQ(cfg.load((dir / "none.cfg").string()), ConfigFile::Status::MISSING);
  // Lines count from 1. The second row fails on its first line because a key comes before any
  // section, and the third gets through two good lines before the unclosed header.
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"[a]\nkey=\"unterminated\n", "line 2"},
      {"key=1\n", "line 1"},
      {"[a]\nx=1\n[broken\n", "line 3"},
      {"[a]\nx=notavalue\n", "line 2"},
  };
  for (const auto& c : cases) {
    ConfigFile f;
    f.set_value("keep", "me", 1);
    EXPECT_EQ(f.parse(c.text), ConfigFile::Status::PARSE_ERROR) << c.text;
    EXPECT_NE(f.get_error().find(c.line), std::string::npos) << f.get_error();
    // A failed parse leaves what was there.
    EXPECT_TRUE(f.has_section_key("keep", "me"));
  }
}

TEST(Json, KeepsIntsAndRealsApartAndNeverThrows) {
  std::string err;
  EXPECT_FALSE(parse_json("{\"a\": ", &err));
  EXPECT_FALSE(err.empty());
  // Covers the conversions json_int and json_string make or refuse: a string holding a whole
  // number is read as an int, one with trailing characters is not cut down to -3, and a number is
  // not turned into a string, so the default comes back.
  auto j = parse_json(R"({"id": "42", "n": 7, "r": 7.0, "list": [1, "x"], "neg": "-3x"})");
  ASSERT_TRUE(j);
  EXPECT_EQ(json_int(*j, "id"), 42);
  EXPECT_EQ(json_int(*j, "n"), 7);
  EXPECT_EQ(json_int(*j, "neg"), std::nullopt);
  EXPECT_EQ(json_string(*j, "n", "def"), "def");
  Variant v = json_to_variant(*j);
  EXPECT_TRUE(v.dictionary_ptr()->get("n").is(VariantType::INT));
  EXPECT_TRUE(v.dictionary_ptr()->get("r").is(VariantType::FLOAT));
  // Bad UTF-8 is replaced on output, not thrown.
  EXPECT_FALSE(dump_json(Json(std::string("\xff\xfe"))).empty());
  // Writing the variant out and parsing it again must give an equal value, nested list included.
  EXPECT_EQ(parse_json_variant(to_json_string(v)), v);
}

TEST(Content, PathsThatCouldLeaveTheRootAreRefused) {
  // The first two rows show a prefix being dropped. In a/../../b the first .. only cancels a, and
  // the second would climb above the root.
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"res://itens/textures/guns/shotgun.png", "itens/textures/guns/shotgun.png"},
      {"./a/b.png", "a/b.png"},
      {"../etc/passwd", ""},
      {"/etc/passwd", ""},
      {"a/../../b", ""},
      {"a\\b", ""},
      {"a//b", ""},
      {"C:/x", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentLibrary::normalize(c.path), c.want) << c.path;
}

TEST(Content, LoadsTexturesFramesAndScenesByPath) {
  fs::path root = temp_dir("content");
  auto img = Image::create(4, 2);
  img->set_pixel(1, 1, Color(1, 0, 0, 1));
  fs::create_directories(root / "chars");
  ASSERT_TRUE(img->save_png((root / "chars/sheet.png").string()));
  // The texture name is relative to the folder of this file, so sheet.png means chars/sheet.png. A
  // frame is either a bare [x, y, w, h] or an object that adds a duration; both forms are used
  // here.
  write(root / "chars/body.frames.json",
        R"({"texture": "sheet.png", "animations": [
             {"name": "idle_down", "speed": 8, "loop": true, "frames": [[0,0,2,2], {"region": [2,0,2,2], "duration": 2}]},
             {"name": "death_down", "loop": false, "frames": [[0,0,2,2]]}]})");
  write(root / "manifest.json", R"({"files": ["chars/sheet.png", "chars/body.frames.json"]})");
  ContentLibrary lib;
  lib.set_root(root);
  auto tex = lib.load_texture("res://chars/sheet.png");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->get_path(), "chars/sheet.png");
  EXPECT_EQ(tex->get_image()->get_pixel(1, 1), Color(1, 0, 0, 1));
  EXPECT_EQ(lib.load_texture("chars/sheet.png"), tex);  // same path, same item
  auto frames = lib.load_sprite_frames("chars/body.frames.json");
  ASSERT_TRUE(frames);
  EXPECT_EQ(frames->get_frame_count("idle_down"), 2);
  EXPECT_DOUBLE_EQ(frames->get_animation_speed("idle_down"), 8);
  EXPECT_FALSE(frames->get_animation_loop("death_down"));
  EXPECT_EQ(frames->get_frame("idle_down", 1)->region, Rect2(2, 0, 2, 2));
  // The frames share the texture loaded earlier by path instead of holding a second copy.
  EXPECT_EQ(frames->get_frame_texture("idle_down", 0), tex);
  {
    LogCapture logs;
    EXPECT_EQ(lib.load_texture("chars/none.png"), nullptr);
    EXPECT_TRUE(logs.contains("chars/none.png"));
  }
  EXPECT_TRUE(lib.is_known("chars/sheet.png"));
  EXPECT_FALSE(lib.is_known("chars/../chars/sheet.png"));
  // The file exists on disk but is not listed in the manifest, and that is enough for
  // load_known_texture to refuse it.
  write(root / "secret.png", "x");
  EXPECT_EQ(lib.load_known_texture("secret.png"), nullptr);

  lib.register_scene("player/player", [] { return std::make_unique<Node>("Player"); });
  SceneTree tree;
  // Connects the library to the tree, so that change_scene_to_file can find the factory registered
  // under this path.
  lib.install(tree);
  ASSERT_TRUE(tree.change_scene_to_file("player/player"));
  // One iteration of zero length runs before the current scene is read.
  tree.iteration(0);
  EXPECT_EQ(tree.get_current_scene()->get_name(), "Player");
  EXPECT_EQ(tree.get_current_scene()->get_scene_file_path(), "player/player");
  LogCapture logs;
  EXPECT_FALSE(tree.change_scene_to_file("nope"));
}

TEST(Content, TexturesReadOnUseHaveTheirSizeAtOnceAndTheSamePixelsLater) {
  fs::path root = temp_dir("content_on_use");
  auto img = Image::create(5, 3);
  img->set_pixel(4, 2, Color(0, 1, 0, 1));
  ASSERT_TRUE(img->save_png((root / "a.png").string()));
  write(root / "broken.png", "not an image");
  // Two libraries over the same folder, one decoding at load and one on first use, so that every
  // later check can compare the two results.
  ContentLibrary eager, on_use;
  eager.set_root(root);
  on_use.set_root(root);
  on_use.set_decode_images_on_use(true);
  auto now = eager.load_texture("a.png"), later = on_use.load_texture("a.png");
  ASSERT_TRUE(now && later);
  EXPECT_EQ(later->get_size(), Vector2i(5, 3));
  EXPECT_EQ(later->get_revision(), now->get_revision());
  EXPECT_EQ(later->get_image()->data(), now->get_image()->data());
  EXPECT_EQ(later->get_image(), later->get_image());  // read once
  LogCapture logs;
  // Postponed decoding must not postpone this failure: a file that is no image gives null at load,
  // not at the first get_image.
  EXPECT_EQ(on_use.load_texture("broken.png"), nullptr);
  EXPECT_TRUE(logs.contains("broken.png"));
}

TEST(Content, ReadsWavAndRejectsBrokenOnes) {
  // 4 frames of 16-bit mono at 8 kHz.
  std::string wav = "RIFF";
  // Appends the low byte first, as WAV requires, whatever the byte order of the host.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 0xff);
  };
  auto u16 = [&](uint16_t v) {
    wav += char(v & 0xff);
    wav += char(v >> 8);
  };
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk, 8 for the
  // data header, then 8 bytes of samples.
  u32(36 + 8);
  wav += "WAVEfmt ";
  u32(16);
  // The fmt fields in order: PCM, one channel, 8000 frames a second, 16000 bytes a second (8000 *
  // 2), 2 bytes a frame, 16 bits a sample.
  u16(1);
  u16(1);
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  wav += "data";
  u32(8);
  // Negative samples go out as two's complement: -1000 becomes 0xFC18, written as 18 FC.
  for (int16_t s : {0, 1000, -1000, 32767}) u16(uint16_t(s));
  std::string err;
  auto s = AudioStream::load_wav_memory(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &err);
  ASSERT_TRUE(s) << err;
  EXPECT_EQ(s->frame_count(), 4u);
  EXPECT_DOUBLE_EQ(s->get_length(), 4.0 / 8000);
  EXPECT_EQ(s->samples()[3], 32767);
  // Twenty bytes end just after the size of the fmt chunk, so the chunk's promised 16 bytes are
  // missing.
  std::string cut = wav.substr(0, 20);
  EXPECT_FALSE(AudioStream::load_wav_memory(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), &err));

  // A sound asked for as ".ogg" is found as the WAV of the same stem.
  fs::path root = temp_dir("sounds");
  fs::create_directories(root / "audio/walk");
  write(root / "audio/walk/step_1.wav", wav);
  ContentLibrary lib;
  lib.set_root(root);
  EXPECT_TRUE(lib.exists("audio/walk/step_1.ogg"));
  auto step = lib.load_audio("audio/walk/step_1.ogg");
  ASSERT_TRUE(step);
  // The stream keeps the path it was asked for, not that of the WAV it was read from.
  EXPECT_EQ(step->get_path(), "audio/walk/step_1.ogg");
  EXPECT_EQ(step->frame_count(), 4u);
  LogCapture logs;
  EXPECT_EQ(lib.load_audio("audio/walk/step_2.ogg"), nullptr);
  EXPECT_TRUE(logs.contains("audio/walk/step_2.ogg"));
}

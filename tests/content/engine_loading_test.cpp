// The engine's content library reads what the generator wrote.
#include <gtest/gtest.h>

#include "engine/io/content.h"
#include "tests/content/content_helpers.h"

namespace {

TEST(ContentGenerator, EngineLoadsSpritesTexturesAndSounds) {
  engine::ContentLibrary lib;
  lib.set_root(content_test::content_dir());
  auto body = lib.load_sprite_frames("player/sprites/body/default/body.sprites.json");
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->has_animation("idle_down"));
  EXPECT_EQ(body->get_frame_count("attack_down"), 5);
  EXPECT_FALSE(body->get_animation_loop("attack_down"));
  EXPECT_NE(body->get_frame_texture("walk_up", 3), nullptr);
  EXPECT_NE(lib.load_texture("itens/textures/guns/shotgun.png"), nullptr);
  EXPECT_NE(lib.load_audio("audio/ambience/Cricket.wav"), nullptr);
  // Network paths are looked up in the manifest only.
  EXPECT_TRUE(lib.is_known("itens/textures/food/apple.png"));
  EXPECT_FALSE(lib.is_known("itens/textures/food/not_an_item.png"));
}

}  // namespace

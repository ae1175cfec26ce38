#include "engine/backend/floor_pages.h"

#include <gtest/gtest.h>

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Texture.hpp>

#include "tests/engine/backend/xvfb_display.h"

using namespace engine;

namespace {
// 32x16 diamonds of cells (i, j) for i in [i0, i1), j in [j0, j1), on the
// usual isometric grid.
std::shared_ptr<QuadBatch> diamonds(int i0, int i1, int j0, int j1) {
  auto b = std::make_shared<QuadBatch>();
  b->diamonds = true;
  for (int i = i0; i < i1; ++i)
    for (int j = j0; j < j1; ++j) {
      float cx = float(i - j) * 16, cy = float(i + j) * 8;
      b->quads.push_back({Rect2(cx - 16, cy - 8, 32, 16), 0, 0, 32, 16, Color(1, 1, 1, 1)});
    }
  return b;
}

// All of the batch counts as in view.
FloorPages::Source source(std::shared_ptr<QuadBatch> b, const sf::Texture& t, uint64_t revision = 1) {
  Rect2 bounds = b->quads[0].dest;
  float area = 0;
  for (const auto& q : b->quads) {
    bounds = bounds.merge(q.dest);
    area += q.dest.get_area() * 0.5f;
  }
  return {std::move(b), &t, revision, bounds, area};
}

struct PageTest : testing::Test {
  void SetUp() override {
    if (!XvfbDisplay::shared().ok()) GTEST_SKIP() << "Xvfb not available";
    sf::Image img;
    img.create(32, 16, sf::Color(90, 160, 70));
    texture = std::make_unique<sf::Texture>();  // GL needs the display first
    ASSERT_TRUE(texture->loadFromImage(img));
  }
  std::unique_ptr<sf::Texture> texture;
  std::vector<FloorPages::Shown> out;
  int owner = 0;
};
}  // namespace

TEST_F(PageTest, PagesAreDrawnOnceAndAgainOnlyWhereABatchOrItsTextureChanged) {
  FloorPages pages(32, 512, 1);
  // A big diamond of cells from x -256 to 256, y -8 to 248, and one more
  // cell at its middle; the view, eight pages, lies well inside.
  std::vector<FloorPages::Source> floor = {source(diamonds(0, 16, 0, 16), *texture),
                                           source(diamonds(8, 9, 8, 9), *texture)};
  Rect2 view(-64, 96, 128, 64);
  ASSERT_TRUE(pages.show(&owner, floor, view, out));
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(pages.get_pages_drawn(), 8u);
  pages.next_frame();
  ASSERT_TRUE(pages.show(&owner, floor, view, out));
  EXPECT_EQ(out.size(), 8u);
  EXPECT_EQ(pages.get_pages_drawn(), 8u);

  // The single cell's batch made anew: only the four pages it reaches.
  floor[1] = source(diamonds(8, 9, 8, 9), *texture);
  pages.next_frame();
  ASSERT_TRUE(pages.show(&owner, floor, view, out));
  EXPECT_EQ(pages.get_pages_drawn(), 12u);
  // New pixels in the big batch's texture: all of them.
  floor[0].revision = 2;
  pages.next_frame();
  ASSERT_TRUE(pages.show(&owner, floor, view, out));
  EXPECT_EQ(pages.get_pages_drawn(), 20u);
  // Another owner's floor at the same place has pages of its own.
  int other = 0;
  pages.next_frame();
  ASSERT_TRUE(pages.show(&other, floor, view, out));
  EXPECT_EQ(pages.get_pages_drawn(), 28u);
}

TEST_F(PageTest, AFullAtlasRefusesWholeAndPagesNotShownThisFrameMakeWay) {
  FloorPages pages(64, 128, 1);  // room for 4 pages
  // A floor 512 x 256.
  std::vector<FloorPages::Source> floor = {source(diamonds(0, 16, 0, 16), *texture)};
  // Six pages at once do not fit: nothing is shown, nothing kept.
  EXPECT_FALSE(pages.show(&owner, floor, Rect2(0, 64, 192, 128), out));
  EXPECT_TRUE(out.empty());
  // Four do, and the refusal left their room free.
  ASSERT_TRUE(pages.show(&owner, floor, Rect2(0, 64, 128, 128), out));
  EXPECT_EQ(out.size(), 4u);
  // In the same frame those four stay: four others are refused.
  EXPECT_FALSE(pages.show(&owner, floor, Rect2(128, 64, 128, 128), out));
  // Next frame the old pages give way, and come back drawn anew.
  pages.next_frame();
  ASSERT_TRUE(pages.show(&owner, floor, Rect2(128, 64, 128, 128), out));
  EXPECT_EQ(out.size(), 4u);
  uint64_t drawn = pages.get_pages_drawn();
  pages.next_frame();
  ASSERT_TRUE(pages.show(&owner, floor, Rect2(0, 64, 128, 128), out));
  EXPECT_EQ(pages.get_pages_drawn(), drawn + 4);
}

TEST_F(PageTest, APageIsOpaqueOnlyWhereDiamondsCoverAllOfItAndHoldsTheirPixels) {
  FloorPages pages(64, 256, 1);
  const sf::Texture& tex = *texture;
  // Cells 0..15 square: a big diamond from x -256 to 256, y -8 to 248.
  std::vector<FloorPages::Source> floor = {source(diamonds(0, 16, 0, 16), tex)};
  ASSERT_TRUE(pages.show(&owner, floor, Rect2(-64, 64, 128, 64), out));
  ASSERT_EQ(out.size(), 2u);
  for (const auto& s : out) EXPECT_TRUE(s.opaque) << s.dest.position.x;
  // The page at the big diamond's left corner is partly bare.
  pages.next_frame();
  ASSERT_TRUE(pages.show(&owner, floor, Rect2(-256, 64, 64, 64), out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(out[0].opaque);
  sf::Image atlas = out[0].atlas->copyToImage();
  auto at = [&](int x, int y) {
    return atlas.getPixel(unsigned(out[0].source.x) + unsigned(x), unsigned(out[0].source.y) + unsigned(y));
  };
  // Its right side lies on the floor, its top left corner off it.
  EXPECT_EQ(at(60, 60), sf::Color(90, 160, 70));
  EXPECT_EQ(at(2, 2).a, 0);
}

TEST_F(PageTest, AFewTilesAreLeftToBeDrawnAsTheyAre) {
  FloorPages pages(64, 256, 1);
  // Four tiles scattered over some pages, far from half of them covered.
  std::vector<FloorPages::Source> floor;
  for (int k = 0; k < 4; ++k) floor.push_back(source(diamonds(4 * k, 4 * k + 1, 0, 1), *texture));
  EXPECT_FALSE(pages.show(&owner, floor, Rect2(-1000, -1000, 2000, 2000), out));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(pages.get_pages_drawn(), 0u);
}

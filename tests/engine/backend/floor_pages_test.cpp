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
  std::vector<Rect2> missing;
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
  // The first frame asks for its pages and draws their squares itself;
  // they are made after it and shown from the next frame on.
  ASSERT_TRUE(pages.show(&owner, floor, view, view, out, missing));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(missing.size(), 8u);
  EXPECT_EQ(pages.get_pages_drawn(), 0u);
  pages.draw_pages();
  EXPECT_EQ(pages.get_pages_drawn(), 8u);
  auto frame = [&] {
    pages.next_frame();
    EXPECT_TRUE(pages.show(&owner, floor, view, view, out, missing));
    pages.draw_pages();
  };
  frame();
  EXPECT_EQ(out.size(), 8u);
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(pages.get_pages_drawn(), 8u);

  // The single cell's batch made anew: only the four pages it reaches,
  // drawn again in their places.
  floor[1] = source(diamonds(8, 9, 8, 9), *texture);
  frame();
  EXPECT_EQ(out.size(), 4u);
  EXPECT_EQ(missing.size(), 4u);
  EXPECT_EQ(pages.get_pages_drawn(), 12u);
  frame();
  EXPECT_EQ(out.size(), 8u);
  // New pixels in the big batch's texture: all of them.
  floor[0].revision = 2;
  frame();
  EXPECT_EQ(pages.get_pages_drawn(), 20u);
  // Another owner's floor at the same place has pages of its own.
  int other = 0;
  pages.next_frame();
  ASSERT_TRUE(pages.show(&other, floor, view, view, out, missing));
  pages.draw_pages();
  EXPECT_EQ(pages.get_pages_drawn(), 28u);
}

TEST_F(PageTest, AFullAtlasRefusesWholeAndPagesNotShownThisFrameMakeWay) {
  FloorPages pages(64, 128, 1);  // room for 4 pages
  // A floor 512 x 256.
  std::vector<FloorPages::Source> floor = {source(diamonds(0, 16, 0, 16), *texture)};
  Rect2 six(0, 64, 192, 128), left(0, 64, 128, 128), right(128, 64, 128, 128);
  auto show = [&](const Rect2& view) {
    bool ok = pages.show(&owner, floor, view, view, out, missing);
    pages.draw_pages();
    return ok;
  };
  // Six pages at once do not fit: nothing is shown, nothing asked for.
  EXPECT_FALSE(show(six));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(pages.get_pages_drawn(), 0u);
  // Four do, and the refusal left their room free.
  ASSERT_TRUE(show(left));
  EXPECT_EQ(missing.size(), 4u);
  pages.next_frame();
  ASSERT_TRUE(show(left));
  EXPECT_EQ(out.size(), 4u);
  // In the same frame those four stay: four others are refused.
  EXPECT_FALSE(show(right));
  EXPECT_EQ(pages.get_pages_drawn(), 4u);
  // Next frame the old pages give way, and come back drawn anew.
  pages.next_frame();
  ASSERT_TRUE(show(right));
  EXPECT_EQ(pages.get_pages_drawn(), 8u);
  pages.next_frame();
  ASSERT_TRUE(show(right));
  EXPECT_EQ(out.size(), 4u);
  pages.next_frame();
  ASSERT_TRUE(show(left));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(pages.get_pages_drawn(), 12u);
}

TEST_F(PageTest, AFrameDrawsAFewPagesAndRoomLeftGoesToThoseAboutToComeIntoView) {
  FloorPages pages(64, 512, 1, 4);  // at most four pages a frame
  std::vector<FloorPages::Source> floor = {source(diamonds(0, 16, 0, 16), *texture)};
  // Two pages in view, ten more within a page of it.
  Rect2 view(-60, 70, 120, 50);
  auto frame = [&](const Rect2& v) {
    pages.next_frame();
    EXPECT_TRUE(pages.show(&owner, floor, v, v.grow(64), out, missing));
    pages.draw_pages();
  };
  frame(view);
  EXPECT_EQ(missing.size(), 2u);
  EXPECT_EQ(pages.get_pages_drawn(), 4u);  // those two first, then two ahead
  frame(view);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(pages.get_pages_drawn(), 8u);
  frame(view);
  EXPECT_EQ(pages.get_pages_drawn(), 12u);
  frame(view);
  EXPECT_EQ(pages.get_pages_drawn(), 12u);  // all made
  // A page to the right: both of its pages were made ahead.
  frame(Rect2(4, 70, 120, 50));
  EXPECT_EQ(out.size(), 2u);
  EXPECT_TRUE(missing.empty());
}

TEST_F(PageTest, APageIsOpaqueOnlyWhereDiamondsCoverAllOfItAndHoldsTheirPixels) {
  FloorPages pages(64, 256, 1);
  const sf::Texture& tex = *texture;
  // Cells 0..15 square: a big diamond from x -256 to 256, y -8 to 248.
  std::vector<FloorPages::Source> floor = {source(diamonds(0, 16, 0, 16), tex)};
  auto shown = [&](const Rect2& view) {
    for (int f = 0; f < 2; ++f) {  // asked for, then shown
      pages.next_frame();
      EXPECT_TRUE(pages.show(&owner, floor, view, view, out, missing));
      pages.draw_pages();
    }
  };
  shown(Rect2(-64, 64, 128, 64));
  ASSERT_EQ(out.size(), 2u);
  for (const auto& s : out) EXPECT_TRUE(s.opaque) << s.dest.position.x;
  // The page at the big diamond's left corner is partly bare.
  shown(Rect2(-256, 64, 64, 64));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(out[0].opaque);
  // Only the part of it the floor reaches is shown.
  auto inside = [&](sf::Vector2f p) {
    const std::vector<sf::Vector2f>& o = *out[0].outline;
    int left = 0, right = 0;  // of the edges, either way round
    for (size_t i = 0; i < o.size(); ++i) {
      sf::Vector2f a = o[i], b = o[(i + 1) % o.size()];
      float side = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
      left += side > 0;
      right += side < 0;
    }
    return left == 0 || right == 0;
  };
  EXPECT_TRUE(inside({60.5f, 60.5f}));
  EXPECT_TRUE(inside({4.5f, 56.5f}));  // by the diamond's corner
  EXPECT_FALSE(inside({2.5f, 2.5f}));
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
  Rect2 view(-1000, -1000, 2000, 2000);
  EXPECT_FALSE(pages.show(&owner, floor, view, view, out, missing));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(missing.empty());
  pages.draw_pages();
  EXPECT_EQ(pages.get_pages_drawn(), 0u);
}

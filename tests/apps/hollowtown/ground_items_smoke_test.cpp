#include <gtest/gtest.h>

#include "tests/apps/hollowtown/official_match.h"

using namespace hollowtown_test;

// A dedicated server and two players in separate processes: Ana drops her
// three apples, the server makes them one item on the ground everywhere, Bo
// walks onto it and takes it; it is gone from every ground and in Bo's hand.
TEST(GroundItemsSmoke, ADroppedStackIsPickedUpByTheOtherPlayer) {
  OfficialMatch m("ground_smoke");
  ASSERT_TRUE(m.ok());
  const std::string apple = "itens/textures/food/apple.png";
  auto ana = m.client("Ana", {"--give", apple + ":3", "--drop", apple, "--await-players", "2"});
  auto bo = m.client("Bo", {"--pick-up", "--await-players", "2"});

  ClientReport a, b;
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    return a.ground_seen && b.ground_seen && a.ground.empty() && b.ground.empty() &&
           b.inventory.find("slot_hand_1=" + apple + "x3") != std::string::npos;
  };
  ASSERT_TRUE(m.wait_for(reached, std::chrono::seconds(45), {ana.get(), bo.get()}))
      << "Ana: " << a.inventory << " | ground " << a.ground << "\nBo: " << b.inventory << " | ground "
      << b.ground << "\nserver:\n"
      << m.server->tail() << "\nAna:\n"
      << ana->tail() << "\nBo:\n"
      << bo->tail();
  EXPECT_EQ(a.inventory.find(apple), std::string::npos) << a.inventory;
  // One item, once, on both grounds.
  for (ChildProcess* p : {ana.get(), bo.get()}) {
    int made = 0;
    for (const std::string& line : p->lines())
      if (line.rfind("[TEST CLIENT] ground Item_0=" + apple + "x3", 0) == 0) ++made;
    EXPECT_EQ(made, 1);
  }
  EXPECT_EQ(m.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}

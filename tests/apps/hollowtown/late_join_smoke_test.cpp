#include <gtest/gtest.h>

#include <thread>

#include "tests/apps/hollowtown/official_match.h"

using namespace hollowtown_test;

// A dedicated server and two players in separate processes: Ana plays a
// while, wears a bandana and drops an apple; Bo comes later. The server
// brings each up to date in full, and Bo then sees the apple where Ana sees
// it and the bandana on her.
TEST(LateJoinSmoke, APlayerJoiningLaterIsBroughtUpToDate) {
  OfficialMatch m("late_join_smoke");
  ASSERT_TRUE(m.ok());
  const std::string bandana = "itens/textures/clothes/bandana.png", apple = "itens/textures/food/apple.png";
  auto ana = m.client("Ana", {"--give", bandana + ":1," + apple + ":1", "--wear", bandana, "--drop", apple});
  ClientReport a, b;
  ASSERT_TRUE(m.wait_for(
      [&] {
        a = read_client(*ana);
        return a.synced && a.ground.find(apple) != std::string::npos;
      },
      std::chrono::seconds(45), {ana.get()}))
      << "server:\n"
      << m.server->tail() << "\nAna:\n"
      << ana->tail();
  auto bo = m.client("Bo");
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    auto seen = b.looks.find(a.id);
    return b.synced && b.ground == a.ground && seen != b.looks.end() &&
           seen->second.find("head=player/sprites/head/bandana/bandana") != std::string::npos;
  };
  ASSERT_TRUE(m.wait_for(reached, std::chrono::seconds(45), {ana.get(), bo.get()}))
      << "Ana's ground: " << a.ground << "\nBo's ground: " << b.ground
      << "\nBo sees: " << (b.looks.count(a.id) ? b.looks[a.id] : "-") << "\nserver:\n"
      << m.server->tail() << "\nAna:\n"
      << ana->tail() << "\nBo:\n"
      << bo->tail();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  size_t completed = 0;
  for (const std::string& line : m.server->lines())
    completed += line.find("completamente sincronizado!") != std::string::npos;
  EXPECT_EQ(completed, 2u);
  EXPECT_EQ(m.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}

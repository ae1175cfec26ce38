#include <gtest/gtest.h>

#include <algorithm>

#include "tests/apps/hollowtown/official_match.h"

using namespace hollowtown_test;

// A dedicated server and two players in separate processes: Ana takes a
// fatal blow; Bo sees her fall ("death_down"), Ana's death screen comes up
// and she presses its button once it can be pressed; the server picks her
// spawn point and Bo sees her stand again.
TEST(DeathSmoke, ASurvivorDiesForEveryoneAndComesBackThroughTheHost) {
  OfficialMatch m("death_smoke");
  ASSERT_TRUE(m.ok());
  auto ana = m.client("Ana", {"--await-players", "2", "--hurt", "150", "--respawn"});
  auto bo = m.client("Bo");

  ClientReport a, b;
  bool saw_fall = false;
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    for (const std::string& line : bo->lines())
      if (!a.id.empty() && line.find("life " + a.id + " alive=0 dead=1 pose=death_down") != std::string::npos)
        saw_fall = true;
    auto seen = b.life.find(a.id);
    return saw_fall && std::count(a.death_screen.begin(), a.death_screen.end(), "1") >= 1 &&
           a.death_screen.back() == "0" && a.vitals.find("health=100") != std::string::npos &&
           a.vitals.find("alive=1") != std::string::npos && seen != b.life.end() &&
           seen->second.find("alive=1 dead=0 pose=idle_down") != std::string::npos;
  };
  ASSERT_TRUE(m.wait_for(reached, std::chrono::seconds(50), {ana.get(), bo.get()}))
      << "Ana: " << a.vitals << " screens " << a.death_screen.size()
      << "\nBo sees: " << (b.life.count(a.id) ? b.life[a.id] : "-") << " fall " << saw_fall << "\nserver:\n"
      << m.server->tail() << "\nAna:\n"
      << ana->tail() << "\nBo:\n"
      << bo->tail();
  EXPECT_EQ(m.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}

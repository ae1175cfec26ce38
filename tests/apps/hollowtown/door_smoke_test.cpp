#include <gtest/gtest.h>

#include <string>

#include "tests/apps/hollowtown/official_match.h"

using namespace hollowtown_test;

namespace {
// The value of the last "[TEST CLIENT] <word> ..." line.
std::string last(const ChildProcess& p, const std::string& word) {
  std::string out;
  const std::string tag = "[TEST CLIENT] " + word + " ";
  for (const std::string& line : p.lines())
    if (line.rfind(tag, 0) == 0) out = line.substr(tag.size());
  return out;
}
}  // namespace

// A dedicated server and two players in separate processes: Ana lays a bear
// trap under her feet and then opens the nearest door; the server decides,
// and Bo's game shows that door open. Bo steps into Ana's trap once it is
// armed, and both games show it sprung.
TEST(DoorSmoke, AClientOpensADoorAndTheOtherSeesItOpen) {
  OfficialMatch match("door_smoke");
  ASSERT_TRUE(match.ok());
  auto ana = match.client("Ana", {"--await-players", "2", "--place-trap", "--toggle-door"});
  auto bo = match.client("Bo", {"--await-players", "2", "--step-on-trap"});

  std::string toggled, seen, ana_traps, bo_traps;
  auto reached = [&] {
    toggled = last(*ana, "door toggled");
    seen = last(*bo, "doors open");
    ana_traps = last(*ana, "traps");
    bo_traps = last(*bo, "traps");
    std::string door = toggled.substr(0, toggled.find(' '));
    return toggled.ends_with(" open") && seen.find(door) != std::string::npos &&
           ana_traps.find("=sprung") != std::string::npos && ana_traps == bo_traps;
  };
  ASSERT_TRUE(match.wait_for(reached, std::chrono::seconds(50), {ana.get(), bo.get()}))
      << "Ana toggled: " << toggled << " | traps " << ana_traps << "\nBo sees open: " << seen << " | traps "
      << bo_traps << "\nserver:\n"
      << match.server->tail() << "\nAna:\n"
      << ana->tail() << "\nBo:\n"
      << bo->tail();
  // One trap, sprung once.
  EXPECT_EQ(ana_traps.find(';'), std::string::npos) << ana_traps;
  EXPECT_EQ(match.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}

// Ana steps into the nearest house and out again: her game has her indoors
// (walls open, roof gone) and then out; Bo's own survivor stays outdoors in
// his, whatever Ana does.
TEST(DoorSmoke, ASurvivorIndoorsIsIndoorsOnlyInItsOwnGame) {
  OfficialMatch match("house_smoke");
  ASSERT_TRUE(match.ok());
  auto ana = match.client("Ana", {"--await-players", "2", "--enter-house"});
  auto bo = match.client("Bo", {"--await-players", "2"});
  auto went_in_and_out = [&] {
    bool in = false;
    for (const std::string& line : ana->lines()) {
      if (line == "[TEST CLIENT] house inside 1") in = true;
      if (in && line == "[TEST CLIENT] house inside 0") return true;
    }
    return false;
  };
  ASSERT_TRUE(match.wait_for(went_in_and_out, std::chrono::seconds(50), {ana.get(), bo.get()}))
      << "Ana:\n"
      << ana->tail() << "\nBo:\n"
      << bo->tail();
  EXPECT_EQ(last(*bo, "house inside"), "");
  EXPECT_EQ(match.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}

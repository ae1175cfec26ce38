#include <gtest/gtest.h>

#include <sstream>

#include "tests/apps/hollowtown/official_match.h"

using namespace hollowtown_test;

namespace {
// "slots A,B,C,D" of a container's report, one entry a slot.
std::vector<std::string> slots_of(const std::string& report) {
  std::vector<std::string> out;
  size_t at = report.find("slots ");
  if (at == std::string::npos) return out;
  std::stringstream ss(report.substr(at + 6));
  std::string s;
  while (std::getline(ss, s, ',')) out.push_back(s);
  return out;
}
}  // namespace

// A dedicated server and two players in separate processes: Ana opens the
// first container that holds something and takes an item into her
// inventory; Bo, watching the same container with Ana at it, sees that
// slot empty.
TEST(LootSmoke, AnItemTakenFromAContainerIsGoneForTheOther) {
  OfficialMatch m("loot_smoke");
  ASSERT_TRUE(m.ok());
  auto ana = m.client("Ana", {"--loot", "--await-players", "2"});
  auto bo = m.client("Bo", {"--await-players", "2"});

  ClientReport a, b;
  std::string name, item;
  size_t index = 0;
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    if (a.took.empty()) return false;
    // "NAME N PxK"
    std::stringstream ss(a.took);
    ss >> name >> index >> item;
    std::string path = item.substr(0, item.rfind('x'));
    if (a.inventory.find(path) == std::string::npos) return false;
    std::vector<std::string> mine = slots_of(a.loot[name]), theirs = slots_of(b.loot[name]);
    return index >= 1 && mine.size() >= index && theirs.size() >= index && mine[index - 1] == "-" &&
           theirs[index - 1] == "-" && b.loot[name].find("inside " + a.id) != std::string::npos;
  };
  ASSERT_TRUE(m.wait_for(reached, std::chrono::seconds(50), {ana.get(), bo.get()}))
      << "Ana took: " << a.took << " | inventory " << a.inventory << " | " << name << ": " << a.loot[name]
      << "\nBo " << name << ": " << b.loot[name] << "\nserver:\n"
      << m.server->tail() << "\nAna:\n"
      << ana->tail() << "\nBo:\n"
      << bo->tail();
  // Ana's container was open on her side only.
  EXPECT_NE(a.loot[name].find("open 1"), std::string::npos) << a.loot[name];
  EXPECT_NE(b.loot[name].find("open 0"), std::string::npos) << b.loot[name];
  EXPECT_EQ(m.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}

#include "tests/apps/hollowtown/official_match.h"

using namespace hollowtown_test;

// Two players' games beside `hollowtown --server`: each walks toward the
// other and, facing them, sees them; the server keeps no survivor to be seen.
TEST(MatchSight, TwoSurvivorsWhoWalkTowardEachOtherSeeEachOther) {
  OfficialMatch match("sight");
  ASSERT_TRUE(match.ok());
  auto ana = match.client("Ana", {"--approach"}, 90), bo = match.client("Bo", {"--approach"}, 90);

  ClientReport a, b;
  bool ok = match.wait_for(
      [&] {
        a = read_client(*ana);
        b = read_client(*bo);
        return !a.id.empty() && !b.id.empty() && a.sees.count(b.id) && b.sees.count(a.id);
      },
      std::chrono::seconds(70), {ana.get(), bo.get()});
  ASSERT_TRUE(ok) << "server:\n" << match.server->tail() << "\nAna:\n" << ana->tail() << "\nBo:\n" << bo->tail();
  EXPECT_EQ(a.sees, std::set<std::string>{b.id});
  EXPECT_EQ(b.sees, std::set<std::string>{a.id});
  EXPECT_EQ(match.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/apps/hollowtown/official_match.h"

using namespace hollowtown_test;

namespace {
// "road=2 grass=1 house=0" -> kind -> count; a missing kind reads as -1.
int step_count(const std::string& steps, const char* kind) {
  size_t at = steps.find(kind);
  return at == std::string::npos ? -1 : std::atoi(steps.c_str() + at + std::strlen(kind));
}
const char* const kKinds[] = {"road=", "grass=", "house="};
int step_total(const std::string& steps) {
  int total = 0;
  for (const char* kind : kKinds) total += std::max(0, step_count(steps, kind));
  return total;
}
}  // namespace

// A dedicated server and two players in separate processes: Ana walks a few
// seconds and then says something. Bo hears her steps, of the same floor
// kinds her own game played, and sees her line over her head.
TEST(StepsAndChatSmoke, BoHearsAnasStepsAndSeesHerLine) {
  OfficialMatch m("steps_smoke");
  ASSERT_TRUE(m.ok());
  const std::string line = "Anyone near the church?";
  auto ana = m.client("Ana", {"--walk", "3", "--say-local", line, "--await-players", "2"});
  auto bo = m.client("Bo", {"--await-players", "2"});

  ClientReport a, b;
  auto reached = [&] {
    a = read_client(*ana);
    b = read_client(*bo);
    // The line is said after the walk, so once Bo sees it every step Ana
    // took has been sent, reliably, before it.
    return !a.id.empty() && a.steps.count(a.id) && b.steps.count(a.id) && b.bubbles.count(a.id) &&
           step_total(b.steps[a.id]) >= 3;
  };
  ASSERT_TRUE(m.wait_for(reached, std::chrono::seconds(45), {ana.get(), bo.get()}))
      << "Ana (" << a.id << ") steps " << (a.steps.count(a.id) ? a.steps[a.id] : "-") << "\nBo hears "
      << (b.steps.count(a.id) ? b.steps[a.id] : "-") << "\nserver:\n"
      << m.server->tail() << "\nAna:\n"
      << ana->tail() << "\nBo:\n"
      << bo->tail();
  // Three seconds of walking at 60 units a second: four steps of 40 units.
  // Under load Bo's game may make Ana's survivor a moment after she set off,
  // and a step that reaches Bo before her survivor exists there has nobody
  // to play it: Bo may miss her first step, never hear one she did not take.
  const std::string& heard = b.steps[a.id];
  const std::string& played = a.steps[a.id];
  for (const char* kind : kKinds) {
    ASSERT_GE(step_count(heard, kind), 0) << heard;
    EXPECT_LE(step_count(heard, kind), step_count(played, kind)) << "heard " << heard << " played " << played;
  }
  EXPECT_GE(step_total(heard), step_total(played) - 1) << "heard " << heard << " played " << played;
  EXPECT_GE(step_total(played), 3) << played;
  EXPECT_LE(step_total(played), 6) << played;
  EXPECT_EQ(b.bubbles[a.id], std::vector<std::string>{line});
  // Nobody speaks for Bo, and Ana sees no bubble over anyone else.
  EXPECT_TRUE(a.bubbles.empty());
  EXPECT_EQ(m.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}

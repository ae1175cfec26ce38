#include <map>

#include "game/environment/weather_table.h"
#include "tests/apps/hollowtown/official_match.h"

using namespace hollowtown_test;

namespace {
// A client's "clock D HH:MM weather W period P" lines: the weather shown per
// period and the hours seen, as "D HH".
struct ClockReport {
  std::map<int64_t, int> weather_by_period;
  std::vector<std::string> hours;
};
ClockReport read_clock(const ChildProcess& p) {
  ClockReport r;
  const std::string tag = "[TEST CLIENT] clock ";
  for (const std::string& line : p.lines()) {
    if (line.rfind(tag, 0) != 0) continue;
    long long day = 0, hh = 0, mm = 0, period = 0;
    int weather = 0;
    if (std::sscanf(line.c_str() + tag.size(), "%lld %lld:%lld weather %d period %lld", &day, &hh, &mm, &weather,
                    &period) != 5)
      continue;
    r.hours.push_back(std::to_string(day) + " " + std::to_string(hh));
    if (period >= 0) r.weather_by_period[period] = weather;
  }
  return r;
}
// The server's broadcast of a period: "[WeatherSystem] Período P → NAME (broadcast)".
std::map<int64_t, std::string> server_rolls(const ChildProcess& p) {
  std::map<int64_t, std::string> out;
  const std::string tag = "[WeatherSystem] Período ";
  for (const std::string& line : p.lines()) {
    size_t at = line.find(tag);
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at + tag.size());
    size_t arrow = rest.find(" → "), end = rest.find(" (broadcast)");
    if (arrow == std::string::npos || end == std::string::npos) continue;
    out[std::stoll(rest.substr(0, arrow))] = rest.substr(arrow + 5, end - arrow - 5);
  }
  return out;
}
}  // namespace

// Two players' games beside `hollowtown --server` show the server's hour
// and the weather it rolled.
TEST(MatchClock, TwoClientsAndTheServerAgreeOnTheHourAndTheWeather) {
  OfficialMatch match("clock");
  ASSERT_TRUE(match.ok());
  auto ana = match.client("Ana", {}, 90), bo = match.client("Bo", {}, 90);
  ClockReport a, b;
  std::map<int64_t, std::string> rolls;
  bool ok = match.wait_for(
      [&] {
        a = read_clock(*ana);
        b = read_clock(*bo);
        rolls = server_rolls(*match.server);
        return a.hours.size() >= 2 && b.hours.size() >= 2 && !a.weather_by_period.empty() &&
               !b.weather_by_period.empty() && !rolls.empty();
      },
      std::chrono::seconds(70), {ana.get(), bo.get()});
  ASSERT_TRUE(ok) << "server:\n" << match.server->tail() << "\nAna:\n" << ana->tail() << "\nBo:\n" << bo->tail();
  for (const auto* r : {&a, &b})
    for (const auto& [period, weather] : r->weather_by_period) {
      SCOPED_TRACE(period);
      ASSERT_TRUE(rolls.count(period));
      EXPECT_EQ(rolls[period], game::WeatherTable::name(game::WeatherType(weather)));
    }
  // The hour a client reported last is the other's, or the next one.
  EXPECT_TRUE(a.hours.back() == b.hours.back() ||
              std::find(a.hours.begin(), a.hours.end(), b.hours.back()) != a.hours.end() ||
              std::find(b.hours.begin(), b.hours.end(), a.hours.back()) != b.hours.end())
      << a.hours.back() << " vs " << b.hours.back();
  EXPECT_EQ(match.server->stop(SIGINT, 10), 0);
  EXPECT_EQ(ana->stop(SIGINT, 10), 0);
  EXPECT_EQ(bo->stop(SIGINT, 10), 0);
}

#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace game {
class InventorySlot;
class Player;
class World;
}  // namespace game

// The test client's looks: the scripted dressing (--wear onto the clothing
// slots, --carry onto the gun slot, each as the mouse would drop it), what
// every other survivor wears ("looks ..." lines) and the local survivor's
// status icons ("moodles ..." lines), see test_client.cpp.
class LooksSteps {
 public:
  using Report = std::function<void(const std::string&)>;
  explicit LooksSteps(Report report) : report_(std::move(report)) {}

  // Items named by a comma-separated list of texture paths.
  static std::vector<std::string> list(const std::string& paths);
  // Each item goes from its general slot onto the clothing slot (`gun` false)
  // or the gun slot (`gun` true) that takes it.
  static void dress(const std::vector<game::InventorySlot*>& slots, const std::vector<std::string>& paths,
                    bool gun);

  void watch_looks(game::World* world);
  void watch_moodles(game::Player* local);

 private:
  Report report_;
  std::map<std::string, std::string> last_looks_;
  std::string last_moodles_;
};

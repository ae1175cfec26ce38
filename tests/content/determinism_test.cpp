// Two runs of the generator write identical files.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/content/content_helpers.h"

namespace {

namespace fs = std::filesystem;

TEST(ContentGenerator, TwoRunsWriteIdenticalFiles) {
  fs::path base = fs::temp_directory_path() / ("ht_content_det_" + std::to_string(::getpid()));
  fs::remove_all(base);
  // Maps and tile sets: the generators with the most layout decisions.
  for (const char* run : {"a", "b"}) {
    std::string cmd = std::string(HT_CONTENT_GEN) + " " + (base / run).string() + " --only maps,tiles,items";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  size_t files = 0;
  for (auto& e : fs::recursive_directory_iterator(base / "a")) {
    if (!e.is_regular_file()) continue;
    fs::path rel = fs::relative(e.path(), base / "a");
    ASSERT_TRUE(fs::exists(base / "b" / rel)) << rel;
    EXPECT_EQ(content_test::slurp(e.path()), content_test::slurp(base / "b" / rel)) << rel;
    ++files;
  }
  EXPECT_GT(files, 100u);
  fs::remove_all(base);
}

}  // namespace

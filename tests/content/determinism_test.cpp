// A second run of the generator writes exactly the files of the build's own
// run, byte for byte, every kind of content included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "tests/content/content_helpers.h"

namespace {

namespace fs = std::filesystem;

std::set<fs::path> files_under(const fs::path& root) {
  std::set<fs::path> out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), root));
  return out;
}

TEST(ContentGenerator, TwoRunsWriteIdenticalFiles) {
  fs::path first = content_test::content_dir();
  ASSERT_TRUE(fs::exists(first / "manifest.json"));
  fs::path again = fs::temp_directory_path() / ("ht_content_det_" + std::to_string(::getpid()));
  fs::remove_all(again);
  std::string cmd = std::string(HT_CONTENT_GEN) + " " + again.string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::set<fs::path> written = files_under(again);
  // The build's folder also holds its own build-system files.
  std::set<fs::path> generated;
  for (const fs::path& rel : files_under(first))
    if (*rel.begin() != "CMakeFiles" && rel != "cmake_install.cmake" && rel.filename() != "Makefile" &&
        rel.filename() != ".stamp")
      generated.insert(rel);
  EXPECT_EQ(written, generated);
  EXPECT_GT(written.size(), 300u);
  for (const fs::path& rel : written) {
    if (!generated.count(rel)) continue;
    EXPECT_EQ(content_test::slurp(again / rel), content_test::slurp(first / rel)) << rel;
  }
  fs::remove_all(again);
}

}  // namespace

// ht_content_gen <output dir> [--only kind,kind...]
// Writes the game's content. Same sources, same bytes: nothing here reads the
// clock or the environment.
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "content/generators.h"

// Returns 2 when the output directory is not given, 1 when a generator or the manifest throws, and
// 0 otherwise.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ht_content_gen <output dir> [--only kind,...]\n");
    return 2;
  }
  // Wrapped in commas so that a search for ",ui," matches whole names only. If --only is repeated,
  // the last list wins.
  std::string only;
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = "," + std::string(argv[++i]) + ",";
  struct Kind {
    const char* name;
    void (*run)(content::Output&);
  };
  // Kinds run in table order, whatever order --only names them in.
  const Kind kinds[] = {{"characters", content::generate_characters},
                        {"effects", content::generate_effects},
                        {"items", content::generate_items},
                        {"ui", content::generate_ui},
                        {"furniture", content::generate_furniture},
                        {"tiles", content::generate_tilesets},
                        {"sounds", content::generate_sounds},
                        {"music", content::generate_music},
                        {"maps", content::generate_maps},
                        {"shaders", content::generate_shaders}};
  content::Output out(argv[1]);
  try {
    for (const Kind& k : kinds) {
      // An empty filter runs every kind.
      if (!only.empty() && only.find("," + std::string(k.name) + ",") == std::string::npos) continue;
      k.run(out);
    }
    // Comes after the loop because it lists what the generators recorded; with --only that is just
    // the chosen kinds.
    out.write_manifest();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ht_content_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}

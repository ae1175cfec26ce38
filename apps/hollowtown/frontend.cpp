/*
 * Finds the window module beside the running program, loads it and has its exported entry function
 * build the Frontend, which the caller then owns.
 */
#include "apps/hollowtown/frontend.h"

#include <dlfcn.h>

#include "engine/core/log.h"

namespace hollowtown {

Frontend::~Frontend() = default;

std::filesystem::path window_module_path() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the link cannot be read, the module is looked for in the working directory.
  return (error ? std::filesystem::path(".") : self.parent_path()) / WINDOW_MODULE_FILE;
}

std::unique_ptr<Frontend> open_frontend(engine::SceneTree& tree, const std::filesystem::path& module,
                                        const std::string& title, engine::Vector2i size, bool sound) {
  // Kept loaded for the rest of the process.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW resolves the module's functions at load, so a missing one fails here and not in the
  // middle of a frame.
  if (!handle) {
    engine::print_error("cannot load the window module {}: {}", module.string(), dlerror());
    return nullptr;
  }
  auto open = reinterpret_cast<OpenFrontendFn>(dlsym(handle, WINDOW_MODULE_ENTRY));
  if (!open) {
    engine::print_error("the window module {} has no {}", module.string(), WINDOW_MODULE_ENTRY);
    return nullptr;
  }
  return std::unique_ptr<Frontend>(open(&tree, title.c_str(), size.x, size.y, sound));
}

}  // namespace hollowtown

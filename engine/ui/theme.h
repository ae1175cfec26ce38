#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/color.h"
#include "engine/ui/style_box.h"

namespace engine {

// Looks by control type and item name ("Button", "hover"). Controls take
// their nearest ancestor's theme, then the default one.
class Theme {
 public:
  void set_stylebox(std::string_view type, std::string_view name, std::shared_ptr<StyleBox> box);
  std::shared_ptr<StyleBox> get_stylebox(std::string_view type, std::string_view name) const;
  bool has_stylebox(std::string_view type, std::string_view name) const;
  void set_color(std::string_view type, std::string_view name, Color c);
  bool get_color(std::string_view type, std::string_view name, Color& out) const;
  void set_constant(std::string_view type, std::string_view name, int v);
  bool get_constant(std::string_view type, std::string_view name, int& out) const;
  void set_font_size(std::string_view type, std::string_view name, int v);
  bool get_font_size(std::string_view type, std::string_view name, int& out) const;

  // The accent of the built-in look: a warm amber.
  static constexpr Color ACCENT{0.95f, 0.62f, 0.2f, 1};
  // The built-in look: dark translucent panels, light 20 px text, amber accent.
  static const Theme& get_default();

 private:
  static std::string key(std::string_view type, std::string_view name);
  std::map<std::string, std::shared_ptr<StyleBox>, std::less<>> styles_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, int, std::less<>> constants_;
  std::map<std::string, int, std::less<>> font_sizes_;
};

}  // namespace engine

#pragma once

#include "engine/ui/container.h"

namespace engine {

// Children in rows of `columns` cells; a column is as wide as its widest
// child, a row as tall as its tallest; gaps "h_separation" and "v_separation".
class GridContainer : public Container {
  HT_OBJECT(GridContainer, Container)
 public:
  explicit GridContainer(std::string name = "GridContainer") : Container(std::move(name)) {}
  static void _bind_members(ClassInfo& info);
  void set_columns(int c);
  int get_columns() const { return columns_; }
  Vector2 get_minimum_size() const override;

 protected:
  void sort() override;

 private:
  void measure(std::vector<float>& widths, std::vector<float>& heights) const;
  int columns_ = 1;
};

}  // namespace engine

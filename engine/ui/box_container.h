#pragma once

#include "engine/ui/container.h"

namespace engine {

// Children in a row or a column with a gap ("separation"); expanding
// children share the space left over by their stretch ratios.
class BoxContainer : public Container {
  HT_OBJECT(BoxContainer, Container)
 public:
  enum class Alignment : uint8_t { BEGIN, CENTER, END };
  explicit BoxContainer(bool vertical = false, std::string name = "BoxContainer");
  void set_vertical(bool v);
  bool is_vertical() const { return vertical_; }
  void set_alignment(Alignment a) { alignment_ = a; }
  Alignment get_alignment() const { return alignment_; }
  Vector2 get_minimum_size() const override;

 protected:
  void sort() override;

 private:
  bool vertical_;
  Alignment alignment_ = Alignment::BEGIN;
};

class VBoxContainer : public BoxContainer {
  HT_OBJECT(VBoxContainer, BoxContainer)
 public:
  explicit VBoxContainer(std::string name = "VBoxContainer") : BoxContainer(true, std::move(name)) {}
};

class HBoxContainer : public BoxContainer {
  HT_OBJECT(HBoxContainer, BoxContainer)
 public:
  explicit HBoxContainer(std::string name = "HBoxContainer") : BoxContainer(false, std::move(name)) {}
};

}  // namespace engine

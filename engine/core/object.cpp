/*
 * Gives every object an id, a shared control block and access by name to its methods and
 * properties. The constructor enters the object in a process-wide registry that from_id()
 * searches, and the destructor takes it out again. Calls, gets and sets look the name up in the
 * object's ClassInfo and go through the entry found there. An object also keeps the routines it
 * has adopted and cancels them when it dies.
 */
#include "engine/core/object.h"

#include <deque>
#include <memory>

#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"

namespace engine {
namespace {
// Live objects by id. Ids only grow, so the table is a run of pages of
// consecutive ids: adding and finding are an index, and a page is given back
// once every object in it has died.
class Registry {
 public:
  static constexpr uint64_t PAGE = 1024;
  uint64_t add(Object* o) {
    // Ids start at 1 and are not reused, so 0 finds nothing and the id of a dead object can't
    // reach a newer one.
    const uint64_t id = next_id_++;
    const uint64_t page = id / PAGE;
    // The page before is complete now: give it back if nothing in it lives.
    if (id % PAGE == 0 && page > 0)
      if (Page* before = find_page(page - 1); before && before->live == 0) release(page - 1);
    // With no pages left, the run restarts at the current page instead of being filled up from the
    // old start.
    if (pages_.empty()) first_page_ = page;
    while (first_page_ + pages_.size() <= page) pages_.push_back(std::make_unique<Page>());
    Page& p = *pages_[page - first_page_];
    // Id 2050, for example, sits in page 2, slot 2.
    p.slots[id % PAGE] = o;
    ++p.live;
    return id;
  }
  void remove(uint64_t id) {
    const uint64_t page = id / PAGE;
    Page* p = find_page(page);
    // An id that is unknown or already removed is ignored, so live is lowered once per object.
    if (!p || !p->slots[id % PAGE]) return;
    p->slots[id % PAGE] = nullptr;
    // The page ids are still being handed out from stays.
    if (--p->live == 0 && page != (next_id_ - 1) / PAGE) release(page);
  }
  Object* find(uint64_t id) const {
    Page* p = find_page(id / PAGE);
    return p ? p->slots[id % PAGE] : nullptr;
  }

 private:
  struct Page {
    Object* slots[PAGE] = {};
    uint32_t live = 0;
  };
  // A page freed in the middle leaves a null entry, because later pages are found by their
  // distance from first_page_. Only leading nulls are popped, with first_page_ moving along.
  void release(uint64_t page) {
    pages_[page - first_page_].reset();
    while (!pages_.empty() && !pages_.front()) {
      pages_.pop_front();
      ++first_page_;
    }
  }
  Page* find_page(uint64_t page) const {
    // The first test must come first: the subtraction is unsigned and would wrap for a page before
    // the run.
    if (page < first_page_ || page - first_page_ >= pages_.size()) return nullptr;
    return pages_[page - first_page_].get();
  }
  std::deque<std::unique_ptr<Page>> pages_;
  uint64_t first_page_ = 0;
  uint64_t next_id_ = 1;
};

// Built on first use, so objects made during static initialization can register too.
Registry& registry() {
  static Registry r;
  return r;
}

// "modulate:a" style access to a component of a compound value.
bool get_component(const Variant& whole, std::string_view comp, Variant& out) {
  switch (whole.get_type()) {
    case VariantType::COLOR: {
      Color c = whole.as_color();
      if (comp == "r") out = c.r;
      else if (comp == "g") out = c.g;
      else if (comp == "b") out = c.b;
      else if (comp == "a") out = c.a;
      else return false;
      return true;
    }
    case VariantType::VECTOR2: {
      Vector2 v = whole.as_vector2();
      if (comp == "x") out = v.x;
      else if (comp == "y") out = v.y;
      else return false;
      return true;
    }
    default: return false;
  }
}

// Changes only the Variant passed in; the caller has to store it back. On false, whole is
// untouched.
bool set_component(Variant& whole, std::string_view comp, const Variant& value) {
  if (!value.is_number()) return false;
  float f = float(value.as_float());
  switch (whole.get_type()) {
    case VariantType::COLOR: {
      Color c = whole.as_color();
      if (comp == "r") c.r = f;
      else if (comp == "g") c.g = f;
      else if (comp == "b") c.b = f;
      else if (comp == "a") c.a = f;
      else return false;
      whole = c;
      return true;
    }
    case VariantType::VECTOR2: {
      Vector2 v = whole.as_vector2();
      if (comp == "x") v.x = f;
      else if (comp == "y") v.y = f;
      else return false;
      whole = v;
      return true;
    }
    default: return false;
  }
}
}  // namespace

Object::Object() : control_(std::make_shared<ObjectControl>()) {
  control_->object = this;
  control_->id = ObjectID(registry().add(this));
}

Object::~Object() {
  // The control block can outlive the object, so it is marked dead before the routines are
  // cancelled; whoever checks it during the cancelling already sees the object as gone.
  control_->alive = false;
  control_->object = nullptr;
  registry().remove(control_->id.value);
  cancel_routines();
}

Object* Object::from_id(ObjectID id) { return registry().find(id.value); }

ClassInfo& Object::static_class_info() {
  static ClassInfo info("Object", nullptr, nullptr);
  return info;
}
const ClassInfo& Object::get_class_info() const { return static_class_info(); }
const char* Object::get_class() const { return get_class_info().name(); }
bool Object::is_class(std::string_view name) const { return get_class_info().is_a(name); }

bool Object::has_method(std::string_view name) const { return get_class_info().find_method(name) != nullptr; }
bool Object::has_signal(std::string_view name) const { return get_class_info().find_signal(name) != nullptr; }
bool Object::has_property(std::string_view name) const {
  auto colon = name.find(':');
  // Only the part before the colon is looked up; without a colon, substr takes the whole name.
  return get_class_info().find_property(name.substr(0, colon)) != nullptr;
}

Variant Object::call(std::string_view name, const std::vector<Variant>& args) {
  const MethodInfo* m = get_class_info().find_method(name);
  if (!m) {
    print_error("{}: no method \"{}\" to call", get_class(), name);
    return {};
  }
  return call_method(*m, args.data(), int(args.size()));
}

// An error is logged, not thrown, and the caller still gets the Variant that ClassInfo::call
// returned.
Variant Object::call_method(const MethodInfo& m, const Variant* args, int argc) {
  CallError err;
  int bad = -1;
  Variant r = ClassInfo::call(m, this, args, argc, err, bad);
  if (err != CallError::OK) report_call_error(m, err, bad);
  return r;
}

// bad_arg counts from 0 and is printed from 1; a negative value means no single argument is to
// blame.
void Object::report_call_error(const MethodInfo& m, CallError err, int bad_arg) const {
  print_error("{}.{}: {}{}", get_class(), m.name, call_error_text(err),
              bad_arg >= 0 ? " (argument " + std::to_string(bad_arg + 1) + ")" : std::string());
}

// An unknown property or component gives an empty Variant without logging.
Variant Object::get(std::string_view name) const {
  auto colon = name.find(':');
  const PropertyInfo* p = get_class_info().find_property(name.substr(0, colon));
  if (!p) return {};
  Variant whole = p->get(this);
  if (colon == std::string_view::npos) return whole;
  Variant out;
  return get_component(whole, name.substr(colon + 1), out) ? out : Variant();
}

bool Object::set(std::string_view name, const Variant& value) {
  auto colon = name.find(':');
  const PropertyInfo* p = get_class_info().find_property(name.substr(0, colon));
  if (!p || !p->set) return false;
  if (colon == std::string_view::npos) return p->set(this, value);
  // A component is set by reading the whole value, changing one part and writing it all back, so
  // the property's setter runs for "modulate:a" just as for "modulate".
  Variant whole = p->get(this);
  if (!set_component(whole, name.substr(colon + 1), value)) return false;
  return p->set(this, whole);
}

void Object::_adopt_routine(const std::shared_ptr<RoutineState>& state) {
  // Finished routines are swept out only when the vector is full and about to grow, which keeps
  // most adoptions to a plain push_back.
  if (routines_.size() >= 16 && routines_.size() == routines_.capacity())
    std::erase_if(routines_, [](const auto& r) { return !r->is_live(); });
  routines_.push_back(state);
}

void Object::cancel_routines() {
  // The list is moved out first, so a change to routines_ during a cancel can't upset this loop.
  auto list = std::move(routines_);
  routines_.clear();
  for (auto& r : list) routine_cancel(r);
}

}  // namespace engine

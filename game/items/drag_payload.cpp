/*
 * Reads the fields of a drag payload, giving null, "" or a nil Variant when the payload is no
 * dictionary.
 */
#include "game/items/drag_payload.h"

#include "engine/core/object.h"

namespace game {
using namespace engine;

namespace {
// get returns a reference, so its fallback must outlive the call.
const Variant NIL;
}

Object* DragPayload::source(const Variant& payload) {
  const Dictionary* d = payload.dictionary_ptr();
  if (!d) return nullptr;
  const Variant& id = d->get_ref("backup");
  // The type is checked first because only an object id can be looked up.
  if (!id.is(VariantType::OBJECT_ID)) return nullptr;
  return Object::from_id(id.as_object_id());
}

std::string DragPayload::texture_path(const Variant& payload) {
  const Dictionary* d = payload.dictionary_ptr();
  return d ? d->get_ref("sprite").as_string() : std::string();
}

const Variant& DragPayload::get(const Variant& payload, const char* key) {
  const Dictionary* d = payload.dictionary_ptr();
  return d ? d->get_ref(key) : NIL;
}

}  // namespace game

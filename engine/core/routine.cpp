/*
 * Moves routines between waiting, running and destroyed. routine_suspend() numbers each wait, and
 * routine_resume() runs the frame only if that number is still current. Cancelled frames are
 * parked in the graveyard, and the flush destroys them.
 */
#include "engine/core/routine.h"

#include "engine/core/log.h"

namespace engine {
namespace {
std::vector<std::coroutine_handle<>>& graveyard() {
  static std::vector<std::coroutine_handle<>> g;
  return g;
}
}  // namespace

void routine_resume(const std::shared_ptr<RoutineState>& st, uint32_t seq) {
  if (!st || !st->is_live() || st->wait_seq != seq || st->running || !st->handle) return;
  st->running = true;
  // The frame may finish and destroy itself during resume(), so this reference keeps the block
  // readable afterwards.
  std::shared_ptr<RoutineState> keep = st;
  keep->handle.resume();
  // A routine cancelled while it ran is destroyed once it has stopped.
  if (keep->cancelled && keep->handle && !keep->running) {
    graveyard().push_back(keep->handle);
    keep->handle = nullptr;
  }
}

void routine_cancel(const std::shared_ptr<RoutineState>& st) {
  if (!st || !st->is_live()) return;
  st->cancelled = true;
  if (!st->running && st->handle) {
    graveyard().push_back(st->handle);
    st->handle = nullptr;
  }
  // If A awaits B, cancelling B also cancels A, then whatever awaits A.
  if (auto cont = std::move(st->continuation)) routine_cancel(cont);
}

void routine_graveyard_flush() {
  auto& g = graveyard();
  while (!g.empty()) {
    // Destroying a frame runs its locals' destructors, which may cancel more routines; those land
    // in the emptied list for another pass.
    auto batch = std::move(g);
    g.clear();
    for (auto h : batch) h.destroy();
  }
}

void RoutineWaitList::resume_all() {
  if (items_.empty()) return;
  auto now = std::move(items_);
  items_.clear();
  for (auto& [st, seq] : now) routine_resume(st, seq);
}

void RoutineWaitList::cancel_all() {
  auto now = std::move(items_);
  items_.clear();
  for (auto& [st, seq] : now)
    if (st->wait_seq == seq) routine_cancel(st);
}

namespace detail {
uint32_t routine_suspend(RoutineState& st) {
  st.running = false;
  // routine_cancel() leaves a running routine's handle in place, so it is parked here.
  if (st.cancelled && st.handle) {
    graveyard().push_back(st.handle);
    st.handle = nullptr;
  }
  return ++st.wait_seq;
}

void routine_exception() { print_error("a routine ended with an exception"); }
}  // namespace detail

}  // namespace engine

/*
 * Turns linear progress into eased progress. ease_value fixes both ends itself, then builds the
 * four ease shapes from the single "in" curve of ease_in, by mirroring it and by squeezing it into
 * half the time and range. Nothing is kept between calls.
 */
#include "engine/core/easing.h"

#include <cmath>

namespace engine {
namespace {
constexpr double PI_D = 3.14159265358979323846;

// Four arcs of one parabola, as 7.5625 is 2.75 squared: the first reaches 1 at t = 1 / 2.75. Each
// later subtraction centres t on that arc's lowest point, so t = 1.5 / 2.75 gives 0.75.
double bounce_out(double t) {
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) {
    t -= 1.5 / 2.75;
    return 7.5625 * t * t + 0.75;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return 7.5625 * t * t + 0.9375;
  }
  t -= 2.625 / 2.75;
  return 7.5625 * t * t + 0.984375;
}

// Every curve as its "in" form; out, in-out and out-in are built from it.
double ease_in(TransitionType trans, double t) {
  switch (trans) {
    case TransitionType::LINEAR: return t;
    case TransitionType::SINE: return 1 - std::cos(t * PI_D / 2);
    case TransitionType::QUAD: return t * t;
    case TransitionType::CUBIC: return t * t * t;
    case TransitionType::QUART: return t * t * t * t;
    case TransitionType::QUINT: return t * t * t * t * t;
    case TransitionType::EXPO: return t <= 0 ? 0 : std::pow(2.0, 10 * (t - 1));
    case TransitionType::CIRC: return 1 - std::sqrt(std::max(0.0, 1 - t * t));
    case TransitionType::ELASTIC: {
      // OUT_IN asks for t = 0 at its midpoint, where the formula below would give about -0.0005
      // instead of 0.
      if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
      const double p = 0.3, s = p / 4;
      double u = t - 1;
      return -(std::pow(2.0, 10 * u) * std::sin((u - s) * (2 * PI_D) / p));
    }
    case TransitionType::BACK: {
      const double s = 1.70158;
      return t * t * ((s + 1) * t - s);
    }
    case TransitionType::BOUNCE: return 1 - bounce_out(1 - t);
    case TransitionType::SPRING: {
      // A damped overshoot; its "in" is the mirror of the spring's settle.
      double u = 1 - t;
      double out = (std::sin(u * PI_D * (0.2 + 2.5 * u * u * u)) * std::pow(1 - u, 2.2) + u) * (1 + 1.2 * (1 - u));
      return 1 - out;
    }
  }
  return t;
}
}  // namespace

double ease_value(TransitionType trans, EaseType ease, double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (ease) {
    case EaseType::IN: return ease_in(trans, t);
    case EaseType::OUT: return 1 - ease_in(trans, 1 - t);
    case EaseType::IN_OUT:
      // With QUAD, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
      return t < 0.5 ? ease_in(trans, 2 * t) / 2 : 1 - ease_in(trans, 2 - 2 * t) / 2;
    case EaseType::OUT_IN:
      return t < 0.5 ? (1 - ease_in(trans, 1 - 2 * t)) / 2 : 0.5 + ease_in(trans, 2 * t - 1) / 2;
  }
  return t;
}

}  // namespace engine

#pragma once

namespace engine {

enum class TransitionType { LINEAR, SINE, QUINT, QUART, QUAD, EXPO, ELASTIC, CUBIC, CIRC, BOUNCE, BACK, SPRING };
enum class EaseType { IN, OUT, IN_OUT, OUT_IN };

// The eased progress for t in [0, 1] (Penner's curves; 0 maps to 0 and 1 to 1).
double ease_value(TransitionType trans, EaseType ease, double t);

}  // namespace engine

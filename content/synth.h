#pragma once

#include <string>
#include <vector>

#include "content/output.h"
#include "content/rng.h"

namespace content {

constexpr int RATE = 44100;

// A mono signal in [-1, 1] and the handful of tools the sounds are made of.
struct Wave {
  std::vector<float> s;
  Wave() = default;
  explicit Wave(double seconds) : s(size_t(seconds * RATE), 0.f) {}
  size_t size() const { return s.size(); }
  double seconds() const { return double(s.size()) / RATE; }
  // Adds `o` starting at `at` seconds, scaled by `gain`.
  void mix(const Wave& o, double at, double gain = 1.0);
  void gain(double g);
  void normalize(double peak = 0.8);
  void fade(double in_s, double out_s);
  // Crossfades the tail into the head so the file loops without a click.
  void make_loop(double xfade_s);
};

Wave noise(double seconds, Rng& r);
// Tone with a frequency glide from f0 to f1; shape 0 sine, 1 saw, 2 square, 3 triangle.
Wave tone(double seconds, double f0, double f1, int shape = 0, double vibrato_hz = 0,
          double vibrato_depth = 0);
void lowpass(Wave& w, double hz);
void highpass(Wave& w, double hz);
// Resonant band-pass (biquad), q around 1..20.
void bandpass(Wave& w, double hz, double q);
// Band-pass whose centre glides from f0 to f1.
void sweep_bandpass(Wave& w, double f0, double f1, double q);
// Envelope: attack then exponential decay with time constant `decay`.
void env_exp(Wave& w, double attack, double decay);
// Attack, hold at 1, release (linear), over the wave's length.
void env_ahr(Wave& w, double attack, double release);
void tremolo(Wave& w, double hz, double depth);
void distort(Wave& w, double drive);
// A short plain reverb of a few combs, for space.
void reverb(Wave& w, double mix, double room = 0.5);

// Writes 16-bit PCM mono 44.1 kHz.
void write_wav(Output& out, const std::string& path, const Wave& w);

}  // namespace content

/*
 * Builds sounds as arrays of float samples and packs them into WAV bytes. noise and tone create a
 * Wave; the filters, envelopes, distort and reverb change it in place, and Wave::mix lays one over
 * another. Samples are not clamped between steps, so sums may pass 1: normalize can bring the peak
 * down, and write_wav clips whatever is still too loud. Filter state starts at zero on each call,
 * so a signal has to be filtered whole, not in pieces.
 */
#include "content/synth.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {
constexpr double PI2 = 6.283185307179586;
}

void Wave::mix(const Wave& o, double at, double g) {
  size_t off = size_t(std::max(0.0, at) * RATE);
  if (off + o.size() > s.size()) s.resize(off + o.size(), 0.f);
  for (size_t i = 0; i < o.size(); ++i) s[off + i] += float(o.s[i] * g);
}

void Wave::gain(double g) {
  for (auto& v : s) v = float(v * g);
}

void Wave::normalize(double peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::abs(v));
  // A silent wave has no peak to divide by, so it is left as it is.
  if (m > 1e-9f) gain(peak / m);
}

void Wave::fade(double in_s, double out_s) {
  size_t a = size_t(in_s * RATE), b = size_t(out_s * RATE);
  for (size_t i = 0; i < a && i < s.size(); ++i) s[i] *= float(double(i) / a);
  for (size_t i = 0; i < b && i < s.size(); ++i) s[s.size() - 1 - i] *= float(double(i) / b);
}

void Wave::make_loop(double xfade_s) {
  size_t n = size_t(xfade_s * RATE);
  // If head and tail overlapped, the fade would read samples it had already changed, so a wave
  // this short stays unlooped.
  if (n * 2 >= s.size()) return;
  // The last n samples fade out over the first n, which fade in; the head is
  // then dropped, so the end runs straight into the start.
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / n;
    // Square roots keep a² + b² at 1, which holds the loudness of unrelated material; halfway both
    // are 0.707.
    double a = std::sqrt(t), b = std::sqrt(1 - t);
    s[s.size() - n + i] = float(s[s.size() - n + i] * b + s[i] * a);
  }
  s.erase(s.begin(), s.begin() + long(n));
}

Wave noise(double seconds, Rng& r) {
  Wave w(seconds);
  for (auto& v : w.s) v = float(r.real() * 2 - 1);
  return w;
}

Wave tone(double seconds, double f0, double f1, int shape, double vib_hz, double vib_depth) {
  Wave w(seconds);
  double ph = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / w.size();
    // The glide is geometric, so 440 to 110 passes 220 halfway. f0 must not be 0.
    double f = f0 * std::pow(f1 / f0, t);
    if (vib_hz > 0) f *= 1 + vib_depth * std::sin(PI2 * vib_hz * double(i) / RATE);
    // Phase is summed step by step, not computed from the time, so a changing f causes no jumps.
    ph += f / RATE;
    ph -= std::floor(ph);
    double v = 0;
    switch (shape) {
      case 0:
        v = std::sin(PI2 * ph);
        break;
      case 1:
        v = 2 * ph - 1;
        break;
      case 2:
        v = ph < 0.5 ? 0.7 : -0.7;
        break;
      default:
        v = 4 * std::abs(ph - 0.5) - 1;
        break;
    }
    w.s[i] = float(v);
  }
  return w;
}

void lowpass(Wave& w, double hz) {
  double a = 1 - std::exp(-PI2 * hz / RATE), y = 0;
  for (auto& v : w.s) v = float(y += a * (v - y));
}

void highpass(Wave& w, double hz) {
  double a = 1 - std::exp(-PI2 * hz / RATE), y = 0;
  for (auto& v : w.s) {
    y += a * (v - y);
    v = float(v - y);
  }
}

namespace {
struct Biquad {
  double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  // Sets the coefficients and leaves the history x1 to y2 alone, so it may be called in
  // mid-signal. The centre is held to 20..19845 Hz, below half the sample rate; q must not be 0.
  void band(double hz, double q) {
    double w0 = PI2 * std::clamp(hz, 20.0, RATE * 0.45) / RATE, al = std::sin(w0) / (2 * q), a0 = 1 + al;
    b0 = al / a0, b1 = 0, b2 = -al / a0, a1 = -2 * std::cos(w0) / a0, a2 = (1 - al) / a0;
  }
  double run(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};
}  // namespace

void bandpass(Wave& w, double hz, double q) {
  Biquad b{};
  b.band(hz, q);
  for (auto& v : w.s) v = float(b.run(v));
}

void sweep_bandpass(Wave& w, double f0, double f1, double q) {
  Biquad b{};
  for (size_t i = 0; i < w.size(); ++i) {
    // Retuning about every 0.7 ms spares a sin, cos and pow per sample; the kept history joins the
    // steps.
    if (i % 32 == 0) {
      double t = double(i) / w.size();
      b.band(f0 * std::pow(f1 / f0, t), q);
    }
    w.s[i] = float(b.run(w.s[i]));
  }
}

void env_exp(Wave& w, double attack, double decay) {
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / RATE;
    double e = t < attack ? t / attack : std::exp(-(t - attack) / decay);
    w.s[i] = float(w.s[i] * e);
  }
}

void env_ahr(Wave& w, double attack, double release) {
  double len = w.seconds();
  for (size_t i = 0; i < w.size(); ++i) {
    double t = double(i) / RATE;
    // The lowest ramp wins, so an overlapping attack and release meet below 1. The 1e-4 floor lets
    // either be 0.
    double e = std::min({1.0, t / std::max(attack, 1e-4), (len - t) / std::max(release, 1e-4)});
    w.s[i] = float(w.s[i] * std::max(0.0, e));
  }
}

void tremolo(Wave& w, double hz, double depth) {
  for (size_t i = 0; i < w.size(); ++i)
    w.s[i] = float(w.s[i] * (1 - depth * 0.5 * (1 + std::sin(PI2 * hz * double(i) / RATE))));
}

void distort(Wave& w, double drive) {
  for (auto& v : w.s) v = float(std::tanh(v * drive) / std::tanh(drive));
}

void reverb(Wave& w, double mix, double room) {
  const int delays[4] = {1557, 1617, 1491, 1422};
  Wave wet(0);
  wet.s.assign(w.size() + size_t(RATE * room), 0.f);
  for (int d : delays) {
    std::vector<float> buf(size_t(d), 0.f);
    size_t k = 0;
    // A room of 0.5 gives 0.825. Feedback has to stay below 1 or the echoes would grow.
    double fb = 0.7 + 0.25 * room, lp = 0;
    for (size_t i = 0; i < wet.size(); ++i) {
      double in = i < w.size() ? w.s[i] : 0.0;
      double out = buf[k];
      lp += 0.4 * (out - lp);
      buf[k] = float(in + lp * fb);
      k = (k + 1) % buf.size();
      wet.s[i] += float(out * 0.25);
    }
  }
  w.s.resize(wet.size(), 0.f);
  for (size_t i = 0; i < w.size(); ++i) w.s[i] = float(w.s[i] * (1 - mix) + wet.s[i] * mix);
}

void write_wav(Output& out, const std::string& path, const Wave& w) {
  std::string b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&](uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); };
  uint32_t data = uint32_t(w.size() * 2);
  b += "RIFF";
  // The RIFF size counts what follows it: 36 header bytes plus the samples, 88200 bytes for one
  // second.
  u32(36 + data);
  b += "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(RATE), u32(RATE * 2), u16(2), u16(16);
  b += "data";
  u32(data);
  for (float v : w.s) u16(uint16_t(int16_t(std::lround(std::clamp(double(v), -1.0, 1.0) * 32767))));
  out.write_bytes(path, b, "sound");
}

}  // namespace content

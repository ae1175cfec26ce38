// "music_track": a calm, uneasy theme of about two minutes in A minor: a slow
// pad, a plucked arpeggio that comes and goes, a low bass, and space.
#include <cmath>

#include "content/generators.h"
#include "content/synth.h"

namespace content {

namespace {

double midi_hz(int n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

Wave pluck(Rng& r, double hz, double len) {
  // Karplus-Strong string with our own noise, so it is the same every run.
  Wave w(len);
  size_t period = size_t(RATE / hz);
  std::vector<float> buf(period);
  for (auto& v : buf) v = float(r.real() * 2 - 1);
  size_t k = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    float next = buf[(k + 1) % period];
    float out = buf[k];
    buf[k] = 0.497f * (out + next);
    k = (k + 1) % period;
    w.s[i] = out;
  }
  lowpass(w, 2500);
  return w;
}

Wave pad_note(double hz, double len) {
  Wave a = tone(len, hz * 0.997, hz * 0.997, 1), b = tone(len, hz * 1.004, hz * 1.004, 1);
  a.mix(b, 0, 1.0);
  lowpass(a, 700);
  lowpass(a, 900);
  env_ahr(a, len * 0.35, len * 0.4);
  return a;
}

}  // namespace

void generate_music(Output& out) {
  Rng r(0x30051c);
  const double bar = 60.0 / 68 * 4;  // 68 beats a minute, four beats a bar
  const double loop_len = 128.0, xfade = 3.0;
  Wave song(loop_len + xfade + 4);
  // Am, F, C, E; then Dm, Am, F, E: the E major keeps it from resting.
  const int chords[8][3] = {{57, 60, 64}, {53, 57, 60}, {48, 55, 64}, {52, 56, 59},
                            {50, 53, 57}, {57, 60, 64}, {53, 57, 60}, {52, 56, 59}};
  int bars = int((loop_len + xfade) / bar) + 1;
  for (int b = 0; b < bars; ++b) {
    const int* c = chords[b % 8];
    double t = b * bar;
    for (int k = 0; k < 3; ++k) song.mix(pad_note(midi_hz(c[k]), bar * 1.25), t, 0.10);
    Wave bass = tone(bar, midi_hz(c[0] - 12), midi_hz(c[0] - 12), 3);
    env_ahr(bass, 0.3, 0.8);
    lowpass(bass, 300);
    song.mix(bass, t, 0.22);
    // The arpeggio plays in the middle sections only.
    int section = (b / 8) % 4;
    if (section == 1 || section == 2) {
      const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
      for (int e = 0; e < 8; ++e) {
        int note = c[pattern[e]] + (e == 5 ? 12 : 0);
        if (section == 2 && e % 4 == 3) continue;
        song.mix(pluck(r, midi_hz(note + 12), 1.2), t + e * bar / 8, 0.16);
      }
    }
    // A thin high note now and then, for unease.
    if (b % 8 == 3 || b % 8 == 7) {
      Wave hi = tone(bar, midi_hz(c[2] + 24), midi_hz(c[2] + 24) * 0.985, 0, 4.5, 0.006);
      env_ahr(hi, bar * 0.5, bar * 0.45);
      song.mix(hi, t, 0.035);
    }
  }
  reverb(song, 0.28, 0.9);
  song.s.resize(size_t((loop_len + xfade) * RATE));
  song.make_loop(xfade);
  song.normalize(0.7);
  write_wav(out, "audio/music/music_track.wav", song);
}

}  // namespace content

// Every sound effect, synthesised: impacts, voices, weapons, steps, objects,
// ambience and the front end's clicks. audio/sounds.json indexes them.
#include <cmath>
#include <functional>

#include "content/generators.h"
#include "content/synth.h"

namespace content {

namespace {

// Collects the sound index while writing the files. A path added twice would keep only its later
// entry, and its file would be written twice.
struct Index {
  Json entries = Json::object();
  void add(Output& out, const std::string& path, Wave w, bool loop, double peak = 0.8) {
    // w is the function's own copy, so levelling and fading leave the caller's wave alone.
    w.normalize(peak);
    // One-shots get short fades so they neither start nor stop with a click. A loop is left out,
    // since a fade would be heard as a dip at every pass.
    if (!loop) w.fade(0.002, 0.01);
    write_wav(out, path, w);
    // Length is rounded to whole milliseconds: 1.23456 s is listed as 1.235.
    entries[path] = Json{{"loop", loop}, {"length", std::round(w.seconds() * 1000) / 1000}};
  }
};

// A tone falling to 0.45 of its starting pitch, 120 to 54 Hz for Impact.wav, under a dull noise
// burst. The noise decays in 0.4 of the body's time, so it marks the hit and the tone carries on.
Wave thud(Rng& r, double f0, double decay, double noise_amt, double len = 0.5) {
  Wave body = tone(len, f0, f0 * 0.45);
  env_exp(body, 0.002, decay);
  Wave n = noise(len, r);
  lowpass(n, 900);
  env_exp(n, 0.001, decay * 0.4);
  body.mix(n, 0, noise_amt);
  return body;
}

// The decay is a quarter of the length, so a longer splat also dies away more slowly. The tremolo
// breaks the noise into wet-sounding lumps.
Wave splat(Rng& r, double len, double hz) {
  Wave n = noise(len, r);
  bandpass(n, hz, 1.5);
  env_exp(n, 0.003, len / 4);
  tremolo(n, 38, 0.6);
  return n;
}

// Band-passed noise whose centre glides from f0 to f1; a rising pair sounds like something
// speeding past.
Wave whoosh(Rng& r, double len, double f0, double f1) {
  Wave n = noise(len, r);
  sweep_bandpass(n, f0, f1, 2.2);
  // The squared sine starts at zero, reaches 0.5 a quarter of the way in and 1 at the middle, then
  // falls back. Squaring also flattens the slope at both ends, so the sound swells in without an
  // edge.
  for (size_t i = 0; i < n.size(); ++i) {
    double t = double(i) / n.size();
    n.s[i] = float(n.s[i] * std::sin(3.14159 * t) * std::sin(3.14159 * t));
  }
  return n;
}

// A voice: a buzzy source through two formants.
Wave voice(Rng& r, double len, double f0, double f1, double formant1, double formant2, double rough) {
  // rough is used twice: as the level of the breath noise, and for the distortion, where 0.25
  // gives a drive of 1.75 and 1.0 gives 4.
  Wave src = tone(len, f0, f1, 1, 5.5, 0.03);
  Wave n = noise(len, r);
  lowpass(n, 1500);
  src.mix(n, 0, rough);
  // Each formant filters its own copy of the source. Running the filters one after the other would
  // leave only what both let through.
  Wave a = src, b = src;
  bandpass(a, formant1, 4);
  bandpass(b, formant2, 6);
  a.mix(b, 0, 0.6);
  distort(a, 1.0 + rough * 3);
  return a;
}

// Five partials at uneven ratios, which the ear takes for struck metal rather than a note. Base
// 700 gives 700, 1932, 3780, 6251 and 9310 Hz. Higher partials are quieter and shorter: with decay
// 0.08 the second lasts 0.05.
Wave metal(Rng& r, double len, double base, double decay) {
  Wave w(len);
  const double ratios[5] = {1.0, 2.76, 5.4, 8.93, 13.3};
  for (int k = 0; k < 5; ++k) {
    Wave p = tone(len, base * ratios[k], base * ratios[k]);
    env_exp(p, 0.0005, decay / (1 + k * 0.6));
    w.mix(p, 0, 1.0 / (1 + k));
  }
  // The very short bright noise is the strike itself; without it the partials would ring with no
  // contact.
  Wave n = noise(0.02, r);
  highpass(n, 3000);
  w.mix(n, 0, 0.8);
  return w;
}

// The decay is a sixth of the length, about 8 ms for the default 0.05 s, so the sound has nearly
// gone when the wave ends.
Wave click(Rng& r, double hz, double len = 0.05) {
  Wave n = noise(len, r);
  bandpass(n, hz, 5);
  env_exp(n, 0.0005, len / 6);
  return n;
}

// Lays copies of a short sound over total seconds, calling one() afresh for each so that no two
// need be alike. one() draws from the same generator as the spacing, and k counts the copies from
// 0. every must be positive or the loop would not end.
Wave repeat(Rng& r, double total, double every, const std::function<Wave(Rng&, int)>& one) {
  Wave w(total);
  int k = 0;
  // Gaps vary by 30 percent either way. Nothing starts in the last 0.3 s, which leaves room for
  // pieces shorter than that to finish.
  for (double t = 0.05; t < total - 0.3; t += every * r.range(0.7, 1.3)) w.mix(one(r, k++), t);
  w.s.resize(size_t(total * RATE));
  return w;
}

// Two thuds, the second lower and softer, 0.28 s after the first. Its own generator means it takes
// no draws from the shared one, so changing it leaves the other sounds as they were.
Wave heartbeat() {
  Wave w(1.0);
  Rng r(5);
  w.mix(thud(r, 60, 0.06, 0.1, 0.25), 0.0);
  w.mix(thud(r, 52, 0.08, 0.1, 0.3), 0.28, 0.7);
  // Exactly one second, so the loop runs at 60 beats a minute. The thuds are over by 0.58 s, which
  // puts the seam in the quiet part.
  w.s.resize(RATE);
  lowpass(w, 300);
  return w;
}

void player(Output& out, Index& ix, Rng& r) {
  const std::string P = "audio/player/";
  ix.add(out, P + "Impact.wav", thud(r, 120, 0.09, 0.6), false);
  for (int k = 1; k <= 2; ++k) {
    Wave w = thud(r, 110, 0.08, 0.4);
    w.mix(splat(r, 0.35, 700 + 300 * k), 0.01, 0.9);
    ix.add(out, P + "ImpactBleed" + std::to_string(k) + ".wav", w, false);
  }
  ix.add(out, P + "ImpactPunch.wav", thud(r, 150, 0.05, 0.9, 0.3), false);
  ix.add(out, P + "Swing.wav", whoosh(r, 0.32, 400, 2200), false, 0.6);
  Wave fall = thud(r, 70, 0.18, 0.7, 0.8);
  fall.mix(thud(r, 90, 0.08, 0.8, 0.4), 0.14, 0.6);
  ix.add(out, P + "FallBody.wav", fall, false);
  for (int k = 1; k <= 3; ++k) {
    Wave s = voice(r, 1.1, 520 + 60 * k, 300, 900 + 150 * k, 2600, 0.25);
    env_ahr(s, 0.03, 0.6);
    reverb(s, 0.2);
    ix.add(out, P + "Scream" + std::to_string(k) + ".wav", s, false, 0.7);
  }
  // k % 3 steps the splat's centre through 500, 650 and 800 Hz, so neighbouring bites differ.
  Wave gnaw = repeat(r, 4.0, 0.32, [](Rng& g, int k) {
    Wave w = splat(g, 0.2, 500 + 150 * (k % 3));
    Wave c = click(g, 1800, 0.04);
    w.mix(c, 0.02, 0.6);
    return w;
  });
  // Index::add() puts no fades on a loop, so the seam has to be dealt with here, before the wave
  // is handed over.
  gnaw.make_loop(0.1);
  ix.add(out, P + "ZombieEating.wav", gnaw, true, 0.6);
  ix.add(out, P + "Heart.wav", heartbeat(), true, 0.8);
  // The two tones are about 1.41 apart in frequency, a tritone, and both sag slightly in pitch,
  // which gives the sting its harshness.
  Wave sting = tone(0.9, 880, 840, 3);
  Wave s2 = tone(0.9, 1244, 1180, 0);
  sting.mix(s2, 0, 0.6);
  env_exp(sting, 0.005, 0.25);
  reverb(sting, 0.3);
  ix.add(out, P + "Stab1.wav", sting, false, 0.6);
  Wave chew = repeat(r, 3.0, 0.28, [](Rng& g, int) {
    Wave w = noise(0.12, g);
    bandpass(w, 1200, 2);
    env_exp(w, 0.01, 0.04);
    return w;
  });
  chew.make_loop(0.08);
  ix.add(out, P + "Eat.wav", chew, true, 0.5);
  Wave gulp = repeat(r, 3.0, 0.5, [](Rng& g, int) {
    Wave w = tone(0.14, 180, 420);
    env_exp(w, 0.01, 0.05);
    Wave n = noise(0.14, g);
    lowpass(n, 400);
    env_exp(n, 0.01, 0.04);
    w.mix(n, 0, 0.3);
    return w;
  });
  gulp.make_loop(0.08);
  ix.add(out, P + "Drinking.wav", gulp, true, 0.5);
  Wave death = thud(r, 90, 0.3, 0.6, 1.0);
  death.mix(voice(r, 0.6, 300, 160, 700, 2200, 0.4), 0.02, 0.5);
  ix.add(out, P + "DeathSFX.wav", death, false);
  // A short sad tune: a falling minor line on a soft triangle.
  Wave tune(4.0);
  const double notes[6] = {440, 392, 349.2, 329.6, 293.7, 220};
  for (int k = 0; k < 6; ++k) {
    Wave n = tone(0.9, notes[k], notes[k], 3);
    env_exp(n, 0.02, 0.35);
    // Notes start 0.55 s apart and last 0.9 s, so each overlaps the next. The last starts at 2.75
    // s and ends at 3.65 s, inside the four-second wave.
    tune.mix(n, k * 0.55, 0.7);
  }
  reverb(tune, 0.35, 0.8);
  ix.add(out, P + "Tunedeath.wav", tune, false, 0.6);
  // Footsteps: one step each, about 0.3 s.
  for (int k = 1; k <= 3; ++k) {
    Wave w = noise(0.3, r);
    bandpass(w, 1800 + k * 200, 0.8);
    env_exp(w, 0.01, 0.05);
    Wave t = thud(r, 90, 0.03, 0.3, 0.3);
    w.mix(t, 0, 0.4);
    ix.add(out, P + "walk/walk_grass_" + std::to_string(k) + ".wav", w, false, 0.5);
  }
  // Numbering runs from 2 to 5, so there is no walk_road_1.
  for (int k = 2; k <= 5; ++k) {
    Wave w = click(r, 2600 + k * 150, 0.3);
    w.mix(thud(r, 140 + k * 8, 0.025, 0.5, 0.3), 0, 0.8);
    ix.add(out, P + "walk/walk_road_" + std::to_string(k) + ".wav", w, false, 0.5);
  }
  // The narrow band, 310 to 400 Hz, makes the noise ring like a hollow board, where the grass
  // steps use a wide one.
  for (int k = 1; k <= 4; ++k) {
    Wave w = noise(0.3, r);
    bandpass(w, 280 + k * 30, 9);
    env_exp(w, 0.002, 0.05);
    w.mix(click(r, 1200, 0.2), 0, 0.3);
    ix.add(out, P + "walk/walk_house_" + std::to_string(k) + ".wav", w, false, 0.5);
  }
}

void shotgun(Output& out, Index& ix, Rng& r) {
  const std::string P = "audio/shotgun/";
  Wave blast = noise(1.4, r);
  lowpass(blast, 3500);
  env_exp(blast, 0.001, 0.12);
  blast.mix(thud(r, 80, 0.2, 0.2, 1.0), 0, 1.2);
  // Distortion comes before reverb, so the echo is of an already harsh blast and is not itself
  // crushed.
  distort(blast, 2.0);
  reverb(blast, 0.25, 0.7);
  ix.add(out, P + "ShotgunFire.wav", blast, false, 0.9);
  // Two metal clacks with a slide between them. The first variant's file name carries no number,
  // the others end in 2 and 3; several sets below are named the same way.
  for (int k = 1; k <= 3; ++k) {
    Wave w(0.45);
    w.mix(metal(r, 0.15, 1100 + 90 * k, 0.03), 0.0);
    w.mix(whoosh(r, 0.12, 800, 2500), 0.05, 0.4);
    w.mix(metal(r, 0.2, 900 + 70 * k, 0.04), 0.2 + 0.02 * k);
    ix.add(out, P + (k == 1 ? std::string("ShotgunPump") : "ShotgunPump" + std::to_string(k)) + ".wav", w,
           false, 0.7);
  }
  for (int k = 1; k <= 3; ++k) {
    Wave w(0.35);
    w.mix(click(r, 2200 + 200 * k, 0.06), 0.0);
    w.mix(whoosh(r, 0.1, 1500, 3000), 0.03, 0.3);
    w.mix(metal(r, 0.15, 1500 + 100 * k, 0.02), 0.12);
    ix.add(out, P + "ShotgunReload" + std::to_string(k) + ".wav", w, false, 0.6);
  }
  for (int k = 1; k <= 2; ++k)
    ix.add(out, P + "ShotgunUnloaded" + std::to_string(k) + ".wav", metal(r, 0.15, 2400 + 300 * k, 0.015),
           false, 0.5);
}

void zombie(Output& out, Index& ix, Rng& r) {
  const std::string P = "audio/zombie/";
  // Pitch, length and tremolo rate all rise with k, from 1.8 s to 2.8 s, so the six growls are
  // clearly different.
  for (int k = 1; k <= 6; ++k) {
    Wave g = voice(r, 1.6 + 0.2 * k, 80 + 8 * k, 60 + 5 * k, 420 + 40 * k, 1100, 0.7);
    tremolo(g, 6 + k, 0.5);
    env_ahr(g, 0.2, 0.5);
    ix.add(out, P + "ZombieGrowling" + std::to_string(k) + ".wav", g, false, 0.6);
  }
  // Shorter, higher and rougher than the idle growls: 0.95 to 1.4 s, starting at 150 to 240 Hz and
  // falling to 90.
  for (int k = 1; k <= 10; ++k) {
    Wave g = voice(r, 0.9 + 0.05 * k, 140 + 10 * k, 90, 600 + 30 * k, 1500, 1.0);
    tremolo(g, 11, 0.35);
    env_ahr(g, 0.05, 0.35);
    ix.add(out,
           P + (k == 1 ? std::string("ZombieGrowlingChasing") : "ZombieGrowlingChasing" + std::to_string(k)) +
               ".wav",
           g, false, 0.7);
  }
  ix.add(out, P + "ZombieImpact.wav", thud(r, 100, 0.1, 0.7), false);
  ix.add(out, P + "ImpactPunch.wav", thud(r, 140, 0.05, 0.9, 0.3), false);
  for (int k = 1; k <= 3; ++k) {
    Wave b(0.5);
    b.mix(click(r, 1600 + 200 * k, 0.08), 0.0);
    b.mix(splat(r, 0.3, 800), 0.02, 0.8);
    ix.add(out, P + (k == 1 ? std::string("Zombiebite") : "Zombiebite" + std::to_string(k)) + ".wav", b,
           false, 0.7);
  }
  for (int k = 1; k <= 3; ++k)
    ix.add(out, P + "Splat" + std::to_string(k) + ".wav", splat(r, 0.4, 500 + 250 * k), false, 0.7);
  for (int k = 1; k <= 4; ++k) {
    Wave g = voice(r, 0.4, 120 + 15 * k, 90, 500, 1300, 0.9);
    env_exp(g, 0.01, 0.12);
    ix.add(out, P + "Zombiehit" + std::to_string(k) + ".wav", g, false, 0.7);
  }
}

void chicken(Output& out, Index& ix, Rng& r) {
  const std::string P = "audio/chicken/";
  for (int k = 1; k <= 4; ++k) {
    Wave w(0.9);
    // For k of 1 to 4 this gives 3, 4, 2 and 3 clucks. Four clucks end at 0.62 s, well inside the
    // 0.9 s wave.
    int n = 2 + k % 3;
    for (int c = 0; c < n; ++c) {
      Wave cl = voice(r, 0.09, 520 + 40 * k, 480, 1400, 3000, 0.3);
      env_exp(cl, 0.005, 0.03);
      w.mix(cl, 0.05 + c * 0.16);
    }
    ix.add(out,
           P + (k == 1 ? std::string("ChickenClucking") : "ChickenClucking" + std::to_string(k)) + ".wav", w,
           false, 0.6);
  }
  for (int k = 1; k <= 2; ++k) {
    Wave s = voice(r, 0.7, 900 + 100 * k, 500, 1800, 3500, 0.6);
    env_ahr(s, 0.01, 0.3);
    ix.add(out, P + (k == 1 ? std::string("ChickenDie") : "ChickenDie2") + ".wav", s, false, 0.7);
  }
}

void objects(Output& out, Index& ix, Rng& r) {
  const std::string P = "audio/objects/";
  Wave creak = tone(0.9, 180, 260, 1, 9, 0.08);
  bandpass(creak, 900, 3);
  Wave grain = noise(0.9, r);
  bandpass(grain, 1400, 4);
  creak.mix(grain, 0, 0.3);
  tremolo(creak, 23, 0.6);
  env_ahr(creak, 0.05, 0.2);
  ix.add(out, P + "Dooropen.wav", creak, false, 0.6);
  Wave shut = thud(r, 95, 0.12, 0.9, 0.6);
  shut.mix(click(r, 900, 0.1), 0.0, 0.5);
  ix.add(out, P + "Doorclose.wav", shut, false, 0.8);
  Wave glass(1.2);
  glass.mix(click(r, 4000, 0.15), 0, 1.0);
  // Fourteen small tones with random pitch, decay and start within the first half second stand for
  // the scattering shards.
  for (int k = 0; k < 14; ++k) {
    Wave p = tone(0.4, r.range(2500, 6500), r.range(2500, 6500));
    env_exp(p, 0.001, r.range(0.03, 0.12));
    glass.mix(p, r.range(0, 0.5), 0.25);
  }
  ix.add(out, P + "Bottlesmash.wav", glass, false, 0.7);
  // The tone only supplies a buffer of the right length; every sample is overwritten below.
  Wave siren = tone(6.0, 1, 1, 2);
  {
    // The pitch changes at each sample, so phase is summed step by step. Computing it as f * t
    // would make the pitch stray far outside its range. ph stays in 0 to 1, and f sweeps between
    // 500 and 1000 Hz every two seconds.
    double ph = 0;
    for (size_t i = 0; i < siren.size(); ++i) {
      double t = double(i) / RATE;
      double f = 750 + 250 * std::sin(6.2831853 * 0.5 * t);
      ph += f / RATE;
      ph -= std::floor(ph);
      siren.s[i] = float(ph < 0.5 ? 0.6 : -0.6);
    }
  }
  // Takes the hard edge off the square wave.
  lowpass(siren, 2500);
  siren.fade(0.05, 0.3);
  ix.add(out, P + "alarm_sound.wav", siren, false, 0.5);
  ix.add(out, P + "bear_trap_on.wav", metal(r, 0.5, 700, 0.08), false, 0.7);
  Wave snap = metal(r, 0.7, 520, 0.12);
  snap.mix(thud(r, 160, 0.04, 1.0, 0.3), 0, 0.8);
  ix.add(out, P + "bear_trap_actived.wav", snap, false, 0.8);
  // Ten seconds each and not looped in the file: the stove restarts them at a random offset.
  Wave sizzle = noise(10, r);
  highpass(sizzle, 3000);
  tremolo(sizzle, 3.3, 0.3);
  // The latest click starts before 9.9 s and lasts 0.02 s, so it ends inside the ten seconds.
  for (int k = 0; k < 120; ++k) sizzle.mix(click(r, r.range(3000, 7000), 0.02), r.range(0, 9.9), 1.5);
  sizzle.fade(0.2, 0.2);
  ix.add(out, P + "cooking_sound.wav", sizzle, false, 0.4);
  Wave fire = noise(10, r);
  // The low-pass runs before the crackles are mixed in, which keeps them bright over the dull
  // roar.
  lowpass(fire, 500);
  for (int k = 0; k < 220; ++k)
    fire.mix(click(r, r.range(800, 3000), 0.03), r.range(0, 9.9), r.range(0.5, 2.5));
  fire.fade(0.2, 0.2);
  ix.add(out, P + "burning_sound.wav", fire, false, 0.5);
}

void ambience(Output& out, Index& ix, Rng& r) {
  const std::string P = "audio/ambience/";
  Wave crick(8.4);
  for (double t = 0.1; t < 8.2; t += r.range(0.5, 0.9)) {
    // Three quick chirps make one call. Even a call begun just before 8.2 s ends by 8.36 s, inside
    // the wave.
    for (int p = 0; p < 3; ++p) {
      Wave c = tone(0.04, 4300, 4400);
      env_ahr(c, 0.005, 0.02);
      crick.mix(c, t + p * 0.06, 0.5);
    }
  }
  crick.make_loop(0.2);
  ix.add(out, P + "Cricket.wav", crick, true, 0.4);
  // Makes looping wind of len seconds; a larger gust gives deeper swells.
  auto wind = [&](double len, double gust) {
    Wave w = noise(len, r);
    lowpass(w, 500);
    Wave hi = noise(len, r);
    sweep_bandpass(hi, 500, 900, 1.5);
    w.mix(hi, 0, 0.3);
    // The two sines complete 2 and 3 whole cycles over len, so the gain is 0.6 at both ends and
    // the loop does not jump in level. With gust 0.4 it stays between 0.2 and 1.0, never reaching
    // silence.
    for (size_t i = 0; i < w.size(); ++i) {
      double t = double(i) / RATE;
      w.s[i] = float(w.s[i] *
                     (0.6 + gust * std::sin(6.2831853 * t / len * 2) * std::sin(6.2831853 * t / len * 3)));
    }
    w.make_loop(0.8);
    return w;
  };
  ix.add(out, P + "Wind.wav", wind(12, 0.25), true, 0.5);
  ix.add(out, P + "WeatherWind.wav", wind(12, 0.4), true, 0.6);
  Wave bird(5.0);
  for (double t = 0.2; t < 4.6; t += r.range(0.3, 0.7)) {
    double f = r.range(2500, 4200);
    Wave c = tone(0.12, f, f * r.range(1.1, 1.5), 0, 30, 0.05);
    env_ahr(c, 0.01, 0.06);
    bird.mix(c, t, 0.5);
  }
  reverb(bird, 0.2);
  ix.add(out, P + "Bird.wav", bird, false, 0.5);
  Wave rain = noise(10, r);
  lowpass(rain, 5000);
  highpass(rain, 400);
  for (int k = 0; k < 400; ++k) rain.mix(click(r, r.range(1500, 5000), 0.02), r.range(0, 9.8), 0.4);
  rain.make_loop(0.5);
  ix.add(out, P + "Rain.wav", rain, true, 0.5);
  Wave rumble = noise(12, r);
  lowpass(rumble, 120);
  // The squared sine repeats every 6 s: gain is 0.3 at 0, 6 and 12 s and 1.0 at 3 and 9 s. A whole
  // number of swells fits the loop.
  for (size_t i = 0; i < rumble.size(); ++i) {
    double t = double(i) / RATE;
    rumble.s[i] = float(rumble.s[i] * (0.3 + 0.7 * std::pow(std::sin(3.14159 * t / 6), 2)));
  }
  rumble.make_loop(0.6);
  ix.add(out, P + "Thunder.wav", rumble, true, 0.6);
  Wave clap = noise(3.0, r);
  lowpass(clap, 2500);
  env_exp(clap, 0.002, 0.25);
  // A slow low rumble under the crack, decaying over three times as slowly, so the clap rolls away
  // instead of stopping.
  Wave tail = noise(3.0, r);
  lowpass(tail, 150);
  env_exp(tail, 0.05, 0.9);
  clap.mix(tail, 0, 1.5);
  ix.add(out, P + "ThunderClap.wav", clap, false, 0.9);
  Wave dog(3.0);
  for (double t : {0.2, 0.55, 1.6}) {
    Wave b = voice(r, 0.18, 420, 300, 800, 1900, 0.8);
    env_exp(b, 0.005, 0.05);
    dog.mix(b, t);
  }
  // Dull filtering and a long reverb place the barks far off.
  lowpass(dog, 1500);
  reverb(dog, 0.4, 0.8);
  // Fixes the file at three seconds whatever length the reverb left.
  dog.s.resize(3 * RATE);
  ix.add(out, P + "DogAway.wav", dog, false, 0.4);
  Wave owl(3.0);
  for (double t : {0.2, 0.7, 0.95, 1.5}) {
    Wave h = tone(0.35, 410, 380);
    env_ahr(h, 0.08, 0.2);
    owl.mix(h, t, 0.6);
  }
  reverb(owl, 0.3, 0.7);
  owl.s.resize(3 * RATE);
  ix.add(out, P + "Owl.wav", owl, false, 0.4);
  Wave sea = noise(14, r);
  lowpass(sea, 900);
  // The fourth power narrows each crest and leaves a long lull: gain runs from 0.25 to 1.0 and is
  // only 0.44 a quarter of the way through a wave. Four 3.5 s waves fill the 14 s.
  for (size_t i = 0; i < sea.size(); ++i) {
    double t = double(i) / RATE;
    sea.s[i] = float(sea.s[i] * (0.25 + 0.75 * std::pow(std::sin(3.14159 * t / 3.5), 4)));
  }
  sea.make_loop(0.6);
  ix.add(out, P + "Sea.wav", sea, true, 0.5);
}

void ui(Output& out, Index& ix, Rng& r) {
  const std::string P = "audio/ui/";
  ix.add(out, P + "Press.wav", click(r, 3500, 0.04), false, 0.5);
  ix.add(out, P + "Release.wav", click(r, 2200, 0.05), false, 0.5);
  // Five rising notes, one for each Open file, indexed by k - 1.
  const double chime[5] = {523.3, 587.3, 659.3, 784, 880};
  for (int k = 1; k <= 5; ++k) {
    Wave w = whoosh(r, 0.45, 300, 1800 + 200 * k);
    w.gain(0.5);
    Wave c = tone(0.6, chime[k - 1], chime[k - 1], 3);
    env_exp(c, 0.005, 0.18);
    w.mix(c, 0.12, 0.5);
    reverb(w, 0.2, 0.5);
    ix.add(out, P + "Open" + std::to_string(k) + ".wav", w, false, 0.5);
  }
}

}  // namespace

// All groups draw from one generator in this order, so an extra draw in one sound changes those
// made after it. The index is written last, once every group has added its entries.
void generate_sounds(Output& out) {
  Index ix;
  Rng r(0x50d);
  player(out, ix, r);
  shotgun(out, ix, r);
  zombie(out, ix, r);
  chicken(out, ix, r);
  objects(out, ix, r);
  ambience(out, ix, r);
  ui(out, ix, r);
  // The music track is written by its own generator; list it here too.
  ix.entries["audio/music/music_track.wav"] = Json{{"loop", true}, {"length", 128.0}};
  // Keyed by bare name, not by path as the sounds are. Values are decibels: -20 plays at a tenth
  // of the amplitude.
  Json volumes{{"Cricket", -14}, {"Wind", -16}, {"Bird", -12}, {"Rain", -10},       {"Thunder", -12},
               {"DogAway", -18}, {"Owl", -16},  {"Sea", -20},  {"music_track", -26}};
  out.write_json("audio/sounds.json",
                 Json{{"sample_rate", RATE}, {"sounds", ix.entries}, {"volume_db", volumes}}, "sound_index");
}

}  // namespace content

// qb_sound_gen: synthesizes the game's sound clips as WAV files at build time.
//
//   qb_sound_gen <output directory>     writes <dir>/build0.wav ... <dir>/fall.wav
//
// Each clip is a few layers: oscillators with pitch envelopes, noise through a filter whose cutoff
// moves, each with its own loudness envelope, then a soft clip that keeps it loud. Phone speakers
// give almost nothing below 300 Hz, so every clip keeps its weight in the middle of the spectrum and
// uses low notes only as a layer under it. Noise comes from a fixed generator, so the output is the
// same on every build and nobody has to keep binary audio in the repository.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/wav.h"

namespace {

constexpr int RATE = 22050;
constexpr double PI = 3.14159265358979323846;
constexpr double PEAK = 0.89;  // headroom: two sources may sound at once

/// A clip being mixed, in linear amplitude.
struct Clip {
    std::vector<double> samples;
    void Reserve(double seconds) {
        size_t n = static_cast<size_t>(seconds * RATE);
        if (samples.size() < n) samples.resize(n, 0.0);
    }
};

/// A value that moves exponentially from `from` to `to` over `seconds`, then stays.
struct Sweep {
    double from = 1, to = 1, seconds = 1;
    double At(double t) const { return from * std::pow(to / from, std::min(t / seconds, 1.0)); }
};

/// Loudness over time: a linear attack, then an exponential decay with time constant `decay`,
/// optionally held at full first; a short fade at the end keeps the clip from ending on a click.
struct Envelope {
    double attack = 0.002, hold = 0, decay = 0.1, seconds = 0.2;
    double At(double t) const {
        if (t >= seconds) return 0;
        double a = t < attack ? t / attack : 1.0;
        double d = t < attack + hold ? 1.0 : std::exp(-(t - attack - hold) / decay);
        return a * d * std::min(1.0, (seconds - t) / 0.004);
    }
};

/// The same pseudo-random noise on every build.
struct Noise {
    uint32_t state = 1;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
};

/// A state-variable filter (topology-preserving form), stable for any cutoff below Nyquist.
struct Filter {
    enum class Kind { Low, Band, High } kind = Kind::Low;
    double ic1 = 0, ic2 = 0;
    double Step(double x, double cutoff, double q) {
        double g = std::tan(PI * std::min(cutoff, RATE * 0.45) / RATE), k = 1.0 / q;
        double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        double v3 = x - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1, ic2 = 2 * v2 - ic2;
        switch (kind) {
            case Kind::Low:
                return v2;
            case Kind::Band:
                return v1;
            case Kind::High:
                return x - k * v1 - v2;
        }
        return v2;
    }
};

enum class Wave { Sine, Triangle, Square, Saw };

/// One oscillator layer: a wave whose pitch follows a sweep, with partials above the first.
struct Tone {
    Wave wave = Wave::Sine;
    Sweep pitch{440, 440, 1};
    Envelope env;
    double gain = 1;
    double vibratoHz = 0, vibratoDepth = 0;  // depth as a fraction of the pitch
    std::vector<double> partials = {1.0};
};

double Shape(Wave w, double phase) {
    const double p = phase / (2 * PI) - std::floor(phase / (2 * PI));
    switch (w) {
        case Wave::Sine:
            return std::sin(phase);
        case Wave::Triangle:
            return 4 * std::abs(p - 0.5) - 1;
        case Wave::Square:  // softened, so it does not alias harshly at this rate
            return std::tanh(3 * std::sin(phase));
        case Wave::Saw:
            return 2 * p - 1;
    }
    return 0;
}

void Mix(Clip& clip, double at, const Tone& t) {
    clip.Reserve(at + t.env.seconds);
    const size_t start = static_cast<size_t>(at * RATE), count = static_cast<size_t>(t.env.seconds * RATE);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double time = static_cast<double>(i) / RATE;
        double f = t.pitch.At(time);
        if (t.vibratoHz > 0) f *= 1.0 + t.vibratoDepth * std::sin(2 * PI * t.vibratoHz * time);
        phase += 2 * PI * f / RATE;
        double v = 0;
        for (size_t h = 0; h < t.partials.size(); ++h)
            v += t.partials[h] * Shape(t.wave, phase * static_cast<double>(h + 1));
        clip.samples[start + i] += t.gain * t.env.At(time) * v;
    }
}

/// One noise layer through a filter whose cutoff follows a sweep.
struct Hiss {
    Filter::Kind filter = Filter::Kind::Band;
    Sweep cutoff{1000, 1000, 1};
    double q = 1;
    Envelope env;
    double gain = 1;
    uint32_t seed = 1;
};

void Mix(Clip& clip, double at, const Hiss& h) {
    clip.Reserve(at + h.env.seconds);
    const size_t start = static_cast<size_t>(at * RATE), count = static_cast<size_t>(h.env.seconds * RATE);
    Noise noise{h.seed};
    Filter f{h.filter};
    for (size_t i = 0; i < count; ++i) {
        const double time = static_cast<double>(i) / RATE;
        clip.samples[start + i] += h.gain * h.env.At(time) * f.Step(noise.Next(), h.cutoff.At(time), h.q);
    }
}

/// Soft clip with `drive`, then scaled to the peak: loud without hard clipping.
qb::PcmAudio Finish(const Clip& clip, double drive) {
    std::vector<double> s = clip.samples;
    double peak = 0;
    for (double v : s) peak = std::max(peak, std::abs(v));
    if (peak > 0)
        for (double& v : s) v = std::tanh(drive * v / peak);
    peak = 0;
    for (double v : s) peak = std::max(peak, std::abs(v));
    const double scale = peak > 0 ? PEAK / peak : 0;
    qb::PcmAudio pcm;
    pcm.sampleRate = RATE;
    pcm.channels = 1;
    pcm.samples.reserve(s.size());
    for (double v : s) pcm.samples.push_back(static_cast<int16_t>(std::lround(v * scale * 32767.0)));
    return pcm;
}

Envelope Env(double attack, double decay, double seconds, double hold = 0) {
    return {.attack = attack, .hold = hold, .decay = decay, .seconds = seconds};
}

// --- The clips -------------------------------------------------------------------------------

/// A brick snapping into place: a wooden knock, a click, and a note of the major pentatonic scale
/// from C5 that climbs with each piece.
Clip BuildNote(int step) {
    static constexpr double NOTES[] = {523.25, 587.33, 659.25, 783.99, 880.00};
    const double n = NOTES[step];
    Clip c;
    Mix(c, 0,
        Tone{.wave = Wave::Triangle,
             .pitch = {n * 1.03, n, 0.02},
             .env = Env(0.002, 0.06, 0.2),
             .gain = 0.8,
             .partials = {1.0, 0.3}});
    Mix(c, 0,
        Hiss{.filter = Filter::Kind::Band,
             .cutoff = {900, 600, 0.05},
             .q = 4,
             .env = Env(0.001, 0.018, 0.08),
             .gain = 2.2,
             .seed = 7u + static_cast<uint32_t>(step)});
    Mix(c, 0,
        Hiss{.filter = Filter::Kind::High,
             .cutoff = {3500, 3500, 1},
             .q = 0.7,
             .env = Env(0.0005, 0.004, 0.02),
             .gain = 0.5,
             .seed = 3});
    return c;
}

/// A brick picked up: a bright two-note chime with a bell's inharmonic partial and a sparkle.
Clip Collect() {
    Clip c;
    for (auto [at, hz] : {std::pair{0.0, 987.77}, std::pair{0.055, 1479.98}}) {
        Mix(c, at,
            Tone{.pitch = {hz, hz, 1}, .env = Env(0.002, 0.07, 0.16), .gain = 0.7, .partials = {1.0, 0.3}});
        Mix(c, at, Tone{.pitch = {hz * 2.76, hz * 2.76, 1}, .env = Env(0.001, 0.025, 0.08), .gain = 0.25});
    }
    Mix(c, 0,
        Hiss{.filter = Filter::Kind::High,
             .cutoff = {5000, 3000, 0.15},
             .q = 0.8,
             .env = Env(0.002, 0.05, 0.18),
             .gain = 0.25,
             .seed = 11});
    return c;
}

/// A coin: the two-step square-ish blip, its brightness closing down, with a shimmer after it.
Clip Coin() {
    Clip c;
    Mix(c, 0,
        Tone{.wave = Wave::Square,
             .pitch = {987.77, 987.77, 1},
             .env = Env(0.002, 1.0, 0.075, 0.06),
             .gain = 0.5});
    Mix(c, 0.075,
        Tone{.wave = Wave::Square,
             .pitch = {1318.5, 1318.5, 1},
             .env = Env(0.002, 0.12, 0.34),
             .gain = 0.55,
             .vibratoHz = 9,
             .vibratoDepth = 0.004});
    Mix(c, 0.075,
        Hiss{.filter = Filter::Kind::High,
             .cutoff = {7000, 4000, 0.3},
             .q = 0.7,
             .env = Env(0.01, 0.12, 0.34),
             .gain = 0.2,
             .seed = 13});
    return c;
}

/// Something heavy landing: a falling thud with a knock on top and a puff of dust.
Clip Drop() {
    Clip c;
    Mix(c, 0,
        Tone{.pitch = {280, 120, 0.18},
             .env = Env(0.002, 0.06, 0.32),
             .gain = 0.35,
             .partials = {1.0, 0.7, 0.4}});
    Mix(c, 0,
        Hiss{.filter = Filter::Kind::Band,
             .cutoff = {900, 420, 0.12},
             .q = 2.5,
             .env = Env(0.001, 0.04, 0.2),
             .gain = 2.4,
             .seed = 17});
    Mix(c, 0.01,
        Hiss{.filter = Filter::Kind::Low,
             .cutoff = {2500, 500, 0.25},
             .q = 0.7,
             .env = Env(0.01, 0.09, 0.3),
             .gain = 0.5,
             .seed = 19});
    return c;
}

/// A hit: a sharp smack of filtered noise whose band falls fast, a driven body under it, a click.
Clip Punch() {
    Clip c;
    Mix(c, 0,
        Hiss{.filter = Filter::Kind::Band,
             .cutoff = {2400, 600, 0.07},
             .q = 1.6,
             .env = Env(0.0008, 0.035, 0.18),
             .gain = 3.0,
             .seed = 23});
    Mix(c, 0,
        Tone{.pitch = {320, 140, 0.12},
             .env = Env(0.001, 0.06, 0.22),
             .gain = 0.45,
             .partials = {1.0, 0.6, 0.3}});
    Mix(c, 0,
        Hiss{.filter = Filter::Kind::High,
             .cutoff = {4000, 4000, 1},
             .q = 0.7,
             .env = Env(0.0003, 0.003, 0.015),
             .gain = 0.8,
             .seed = 29});
    return c;
}

/// The celebration: a rising whoosh, a bang, then crackles and sparkles on an E major chord.
Clip Firework() {
    Clip c;
    Mix(c, 0,
        Hiss{.filter = Filter::Kind::Band,
             .cutoff = {500, 3500, 0.35},
             .q = 3,
             .env = Env(0.3, 0.03, 0.36),
             .gain = 1.2,
             .seed = 31});
    Mix(c, 0, Tone{.pitch = {600, 1700, 0.35}, .env = Env(0.25, 0.05, 0.36), .gain = 0.15});
    Mix(c, 0.35,
        Hiss{.filter = Filter::Kind::Low,
             .cutoff = {4000, 300, 0.3},
             .q = 0.8,
             .env = Env(0.001, 0.12, 0.5),
             .gain = 2.0,
             .seed = 37});
    Mix(c, 0.35,
        Tone{.pitch = {150, 55, 0.2}, .env = Env(0.001, 0.08, 0.3), .gain = 0.8, .partials = {1.0, 0.5}});
    static constexpr double SPARKLES[][2] = {{0.42, 2637.0}, {0.48, 1975.5}, {0.55, 3322.4}, {0.62, 2489.0},
                                             {0.70, 1661.2}, {0.79, 2960.0}, {0.88, 2217.5}};
    uint32_t seed = 41;
    for (auto [at, hz] : SPARKLES) {
        Mix(c, at, Tone{.pitch = {hz, hz, 1}, .env = Env(0.002, 0.04, 0.15), .gain = 0.3});
        Mix(c, at + 0.02,
            Hiss{.filter = Filter::Kind::High,
                 .cutoff = {5000, 5000, 1},
                 .q = 0.7,
                 .env = Env(0.0005, 0.006, 0.03),
                 .gain = 0.6,
                 .seed = seed++});
    }
    return c;
}

/// A button: a short bright tick on a little falling tone.
Clip Tap() {
    Clip c;
    Mix(c, 0,
        Hiss{.filter = Filter::Kind::Band,
             .cutoff = {3000, 2200, 0.03},
             .q = 3,
             .env = Env(0.0005, 0.008, 0.05),
             .gain = 2.0,
             .seed = 43});
    Mix(c, 0,
        Tone{.pitch = {1500, 1050, 0.04},
             .env = Env(0.001, 0.015, 0.06),
             .gain = 0.6,
             .partials = {1.0, 0.2}});
    return c;
}

/// A spring: a rising tone through a resonant filter that rises with it, wobbling.
Clip Bounce() {
    Clip c;
    Clip body;
    Mix(body, 0,
        Tone{.wave = Wave::Saw,
             .pitch = {170, 440, 0.3},
             .env = Env(0.004, 0.16, 0.36),
             .gain = 0.6,
             .vibratoHz = 16,
             .vibratoDepth = 0.05});
    Filter f{Filter::Kind::Low};
    const Sweep cutoff{600, 2400, 0.3};
    c.Reserve(0.36);
    for (size_t i = 0; i < body.samples.size(); ++i)
        c.samples[i] += f.Step(body.samples[i], cutoff.At(static_cast<double>(i) / RATE), 4);
    Mix(c, 0, Tone{.pitch = {340, 880, 0.3}, .env = Env(0.004, 0.14, 0.36), .gain = 0.35});
    return c;
}

/// Falling away: a whistle sliding down and a wind that follows it.
Clip Fall() {
    Clip c;
    Mix(c, 0,
        Tone{.pitch = {1400, 280, 0.9},
             .env = Env(0.03, 0.7, 0.95),
             .gain = 0.7,
             .vibratoHz = 6,
             .vibratoDepth = 0.015,
             .partials = {1.0, 0.15}});
    Mix(c, 0,
        Hiss{.filter = Filter::Kind::Band,
             .cutoff = {2400, 500, 0.9},
             .q = 2,
             .env = Env(0.15, 0.6, 0.95),
             .gain = 1.4,
             .seed = 47});
    return c;
}

bool Write(const std::filesystem::path& file, const Clip& clip, double drive) {
    std::vector<uint8_t> bytes = qb::EncodeWav(Finish(clip, drive));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "qb_sound_gen: cannot write %s\n", file.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qb_sound_gen <output directory>\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "qb_sound_gen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    // File names are the resource paths' last parts, case included ("Sounds/Firework"); the drive
    // is how hard each is pushed into the soft clip: hits hardest, chimes gently.
    struct Entry {
        std::string name;
        std::function<Clip()> make;
        double drive;
    };
    std::vector<Entry> clips = {
        {"collect1", Collect, 1.5},  {"coin", Coin, 1.5}, {"drop", Drop, 2.5},     {"punch", Punch, 3.0},
        {"Firework", Firework, 2.0}, {"Tap", Tap, 3.0},   {"bounce", Bounce, 1.8}, {"fall", Fall, 1.8},
    };
    for (int i = 0; i < 5; ++i)
        clips.push_back({"build" + std::to_string(i), [i] { return BuildNote(i); }, 2.0});
    bool ok = true;
    for (const Entry& e : clips) ok = Write(dir / (e.name + ".wav"), e.make(), e.drive) && ok;
    return ok ? 0 : 1;
}

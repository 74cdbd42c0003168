// qb_sound_gen: synthesizes the game's sound clips as WAV files at build time.
//
//   qb_sound_gen <output directory>     writes <dir>/build0.wav ... <dir>/fall.wav
//
// Every clip is a few decaying sine partials with pitch glides, so the output is the same on
// every build and nobody has to keep binary audio in the repository.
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
constexpr double PEAK = 0.7;  // headroom: two sources may sound at once

/// A clip being mixed, in seconds and linear amplitude.
struct Clip {
    std::vector<double> samples;

    void Reserve(double seconds) {
        size_t n = static_cast<size_t>(seconds * RATE);
        if (samples.size() < n) samples.resize(n, 0.0);
    }
};

/// One voice: a pitch that glides exponentially from `from` to `to` Hz, an attack, an
/// exponential decay with time constant `decay`, and partials (weights of harmonics 1, 2, ...).
struct Tone {
    double from = 440, to = 440;
    double seconds = 0.1;
    double attack = 0.004;
    double decay = 0.1;
    std::vector<double> partials = {1.0};
    double gain = 1.0;
    double vibratoHz = 0, vibratoDepth = 0;  // depth as a fraction of the pitch
};

double Envelope(const Tone& t, double time) {
    double a = time < t.attack ? time / t.attack : 1.0;
    double d = std::exp(-(time - std::min(time, t.attack)) / t.decay);
    // A short fade at the very end keeps the clip from ending on a click.
    double tail = std::min(1.0, (t.seconds - time) / 0.005);
    return a * d * std::max(0.0, tail);
}

void Mix(Clip& clip, double at, const Tone& t) {
    clip.Reserve(at + t.seconds);
    size_t start = static_cast<size_t>(at * RATE);
    size_t count = static_cast<size_t>(t.seconds * RATE);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        double time = static_cast<double>(i) / RATE;
        double f = t.from * std::pow(t.to / t.from, time / t.seconds);
        if (t.vibratoHz > 0) f *= 1.0 + t.vibratoDepth * std::sin(2 * PI * t.vibratoHz * time);
        phase += 2 * PI * f / RATE;
        double v = 0;
        for (size_t h = 0; h < t.partials.size(); ++h)
            v += t.partials[h] * std::sin(phase * static_cast<double>(h + 1));
        clip.samples[start + i] += t.gain * Envelope(t, time) * v;
    }
}

qb::PcmAudio Finish(const Clip& clip) {
    double peak = 0;
    for (double s : clip.samples) peak = std::max(peak, std::abs(s));
    double scale = peak > 0 ? PEAK / peak : 0;
    qb::PcmAudio pcm;
    pcm.sampleRate = RATE;
    pcm.channels = 1;
    pcm.samples.reserve(clip.samples.size());
    for (double s : clip.samples)
        pcm.samples.push_back(static_cast<int16_t>(std::lround(s * scale * 32767.0)));
    return pcm;
}

// --- The clips -------------------------------------------------------------------------------

/// A plucked note of the major pentatonic scale from C5: successive pieces climb it.
Clip BuildNote(int step) {
    static constexpr double NOTES[] = {523.25, 587.33, 659.25, 783.99, 880.00};
    Clip c;
    Mix(c, 0,
        {.from = NOTES[step],
         .to = NOTES[step],
         .seconds = 0.16,
         .attack = 0.003,
         .decay = 0.05,
         .partials = {1.0, 0.35, 0.12}});
    return c;
}

Clip Collect() {
    Clip c;
    Mix(c, 0, {.from = 880, .to = 880, .seconds = 0.06, .decay = 0.04, .partials = {1.0, 0.25}});
    Mix(c, 0.05, {.from = 1318.5, .to = 1318.5, .seconds = 0.12, .decay = 0.05, .partials = {1.0, 0.25}});
    return c;
}

Clip Coin() {
    // A softened square wave: odd harmonics only, falling off fast.
    std::vector<double> square = {1.0, 0, 0.11, 0, 0.04};
    Clip c;
    Mix(c, 0, {.from = 987.77, .to = 987.77, .seconds = 0.07, .decay = 1.0, .partials = square, .gain = 0.8});
    Mix(c, 0.07, {.from = 1318.5, .to = 1318.5, .seconds = 0.3, .decay = 0.1, .partials = square});
    return c;
}

Clip Drop() {
    Clip c;
    Mix(c, 0,
        {.from = 220, .to = 70, .seconds = 0.22, .attack = 0.002, .decay = 0.07, .partials = {1.0, 0.2}});
    return c;
}

Clip Punch() {
    Clip c;
    Mix(c, 0, {.from = 1500, .to = 900, .seconds = 0.012, .attack = 0.001, .decay = 0.004, .gain = 0.4});
    Mix(c, 0.002,
        {.from = 160, .to = 45, .seconds = 0.18, .attack = 0.002, .decay = 0.05, .partials = {1.0, 0.3}});
    return c;
}

Clip Firework() {
    Clip c;
    Mix(c, 0, {.from = 700, .to = 1600, .seconds = 0.35, .attack = 0.05, .decay = 1.0, .gain = 0.35});
    Mix(c, 0.35,
        {.from = 140, .to = 60, .seconds = 0.12, .attack = 0.002, .decay = 0.04, .partials = {1.0, 0.4}});
    // Sparkles on the notes of an E major chord, in a fixed scatter.
    static constexpr double SPARKLES[][2] = {{0.40, 2637.0}, {0.46, 1975.5}, {0.53, 3322.4}, {0.60, 2489.0},
                                             {0.68, 1661.2}, {0.77, 2960.0}, {0.86, 2217.5}};
    for (auto [at, hz] : SPARKLES)
        Mix(c, at, {.from = hz, .to = hz, .seconds = 0.14, .attack = 0.002, .decay = 0.035, .gain = 0.45});
    return c;
}

Clip Tap() {
    Clip c;
    Mix(c, 0,
        {.from = 1400,
         .to = 1250,
         .seconds = 0.06,
         .attack = 0.002,
         .decay = 0.015,
         .partials = {1.0, 0.15}});
    return c;
}

Clip Bounce() {
    Clip c;
    Mix(c, 0,
        {.from = 180,
         .to = 420,
         .seconds = 0.35,
         .attack = 0.005,
         .decay = 0.15,
         .partials = {1.0, 0.3},
         .vibratoHz = 18,
         .vibratoDepth = 0.06});
    return c;
}

Clip Fall() {
    Clip c;
    Mix(c, 0,
        {.from = 1000,
         .to = 250,
         .seconds = 0.9,
         .attack = 0.02,
         .decay = 0.6,
         .partials = {1.0, 0.1},
         .vibratoHz = 7,
         .vibratoDepth = 0.02});
    return c;
}

bool Write(const std::filesystem::path& file, const Clip& clip) {
    std::vector<uint8_t> bytes = qb::EncodeWav(Finish(clip));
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
    // File names are the resource paths' last parts, case included ("Sounds/Firework").
    std::vector<std::pair<std::string, std::function<Clip()>>> clips = {
        {"collect1", Collect},  {"coin", Coin}, {"drop", Drop},     {"punch", Punch},
        {"Firework", Firework}, {"Tap", Tap},   {"bounce", Bounce}, {"fall", Fall},
    };
    for (int i = 0; i < 5; ++i) clips.emplace_back("build" + std::to_string(i), [i] { return BuildNote(i); });
    bool ok = true;
    for (auto& [name, make] : clips) ok = Write(dir / (name + ".wav"), make()) && ok;
    return ok ? 0 : 1;
}

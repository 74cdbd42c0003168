// The generated sound effects, judged by what a phone speaker plays: small files, loud without
// clipping, their energy where a small speaker has some (not down in the bass it cannot move), and
// the hits, thuds, ticks and falls made with noise rather than a few pure partials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/wav.h"

namespace qb::test {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr size_t FRAME = 512;

void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v, a[i + k + len / 2] = u - v;
            }
        }
    }
}

struct Measure {
    double seconds = 0, peak = 0, loudest = 0;  // loudest: RMS of the loudest 50 ms, full scale 1
    double band = 0;                            // share of the energy from 300 Hz to 6 kHz
    double flatness = 0;  // of the loudest frame's spectrum in that band: 0 a pure tone, 1 white noise
};

Measure Analyse(const PcmAudio& pcm) {
    Measure m;
    std::vector<double> s;
    for (int16_t v : pcm.samples) s.push_back(v / 32768.0);
    m.seconds = pcm.Seconds();
    for (double v : s) m.peak = std::max(m.peak, std::abs(v));
    const size_t window = static_cast<size_t>(pcm.sampleRate / 20);
    double sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        sum += s[i] * s[i];
        if (i >= window) sum -= s[i - window] * s[i - window];
        m.loudest = std::max(m.loudest, std::sqrt(std::max(sum, 0.0) / static_cast<double>(window)));
    }
    double inBand = 0, all = 0, loudestFrame = -1;
    const double hz = static_cast<double>(pcm.sampleRate) / FRAME;
    for (size_t at = 0; at + FRAME <= s.size(); at += FRAME / 2) {
        std::vector<std::complex<double>> f(FRAME);
        double energy = 0;
        for (size_t i = 0; i < FRAME; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2 * PI * static_cast<double>(i) / (FRAME - 1));
            f[i] = s[at + i] * hann;
            energy += s[at + i] * s[at + i];
        }
        Fft(f);
        double logs = 0, mean = 0;
        int bins = 0;
        for (size_t k = 1; k < FRAME / 2; ++k) {
            const double p = std::norm(f[k]);
            all += p;
            if (k * hz < 300 || k * hz > 6000) continue;
            inBand += p;
            logs += std::log(p + 1e-12), mean += p, ++bins;
        }
        if (energy > loudestFrame && bins > 0 && mean > 0) {
            loudestFrame = energy;
            m.flatness = std::exp(logs / bins) / (mean / bins);
        }
    }
    m.band = all > 0 ? inBand / all : 0;
    return m;
}

TEST(SoundEffects, SmallLoudInThePhoneBandAndMadeOfMoreThanPartials) {
    // Which clips are noises at heart (a hit, a thud, a knock, a tick, wind) and must sound like one.
    const std::vector<std::pair<std::string, bool>> clips = {
        {"build0", true},    {"build1", true},  {"build2", true}, {"build3", true}, {"build4", true},
        {"collect1", false}, {"coin", false},   {"drop", true},   {"punch", true},  {"Firework", true},
        {"Tap", true},       {"bounce", false}, {"fall", true}};
    for (const auto& [name, noisy] : clips) {
        SCOPED_TRACE(name);
        const std::filesystem::path file =
            std::filesystem::path(QB_TEST_RESOURCE_DIR) / "Sounds" / (name + ".wav");
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in.good()) << file;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        EXPECT_LE(bytes.size(), 48u * 1024) << "small";
        const auto pcm = ParseWav(bytes);
        ASSERT_TRUE(pcm.has_value());
        const Measure m = Analyse(*pcm);
        std::printf("%-9s %.2f s peak %.2f loudest %.2f band %.2f flatness %.3f\n", name.c_str(), m.seconds,
                    m.peak, m.loudest, m.band, m.flatness);
        EXPECT_LE(m.seconds, 1.2);
        EXPECT_LE(m.peak, 0.95) << "no clipping, room for the other source";
        EXPECT_GE(m.loudest, 0.25) << "loud enough for a phone speaker";
        EXPECT_GE(m.band, 0.7) << "its energy where a phone speaker has some";
        if (noisy) {
            EXPECT_GE(m.flatness, 0.02) << "a noise, not a few partials";
        }
    }
}

}  // namespace
}  // namespace qb::test

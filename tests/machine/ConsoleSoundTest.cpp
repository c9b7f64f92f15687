// The hardware profile's sound at the console's clock: the sound cartridge's tone at the
// console's pitch, WAV files as long as the console's frames, the noise's spectral null at
// clock / 512, high tones that stay where they are instead of folding back, and batching that
// changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "HeadlessRun.h"
#include "WavFile.h"
#include "machine/SoundGenerator.h"

namespace quarvo {
namespace {

constexpr double kRate = SoundGenerator::kSampleRate;

// |DFT| of s[from, from + n) at frequency f (Hz), Hann-windowed, by Goertzel's recurrence.
double amplitudeAt(const std::vector<std::int16_t>& s, std::size_t from, std::size_t n, double f) {
    const double w = 2 * std::numbers::pi * f / kRate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
        const double s0 = hann * s[from + i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos(w), im = s2 * std::sin(w);
    return std::sqrt(re * re + im * im) / (n / 4.0);  // a sine of amplitude A gives about A
}

// The frequency in [low, high] with the largest amplitude, to 0.01 Hz.
double peakBetween(const std::vector<std::int16_t>& s, std::size_t from, std::size_t n, double low,
                   double high) {
    double best = low, bestAmplitude = -1;
    for (double step : {0.5, 0.01}) {
        for (double f = low; f <= high; f += step) {
            const double a = amplitudeAt(s, from, n, f);
            if (a > bestAmplitude) {
                bestAmplitude = a;
                best = f;
            }
        }
        low = best - 0.5;
        high = best + 0.5;
    }
    return best;
}

#if defined(QUARVO_SOUND_CARTRIDGE) && defined(QUARVO_HEADLESS_EXE)

namespace fs = std::filesystem;

std::vector<std::int16_t> recordCartridge(const std::string& options, int frames) {
    const fs::path wav =
        fs::temp_directory_path() / ("quarvo-console-sound-" + std::to_string(::getpid()) + ".wav");
    const RunResult run =
        runHeadless(std::string("'") + QUARVO_SOUND_CARTRIDGE + "' --frames " +
                    std::to_string(frames) + " --wav '" + wav.string() + "' " + options);
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream in(wav, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    fs::remove(wav);
    const auto sound = parseWav(bytes);
    EXPECT_TRUE(sound.has_value());
    if (!sound) return {};
    EXPECT_EQ(sound->sampleRate, 44100);
    return sound->samples;
}

TEST(HeadlessSound, TheConsolesPitchAndFrameTimeOnTheHardwareProfile) {
    struct Case {
        const char* options;
        double clock;
        int linesPerFrame;
        double seconds600;  // what 600 frames last
        int phaseFrames;    // the cartridge's tone and noise phases
    };
    // The cartridge counts passes of the V counter over 192, which the PAL counter makes twice
    // a frame (0xC0 comes again after its jump back to 0xBA): there its phases are 32 frames.
    const Case cases[] = {
        {"--hardware", 3579545, 262, 10.01, 64},
        {"--pal", 3546893, 313, 12.07, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::vector<std::int16_t> sound = recordCartridge(c.options, 600);
        // 600 frames of 228-cycle lines at the console's clock, whole samples of it.
        const double exact = 600.0 * 228 * c.linesPerFrame / c.clock;
        EXPECT_NEAR(static_cast<double>(sound.size()), std::floor(exact * kRate), 1.0);
        EXPECT_NEAR(static_cast<double>(sound.size()) / kRate, c.seconds600, 0.005);
        // The first phase: period 254, clock / (32 x 254): 440.4 Hz on the NTSC console.
        const double expected = c.clock / (32 * 254);
        const double samplesPerFrame = 228.0 * c.linesPerFrame / c.clock * kRate;
        const auto from = static_cast<std::size_t>(2 * samplesPerFrame);
        const auto n = static_cast<std::size_t>((c.phaseFrames - 4) * samplesPerFrame);
        const double tone = peakBetween(sound, from, n, expected * 0.95, expected * 1.05);
        EXPECT_NEAR(tone, expected, expected * 0.001);
        // The second: white noise at rate 0 changes every 512 cycles, so its spectrum has its
        // first null at clock / 512 (6 991 Hz on NTSC); half-way there it is well above it.
        const auto noiseFrom = static_cast<std::size_t>((c.phaseFrames + 2) * samplesPerFrame);
        const double noiseEnd = (2 * c.phaseFrames - 2) * samplesPerFrame;
        const std::size_t window = 4096;
        double atNull = 0, atHalf = 0;
        int segments = 0;
        for (std::size_t at = noiseFrom; at + window < noiseEnd; at += window) {
            for (double d = -20; d <= 20; d += 10) {
                atNull += std::pow(amplitudeAt(sound, at, window, c.clock / 512 + d), 2);
                atHalf += std::pow(amplitudeAt(sound, at, window, c.clock / 1024 + d), 2);
            }
            ++segments;
        }
        EXPECT_GE(segments, 5);
        EXPECT_LT(atNull, atHalf * 0.01) << atNull << " vs " << atHalf;
    }
}

TEST(HeadlessSound, TheStandardProfileKeepsItsSixteenMillisecondFrames) {
    const std::vector<std::int16_t> sound = recordCartridge("", 100);
    EXPECT_NEAR(static_cast<double>(sound.size()), 100 * 705.6, 1.0);
    const double expected = 250.0 * 262 * 62.5 / (32 * 254);  // 503.7 Hz
    EXPECT_NEAR(peakBetween(sound, 2 * 706, 60 * 706, expected * 0.95, expected * 1.05), expected,
                expected * 0.002);
}

#endif

// A generator on the NTSC console's clock, fed one tone at full volume.
std::vector<std::int16_t> consoleTone(int period, int lines, int catchUpEvery = 1) {
    SoundGenerator g;
    g.setTiming(228, 228 * 262);
    g.setConsoleClock(3579545);
    g.reset();
    g.setOutputEnabled(true);
    g.write(static_cast<std::uint8_t>(0x80 | (period & 0x0F)));  // tone 0, low bits
    g.write(static_cast<std::uint8_t>((period >> 4) & 0x3F));    // high bits
    g.write(0x90);                                               // tone 0 at full volume
    std::vector<std::int16_t> all;
    for (int i = 1; i <= lines; ++i) {
        g.endLine();
        if (i % catchUpEvery == 0 || i == lines) {
            g.catchUp();
            std::vector<std::int16_t> part(g.pendingSamples());
            g.takeSamples(part);
            all.insert(all.end(), part.begin(), part.end());
        }
    }
    return all;
}

TEST(ConsoleSound, HighTonesStayAtTheirFrequencyInsteadOfFoldingBack) {
    const double clock = 3579545, level = SoundGenerator::levelOf(0);
    struct Case {
        int period;
        double heard;   // the tone's fundamental, or 0 when it is above half the output rate
        double mirror;  // where the first component above half the output rate would fold to
    };
    const Case cases[] = {
        // 18 643 Hz: its third harmonic, 55 930 Hz, would fold to 11 830 Hz.
        {6, clock / (32 * 6), 3 * clock / (32 * 6) - kRate},
        // 27 965 Hz: above 22 050 Hz, inaudible; it would fold to 16 135 Hz.
        {4, 0, kRate - clock / (32 * 4)},
        // 9 322 Hz: its fifth harmonic, 46 608 Hz, would fold to 2 508 Hz.
        {12, clock / (32 * 12), 5 * clock / (32 * 12) - kRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        const std::vector<std::int16_t> s = consoleTone(c.period, 262 * 30);
        ASSERT_GT(s.size(), 20000u);
        const std::size_t from = 1000, n = 16384;
        const double mirrored = amplitudeAt(s, from, n, c.mirror);
        // A square wave's harmonics fold back at a third or a fifth of the level when the
        // output only samples it; band-limited they are gone.
        EXPECT_LT(mirrored, level * 0.003) << "mirrored at " << c.mirror << " Hz";
        if (c.heard > 0) {
            // The fundamental of a square wave of amplitude L is 4L/pi; near the cut-off it
            // may lose a little.
            EXPECT_GT(amplitudeAt(s, from, n, c.heard), level * 4 / std::numbers::pi * 0.5);
        } else {
            double sum = 0;
            for (std::size_t i = from; i < from + n; ++i) sum += static_cast<double>(s[i]) * s[i];
            EXPECT_LT(std::sqrt(sum / n), level * 0.01);
        }
    }
}

TEST(ConsoleSound, OutputDoesNotDependOnHowTheCatchUpIsBatched) {
    const std::vector<std::int16_t> everyLine = consoleTone(254, 262 * 4, 1);
    const std::vector<std::int16_t> everyFrame = consoleTone(254, 262 * 4, 262);
    const std::vector<std::int16_t> odd = consoleTone(254, 262 * 4, 37);
    EXPECT_EQ(everyLine, everyFrame);
    EXPECT_EQ(everyLine, odd);
    // Four NTSC frames: 4 x 59 736 cycles at 3 579 545 Hz in whole samples.
    EXPECT_EQ(static_cast<double>(everyLine.size()), std::floor(4.0 * 59736 * kRate / 3579545));
}

}  // namespace
}  // namespace quarvo

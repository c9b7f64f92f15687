// The sound generator against the chip's documented behaviour: tone frequency clock / (32 N),
// 2 dB attenuation steps with 15 off, periods 0 and 1 held high, the latch/data write protocol,
// the 16-bit noise register with taps 0 and 3, and output that does not depend on how the
// catch-up is batched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "machine/SoundGenerator.h"

namespace quarvo {
namespace {

constexpr int kLines = 262;
constexpr double kFramesPerSecond = 62.5;

std::vector<std::int16_t> drain(SoundGenerator& g) {
    std::vector<std::int16_t> out(g.pendingSamples());
    g.takeSamples(out);
    return out;
}

// Runs whole lines, catching up after each one as the machine does at the end of a run.
std::vector<std::int16_t> runLines(SoundGenerator& g, int lines, int catchUpEvery = 1) {
    std::vector<std::int16_t> all;
    for (int i = 1; i <= lines; ++i) {
        g.endLine();
        if (i % catchUpEvery == 0 || i == lines) {
            g.catchUp();
            const auto part = drain(g);
            all.insert(all.end(), part.begin(), part.end());
        }
    }
    return all;
}

void setUpGenerator(SoundGenerator& g, int cyclesPerLine) {
    g.setTiming(cyclesPerLine, cyclesPerLine * kLines);
    g.reset();
    g.setOutputEnabled(true);
}

void setTone(SoundGenerator& g, int channel, int period, int attenuation) {
    g.write(static_cast<std::uint8_t>(0x80 | channel << 5 | (period & 0x0F)));
    g.write(static_cast<std::uint8_t>(period >> 4));
    g.write(static_cast<std::uint8_t>(0x90 | channel << 5 | attenuation));
}

// Rising crossings per second of a signal with no DC part.
double measuredFrequency(const std::vector<std::int16_t>& s) {
    int rising = 0;
    bool positive = s.empty() || s[0] > 0;
    for (std::int16_t v : s) {
        if (v == 0) continue;
        if (v > 0 && !positive) ++rising;
        positive = v > 0;
    }
    return rising * static_cast<double>(SoundGenerator::kSampleRate) / s.size();
}

TEST(SoundGenerator, ToneFrequencyFollowsTheProfilesClock) {
    struct Case {
        int cyclesPerLine;
        int period;
    };
    for (const Case c : {Case{250, 254}, Case{228, 254}, Case{250, 100}, Case{228, 700}}) {
        SoundGenerator g;
        setUpGenerator(g, c.cyclesPerLine);
        setTone(g, 1, c.period, 0);
        const auto samples = runLines(g, kLines * 125);  // two seconds
        // The processor's clock as the window runs it: a frame's cycles 62.5 times a second.
        const double clock = c.cyclesPerLine * kLines * kFramesPerSecond;
        const double expected = clock / (32.0 * c.period);
        EXPECT_EQ(samples.size(), 88200u);
        EXPECT_NEAR(measuredFrequency(samples), expected, expected * 0.005)
            << "line " << c.cyclesPerLine << ", period " << c.period;
    }
}

TEST(SoundGenerator, AttenuationStepsAreTwoDecibelsAndPeriodsZeroAndOneHoldTheOutputHigh) {
    for (int period : {0, 1}) {
        for (int attenuation = 0; attenuation < 16; ++attenuation) {
            SoundGenerator g;
            setUpGenerator(g, 250);
            setTone(g, 2, period, attenuation);
            const auto samples = runLines(g, 20);
            ASSERT_FALSE(samples.empty());
            for (std::int16_t s : samples) ASSERT_EQ(s, SoundGenerator::levelOf(attenuation));
        }
    }
    EXPECT_EQ(SoundGenerator::levelOf(15), 0);
    EXPECT_GT(SoundGenerator::levelOf(0) * 4, 30000);  // four loud channels still fit 16 bits
    EXPECT_LE(SoundGenerator::levelOf(0) * 4, 32767);
    for (int v = 0; v < 14; ++v) {
        const double decibels = 20.0 * std::log10(static_cast<double>(SoundGenerator::levelOf(v)) /
                                                  SoundGenerator::levelOf(v + 1));
        EXPECT_NEAR(decibels, 2.0, 0.05) << "attenuation " << v;
    }
}

TEST(SoundGenerator, LatchAndDataBytesReachTheRegisters) {
    struct Case {
        std::vector<std::uint8_t> writes;
        int channel;
        int period;       // -1: not checked
        int attenuation;  // -1: not checked
    };
    const Case cases[] = {
        {{0x8E, 0x0F}, 0, 0xFE, -1},         // latch low four bits, data high six
        {{0xA5, 0x3F}, 1, 0x3F5, -1},        // the whole ten bits
        {{0xCA, 0x3F, 0x01}, 2, 0x01A, -1},  // a second data byte replaces the high bits
        {{0xC3, 0xC7}, 2, 0x007, -1},        // a latch alone replaces only the low bits
        {{0xB4}, 1, -1, 4},                  // volume latch
        {{0xD0, 0x0B}, 2, -1, 0x0B},         // data after a volume latch: the volume
        {{0x8F, 0x12, 0xF2}, 0, 0x12F, -1},  // another channel's latch leaves channel 0
        {{0xFF, 0x03}, 3, -1, 0x03},         // the noise channel's volume
    };
    for (const Case& c : cases) {
        SoundGenerator g;
        setUpGenerator(g, 250);
        for (std::uint8_t w : c.writes) g.write(w);
        if (c.period >= 0) {
            EXPECT_EQ(g.tonePeriod(c.channel), c.period) << "channel " << c.channel;
        }
        if (c.attenuation >= 0) {
            EXPECT_EQ(g.attenuation(c.channel), c.attenuation) << "channel " << c.channel;
        }
    }
    SoundGenerator g;
    setUpGenerator(g, 250);
    g.write(0xE5);  // latch noise: white, rate 1
    EXPECT_EQ(g.noiseControl(), 0x05);
    g.write(0x02);  // data after a noise latch: the noise control again
    EXPECT_EQ(g.noiseControl(), 0x02);
    for (int a = 0; a < 4; ++a) EXPECT_EQ(SoundGenerator().attenuation(a), 15);  // silent at reset
}

std::uint16_t documentedShift(std::uint16_t r, bool white) {
    const unsigned feedback = white ? ((r ^ (r >> 3)) & 1u) : (r & 1u);
    return static_cast<std::uint16_t>((r >> 1) | (feedback << 15));
}

TEST(SoundGenerator, NoiseRegisterShiftsWithTheConsolesTaps) {
    for (bool white : {true, false}) {
        SoundGenerator g;
        // 512-cycle lines: rate 0 shifts the register once every 2 * 16 steps of 16 cycles, so
        // once a line.
        setUpGenerator(g, 512);
        g.write(white ? 0xE4 : 0xE0);
        g.write(0xF0);
        std::uint16_t expected = SoundGenerator::kNoiseSeed;
        EXPECT_EQ(g.noiseRegister(), expected);
        for (int line = 0; line < 300; ++line) {
            runLines(g, 1);
            expected = documentedShift(expected, white);
            ASSERT_EQ(g.noiseRegister(), expected) << (white ? "white" : "periodic") << " " << line;
        }
        g.write(0xE4);  // any noise write starts the sequence again
        EXPECT_EQ(g.noiseRegister(), SoundGenerator::kNoiseSeed);
    }
}

TEST(SoundGenerator, OutputDoesNotDependOnHowTheCatchUpIsBatched) {
    auto play = [](int catchUpEvery) {
        SoundGenerator g;
        setUpGenerator(g, 228);
        std::vector<std::int16_t> all;
        const int periods[] = {300, 77, 5, 1000};
        for (int k = 0; k < 4; ++k) {
            setTone(g, k % 3, periods[k], k * 3);
            g.write(static_cast<std::uint8_t>(0xE4 | (k & 3)));
            g.write(static_cast<std::uint8_t>(0xF0 | (k * 2)));
            const auto part = runLines(g, 500, catchUpEvery);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    const auto everyLine = play(1);
    EXPECT_EQ(play(97), everyLine);
    EXPECT_EQ(play(1000), everyLine);
    int loud = 0;
    for (std::int16_t s : everyLine) loud += s != 0;
    EXPECT_GT(loud, static_cast<int>(everyLine.size()) / 2);
}

TEST(SoundGenerator, SilentOutputOffStillCountsTheSame) {
    // Output off skips the mixing, never the chip: the registers and counters end up equal.
    auto noiseAfter = [](bool output) {
        SoundGenerator g;
        setUpGenerator(g, 250);
        g.setOutputEnabled(output);
        g.write(0xE7);  // white noise clocked by tone 2
        setTone(g, 2, 9, 15);
        g.write(0xF0);
        runLines(g, 3000, 7);
        return g.noiseRegister();
    };
    EXPECT_EQ(noiseAfter(false), noiseAfter(true));
}

}  // namespace
}  // namespace quarvo

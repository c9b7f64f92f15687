// 16-bit mono PCM WAV files: the headless runner's sound output, and a reader for the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarvo {

struct WavSound {
    int sampleRate = 0;
    std::vector<std::int16_t> samples;
};

std::vector<std::uint8_t> wavBytes(std::span<const std::int16_t> samples, int sampleRate);
// Only the layout wavBytes writes (RIFF, a 16-byte PCM fmt chunk, mono, 16 bits, then data).
std::optional<WavSound> parseWav(std::span<const std::uint8_t> bytes);

}  // namespace quarvo

// 16-bit mono PCM WAV files: the headless runner's sound output, and a reader for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarvo {

struct WavSound {
    int sampleRate = 0;
    std::vector<std::int16_t> samples;
};

// The most samples a WAV file holds: its sizes are 32-bit.
inline constexpr std::size_t kMaxWavSamples = (0xFFFFFFFFu - 36) / 2;

std::vector<std::uint8_t> wavBytes(std::span<const std::int16_t> samples, int sampleRate);
// The 44 bytes before the samples of a file of sampleCount samples (at most kMaxWavSamples).
std::vector<std::uint8_t> wavHeader(std::size_t sampleCount, int sampleRate);
// Writes wavBytes' file through the shared file writer (common/FileWriter.h), the samples streamed
// into its temporary. Empty on success, else "cannot write PATH: reason"; a sound of more than
// kMaxWavSamples is refused rather than written with sizes that wrapped.
std::string writeWavFile(const std::string& path, std::span<const std::int16_t> samples,
                         int sampleRate);
// Only the layout wavBytes writes (RIFF, a 16-byte PCM fmt chunk, mono, 16 bits, then data).
std::optional<WavSound> parseWav(std::span<const std::uint8_t> bytes);

}  // namespace quarvo

// 16-bit mono PCM WAV files.
#include "WavFile.h"

#include <algorithm>
#include <cstring>

#include "common/FileWriter.h"

namespace quarvo {

namespace {

void put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void tag(std::vector<std::uint8_t>& out, const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
}
std::uint32_t get(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint32_t{in[at + i]} << (8 * i);
    return v;
}

}  // namespace

std::vector<std::uint8_t> wavBytes(std::span<const std::int16_t> samples, int sampleRate) {
    std::vector<std::uint8_t> out = wavHeader(samples.size(), sampleRate);
    out.reserve(44 + samples.size() * 2);
    for (std::int16_t s : samples) put(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

std::string writeWavFile(const std::string& path, std::span<const std::int16_t> samples,
                         int sampleRate) {
    const std::string failure = "cannot write " + path + ": ";
    if (samples.size() > kMaxWavSamples) return failure + "the sound is too long for a WAV file";
    // Streamed into the writer's temporary a piece at a time: a long run's sound is not copied
    // whole once more.
    files::ReplacingWriter writer;
    std::string reason = writer.open(path);
    if (reason.empty()) reason = writer.write(wavHeader(samples.size(), sampleRate));
    std::vector<std::uint8_t> piece;
    for (std::size_t at = 0; reason.empty() && at < samples.size(); at += 65536) {
        piece.clear();
        for (std::int16_t s :
             samples.subspan(at, std::min<std::size_t>(65536, samples.size() - at)))
            put(piece, static_cast<std::uint16_t>(s), 2);
        reason = writer.write(piece);
    }
    if (reason.empty()) reason = writer.commit();
    return reason.empty() ? reason : failure + reason;
}

std::vector<std::uint8_t> wavHeader(std::size_t sampleCount, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(sampleCount * 2);
    std::vector<std::uint8_t> out;
    tag(out, "RIFF");
    put(out, 36 + dataBytes, 4);
    tag(out, "WAVE");
    tag(out, "fmt ");
    put(out, 16, 4);
    put(out, 1, 2);  // PCM
    put(out, 1, 2);  // mono
    put(out, static_cast<std::uint32_t>(sampleRate), 4);
    put(out, static_cast<std::uint32_t>(sampleRate) * 2, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    tag(out, "data");
    put(out, dataBytes, 4);
    return out;
}

std::optional<WavSound> parseWav(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) != 0 || get(bytes, 16, 4) != 16 ||
        get(bytes, 20, 2) != 1 || get(bytes, 22, 2) != 1 || get(bytes, 34, 2) != 16 ||
        std::memcmp(bytes.data() + 36, "data", 4) != 0)
        return std::nullopt;
    const std::uint32_t dataBytes = get(bytes, 40, 4);
    if (dataBytes % 2 != 0 || dataBytes > bytes.size() - 44) return std::nullopt;
    WavSound sound;
    sound.sampleRate = static_cast<int>(get(bytes, 24, 4));
    sound.samples.resize(dataBytes / 2);
    for (std::size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = static_cast<std::int16_t>(get(bytes, 44 + 2 * i, 2));
    return sound;
}

}  // namespace quarvo

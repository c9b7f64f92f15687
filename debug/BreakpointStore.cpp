// The breakpoint files: a header line, the image's path and contents hash, then one breakpoint a
// line in tab-separated fields (the condition last, as it may hold anything but a line break).
#include "debug/BreakpointStore.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <system_error>

#include "common/FileWriter.h"
#include "debug/Numbers.h"

namespace quarvo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "Quarvo breakpoints 1";
constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;
// Nobody keeps this many breakpoints; a larger file is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

std::uint64_t fnv(std::string_view text) {
    std::uint64_t hash = kFnvOffset;
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return hash;
}

std::string hex(std::uint64_t value, int digits) {
    char text[20];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

template <class T>
bool parseHex(std::string_view text, T& out) {
    const auto value = wholeNumber<T>(text, 16);
    if (value) out = *value;
    return value.has_value();
}

// Tabs and line breaks would break the file's lines; a condition has no use for them.
std::string oneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line, std::size_t count) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) break;
        out.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    out.push_back(line);
    return out;
}

std::optional<std::string> readSmallFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxFileBytes || ec)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

}  // namespace

std::uint64_t imageContentsHash(std::span<const std::uint8_t> image) {
    std::uint64_t hash = kFnvOffset;
    for (std::uint8_t b : image) hash = (hash ^ b) * kFnvPrime;
    return hash;
}

std::string formatBreakpointFile(const SavedBreakpoints& saved) {
    std::string text(kHeader);
    text +=
        "\nimage\t" + oneLine(saved.imagePath) + "\ncontents\t" + hex(saved.contents, 16) + "\n";
    for (const UserBreakpoint& bp : saved.entries) {
        text += breakpointKindName(bp.kind);
        text += '\t' + hex(bp.address, 4) + '\t' + (bp.enabled ? "on" : "off") + '\t' +
                oneLine(bp.label) + '\t' + hex(bp.labelOffset, 4) + '\t' + oneLine(bp.origin) +
                '\t' + oneLine(bp.condition) + '\n';
    }
    return text;
}

std::optional<SavedBreakpoints> parseBreakpointFile(std::string_view text) {
    SavedBreakpoints saved;
    bool header = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!header) {
            if (line != kHeader) return std::nullopt;
            header = true;
            continue;
        }
        const auto f = fields(line, 7);
        if (f.size() == 2 && f[0] == "image") {
            saved.imagePath = std::string(f[1]);
            continue;
        }
        if (f.size() == 2 && f[0] == "contents") {
            parseHex(f[1], saved.contents);
            continue;
        }
        if (f.size() != 7) continue;
        UserBreakpoint bp;
        const auto kind = breakpointKindFromName(f[0]);
        if (!kind || !parseHex(f[1], bp.address) || (f[2] != "on" && f[2] != "off") ||
            !parseHex(f[4], bp.labelOffset))
            continue;
        bp.kind = *kind;
        bp.enabled = f[2] == "on";
        bp.label = std::string(f[3]);
        bp.origin = std::string(f[5]);
        bp.condition = std::string(f[6]);
        saved.entries.push_back(std::move(bp));
    }
    if (!header) return std::nullopt;
    return saved;
}

std::string BreakpointStore::fileFor(const std::string& imagePath) const {
    return (fs::path(folder_) / (hex(fnv(absolutePath(imagePath)), 16) + ".txt")).string();
}

std::string BreakpointStore::save(const SavedBreakpoints& saved) const {
    if (folder_.empty()) return "no folder for breakpoints";
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return ec.message();
    SavedBreakpoints keyed = saved;
    keyed.imagePath = absolutePath(saved.imagePath);
    const std::string target = fileFor(saved.imagePath);
    // Written as every other file is (common/FileWriter.h): synced in a temporary, then renamed.
    const std::string text = formatBreakpointFile(keyed);
    const std::string reason = files::replaceFile(
        target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!reason.empty()) return "could not write " + target + ": " + reason;
    // Earlier versions wrote through TARGET.new; one a kill left behind has no use any more.
    fs::remove(target + ".new", ec);
    return {};
}

std::optional<SavedBreakpoints> BreakpointStore::load(const std::string& imagePath,
                                                      std::uint64_t contents) const {
    if (folder_.empty()) return std::nullopt;
    const std::string wanted = absolutePath(imagePath);
    if (const auto text = readSmallFile(fileFor(imagePath))) {
        auto saved = parseBreakpointFile(*text);
        if (saved && saved->imagePath == wanted) return saved;
    }
    // Not under its path: an image with the same bytes elsewhere, the most recently saved.
    std::optional<SavedBreakpoints> best;
    fs::file_time_type bestTime{};
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".txt") continue;
        const auto text = readSmallFile(path);
        if (!text) continue;
        auto saved = parseBreakpointFile(*text);
        if (!saved || saved->contents != contents) continue;
        std::error_code timeError;
        const auto time = fs::last_write_time(path, timeError);
        if (best && (timeError || time <= bestTime)) continue;
        best = std::move(saved);
        bestTime = time;
    }
    return best;
}

}  // namespace quarvo

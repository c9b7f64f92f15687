// Cartridge image file rule: header detection, bank-size check, reading from disk.
#include "machine/ImageFile.h"

#include <fstream>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

namespace quarvo {

ImageLayout imageLayout(std::size_t fileSize) noexcept {
    ImageLayout layout;
    layout.size = fileSize;
    if (fileSize % kImageBankSize == kImageHeaderSize) {
        layout.offset = kImageHeaderSize;
        layout.size = fileSize - kImageHeaderSize;
    }
    layout.wholeBanks = layout.size % kImageBankSize == 0;
    return layout;
}

namespace {

LoadedImage refused(ImageStatus status, std::string_view message) {
    LoadedImage image;
    image.status = status;
    image.message = message;
    return image;
}

// The verdict the size alone gives: a refusal to return at once, or nothing when the bytes may be read.
std::optional<LoadedImage> refusedBySize(const ImageLayout& layout) {
    if (!layout.wholeBanks) return refused(ImageStatus::invalid, kInvalidDataFileMessage);
    if (layout.size == 0) return refused(ImageStatus::empty, {});
    return std::nullopt;
}

}  // namespace

LoadedImage imageFromFileBytes(std::span<const std::uint8_t> file) {
    const ImageLayout layout = imageLayout(file.size());
    if (auto refusal = refusedBySize(layout)) return std::move(*refusal);
    LoadedImage image;
    image.status = ImageStatus::loaded;
    const auto banks = file.subspan(layout.offset, layout.size);
    image.bytes.assign(banks.begin(), banks.end());
    return image;
}

LoadedImage readImageFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    if (error) return refused(ImageStatus::unreadable, kUnreadableDataFileMessage);
    const ImageLayout layout = imageLayout(static_cast<std::size_t>(fileSize));
    if (auto refusal = refusedBySize(layout)) return std::move(*refusal);
    std::ifstream in(path, std::ios::binary);
    if (!in) return refused(ImageStatus::unreadable, kUnreadableDataFileMessage);
    LoadedImage image;
    try {
        image.bytes.resize(layout.size);
    } catch (const std::bad_alloc&) {
        return refused(ImageStatus::noMemory, kNoMemoryMessage);
    }
    in.seekg(static_cast<std::streamoff>(layout.offset));
    in.read(reinterpret_cast<char*>(image.bytes.data()), static_cast<std::streamsize>(layout.size));
    if (!in || static_cast<std::size_t>(in.gcount()) != layout.size) {
        return refused(ImageStatus::unreadable, kUnreadableDataFileMessage);
    }
    image.status = ImageStatus::loaded;
    return image;
}

}  // namespace quarvo

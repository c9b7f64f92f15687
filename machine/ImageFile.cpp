// Cartridge image file rule: header detection, bank-size check, reading from disk.
#include "machine/ImageFile.h"

#include <cerrno>
#include <cstring>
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

// The verdict the size alone gives: a refusal to return at once, or nothing when the bytes may be
// read.
std::optional<LoadedImage> refusedBySize(const ImageLayout& layout) {
    if (!layout.wholeBanks) return refused(ImageStatus::invalid, kInvalidDataFileMessage);
    if (layout.size == 0) return refused(ImageStatus::empty, {});
    if (layout.size / kImageBankSize > kImageMaxBanks) {
        return refused(ImageStatus::tooLarge, kImageTooLargeMessage);
    }
    return std::nullopt;
}

}  // namespace

LoadedImage imageFromFileBytes(std::span<const std::uint8_t> file) {
    const ImageLayout layout = imageLayout(file.size());
    if (auto refusal = refusedBySize(layout)) {
        refusal->fileSize = file.size();
        return std::move(*refusal);
    }
    LoadedImage image;
    image.fileSize = file.size();
    image.status = ImageStatus::loaded;
    image.headerSkipped = layout.offset != 0;
    const auto banks = file.subspan(layout.offset, layout.size);
    image.bytes.assign(banks.begin(), banks.end());
    return image;
}

LoadedImage readImageFile(const std::filesystem::path& path) {
    auto unreadable = [&path](const std::string& reason) {
        LoadedImage image = refused(ImageStatus::unreadable, kUnreadableDataFileMessage);
        image.detail = path.string() + ": " + reason;
        image.reason = reason;
        return image;
    };
    // Only a regular file is read: a directory has no bytes, and a FIFO or a device could block the
    // open or the read for ever.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) return unreadable(error.message());
    if (std::filesystem::is_directory(status)) {
        return unreadable(std::make_error_code(std::errc::is_a_directory).message());
    }
    if (!std::filesystem::is_regular_file(status)) return unreadable("not a regular file");
    const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    if (error) return unreadable(error.message());
    const ImageLayout layout = imageLayout(static_cast<std::size_t>(fileSize));
    if (auto refusal = refusedBySize(layout)) {
        refusal->fileSize = static_cast<std::size_t>(fileSize);
        return std::move(*refusal);
    }

    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return unreadable(errno != 0 ? std::strerror(errno) : "cannot open");
    LoadedImage image;
    image.fileSize = static_cast<std::size_t>(fileSize);
    try {
        image.bytes.resize(layout.size);
    } catch (const std::bad_alloc&) {
        return refused(ImageStatus::noMemory, kNoMemoryMessage);
    }
    in.seekg(static_cast<std::streamoff>(layout.offset));
    in.read(reinterpret_cast<char*>(image.bytes.data()), static_cast<std::streamsize>(layout.size));
    if (static_cast<std::size_t>(in.gcount()) != layout.size) {
        return unreadable(in.eof() ? "the file became shorter while it was read" : "read error");
    }
    image.status = ImageStatus::loaded;
    image.headerSkipped = layout.offset != 0;
    return image;
}

std::string imageRefusalReason(const LoadedImage& image) {
    if (image.status == ImageStatus::empty)
        return std::string(image.fileSize == 0 ? kEmptyFileMessage : kHeaderOnlyMessage);
    std::string reason(image.message);
    if (!image.reason.empty()) reason += " (" + image.reason + ")";
    return reason;
}

std::string imageRefusalMessage(const LoadedImage& image, const std::string& path) {
    return path + "\n" + imageRefusalReason(image);
}

}  // namespace quarvo

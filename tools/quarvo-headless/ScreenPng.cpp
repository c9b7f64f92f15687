// The 256 x 192 RGB565 screen as PNG files: writing a frame, reading a stored one back as RGB.
#include "ScreenPng.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/ReplaceTarget.h"
#include "machine/ExactColours.h"

namespace quarvo {

RgbPicture rgbFromRgb565(const std::uint16_t* pixels, int width, int height, int pitchPixels,
                         bool exactLevels) {
    RgbPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    std::uint8_t* out = picture.rgb.data();
    for (int y = 0; y < height; ++y) {
        const std::uint16_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitchPixels;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = exactLevels ? exactRgbOf565(row[x]) : widenedRgbOf565(row[x]);
            *out++ = static_cast<std::uint8_t>(rgb >> 16);
            *out++ = static_cast<std::uint8_t>(rgb >> 8);
            *out++ = static_cast<std::uint8_t>(rgb);
        }
    }
    return picture;
}

std::string writePng(const std::string& path, const RgbPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3) {
        return "no picture to write";
    }
    const std::string failure = "cannot write " + path + ": ";
    // The rule kubboedit's saves follow too: links lead to the file written, and only a regular
    // file the user may write is replaced, or a new one made.
    files::ReplaceTarget target;
    if (const std::string reason = files::checkReplaceTarget(path, target); !reason.empty())
        return failure + reason;

    // The picture goes to a new file beside the target and is renamed over it only once complete,
    // so a failed write never truncates or deletes what was there.
    namespace fs = std::filesystem;
    const fs::path output(target.path);
    const fs::path directory = output.has_parent_path() ? output.parent_path() : fs::path(".");
    std::string temporary = (directory / ("." + output.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return failure + std::strerror(errno);
    // The new file gets the old one's permissions, or those a new file gets under the umask.
    mode_t mode = static_cast<mode_t>(target.mode);
    if (!target.exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return failure + why;
    }

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    std::string why;
    if (!png_image_write_to_stdio(&image, file, 0, picture.rgb.data(), 0, nullptr)) {
        why = image.message;
        png_image_free(&image);
    }
    if (std::fflush(file) != 0 && why.empty()) why = std::strerror(errno);
    if (std::fclose(file) != 0 && why.empty()) why = std::strerror(errno);
    if (why.empty() && std::rename(temporary.c_str(), target.path.c_str()) != 0) {
        why = std::strerror(errno);
    }
    if (!why.empty()) {
        ::unlink(temporary.c_str());
        return failure + why;
    }
    return {};
}

std::string readPng(const std::string& path, RgbPicture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return "cannot read " + path + ": " + image.message;
    }
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        picture = {};
        return "cannot decode " + path + ": " + why;
    }
    return {};
}

}  // namespace quarvo

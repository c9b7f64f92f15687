// Image file rule: header detection by size, whole 16 KB banks, messages, reading from disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/ImageFile.h"

namespace quarvo {
namespace {

struct SizeCase {
    std::size_t fileSize;
    ImageStatus status;
    std::size_t offset;  // where the kept banks start in the file
};

// 33280 is two banks plus 512 bytes, so the kept data starts at 512. One byte either side of a
// valid size is invalid, and 512 bytes alone is a header with no banks behind it, which counts as
// empty. The offset is compared with the data only in the loaded rows.
const SizeCase kSizeCases[] = {
    {32768, ImageStatus::loaded, 0},
    {33280, ImageStatus::loaded, 512},
    {16384, ImageStatus::loaded, 0},
    {16384 + 512, ImageStatus::loaded, 512},
    {49152, ImageStatus::loaded, 0},
    {32769, ImageStatus::invalid, 0},
    {32767, ImageStatus::invalid, 0},
    {16384 + 511, ImageStatus::invalid, 0},
    {16384 + 513, ImageStatus::invalid, 0},
    {1, ImageStatus::invalid, 0},
    {0, ImageStatus::empty, 0},
    {512, ImageStatus::empty, 512},
};

std::vector<std::uint8_t> numbered(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The i * 7 term alone repeats every 256 bytes, so data shifted by a 512-byte header would
    // look the same. Adding i / 512 breaks that: byte 0 is 0, while byte 512 is 3584 + 1, which
    // the cast cuts to 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 512);
    return bytes;
}

// Shared by the in-memory and on-disk tests, so both routes are held to the same status, message
// and bytes for each size.
void expectImage(const LoadedImage& image, const SizeCase& c,
                 const std::vector<std::uint8_t>& file) {
    EXPECT_EQ(image.status, c.status);
    EXPECT_EQ(image.ok(), c.status == ImageStatus::loaded);
    switch (c.status) {
        case ImageStatus::loaded:
            EXPECT_TRUE(image.message.empty());
            // Compares content as well as length: for 33280 bytes the image must equal the last
            // 32768 bytes of the file.
            EXPECT_EQ(image.bytes, std::vector<std::uint8_t>(file.begin() + c.offset, file.end()));
            break;
        case ImageStatus::invalid:
            EXPECT_EQ(image.message, "Invalid data file.");
            EXPECT_TRUE(image.bytes.empty());
            break;
        default:
            EXPECT_TRUE(image.message.empty()) << "an empty file opens nothing and says nothing";
            EXPECT_TRUE(image.bytes.empty());
    }
}

TEST(ImageFile, FromBytes) {
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.fileSize);
        const std::vector<std::uint8_t> file = numbered(c.fileSize);
        expectImage(imageFromFileBytes(file), c, file);
    }
}

TEST(ImageFile, FromDisk) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("quarvo_image_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.fileSize);
        const std::vector<std::uint8_t> file = numbered(c.fileSize);
        const auto path = dir / "image.sms";
        {
            // Each case reuses the same path, so trunc is needed to drop the tail of a longer
            // predecessor, such as 49152 bytes before 32769. The enclosing block closes the
            // stream, which flushes the data before the file is read back.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.data()),
                      static_cast<std::streamsize>(file.size()));
        }
        expectImage(readImageFile(path), c, file);
    }
    const LoadedImage missing = readImageFile(dir / "no such file.sms");
    EXPECT_EQ(missing.status, ImageStatus::unreadable);
    EXPECT_EQ(missing.message, "Unable to read data file.");
    // A directory exists and has a path like any file, yet must not load; the exact wording for it
    // is checked in a later test.
    const LoadedImage directory = readImageFile(dir);
    EXPECT_FALSE(directory.ok());
    std::filesystem::remove_all(dir);
}

TEST(ImageFile, HeaderSkippedIsSaid) {
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.fileSize);
        const LoadedImage image = imageFromFileBytes(numbered(c.fileSize));
        // The 512-byte case is why ok() is part of the condition: its offset is 512, but nothing
        // was loaded, so no skipped header is reported.
        EXPECT_EQ(image.headerSkipped, image.ok() && c.offset == 512);
    }
}

// A file that cannot be read says which and why; a FIFO is refused before it is opened, so
// nothing blocks on it.
TEST(ImageFile, UnreadableFilesNameThePathAndTheReason) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("quarvo_image_reason_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto fifo = dir / "fifo.sms";
    // Fatal on failure, since without the FIFO the third case would meet a missing file and test
    // the wrong reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        const char* reason;
    };
    // The first two reasons are the system's own error texts for those failures; the third is the
    // loader's wording, as no system call has failed at that point.
    const Case cases[] = {{dir / "missing.sms", "No such file or directory"},
                          {dir, "Is a directory"},
                          {fifo, "not a regular file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const LoadedImage image = readImageFile(c.path);
        EXPECT_EQ(image.status, ImageStatus::unreadable);
        EXPECT_EQ(image.message, "Unable to read data file.");
        // The short message is the same for all three cases, so the path and reason are expected
        // in detail instead.
        EXPECT_EQ(image.detail, c.path.string() + ": " + c.reason);
    }
    std::filesystem::remove_all(dir);
}

// The mapper reaches 256 banks: a larger image is refused by its size, saying so in plain words
// (not with the allocation message, which stays for a real allocation failure), before anything is
// read (the sparse 1 GB file would otherwise take seconds and a gigabyte).
TEST(ImageFile, MoreBanksThanTheMapperReachesAreRefusedUnread) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("quarvo_image_large_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "large.sms";
    struct Case {
        std::uintmax_t size;
        ImageStatus status;
    };
    // The limit counts banks without the header: 256 banks are 4194304 bytes, and 512 more still
    // load. The next whole bank, 4210688 bytes, is the first size refused, with or without a
    // header.
    const Case cases[] = {{256u * 16384, ImageStatus::loaded},
                          {256u * 16384 + 512, ImageStatus::loaded},
                          {257u * 16384, ImageStatus::tooLarge},
                          {257u * 16384 + 512, ImageStatus::tooLarge},
                          {std::uintmax_t{1} << 30, ImageStatus::tooLarge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        { std::ofstream(path, std::ios::binary | std::ios::trunc); }
        // Growing the empty file sets its size without writing any data; the added bytes read as
        // zeros.
        std::filesystem::resize_file(path, c.size);
        const LoadedImage image = readImageFile(path);
        EXPECT_EQ(image.status, c.status);
        if (c.status == ImageStatus::tooLarge) {
            EXPECT_EQ(image.message, kImageTooLargeMessage);
            EXPECT_TRUE(image.bytes.empty());
        } else {
            // Holds for the case with a header too, which shows that its 512 bytes were dropped
            // and not counted as image data.
            EXPECT_EQ(image.bytes.size(), 256u * 16384);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quarvo

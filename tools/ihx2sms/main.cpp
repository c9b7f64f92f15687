// ihx2sms IN.ihx OUT.sms: places Intel HEX records into a cartridge image and pads it to whole
// 16 KB banks. Addresses above 0xFFFF are banked: bank (address >> 16) seen through its slot at
// (address & 0xFFFF), as the linker is told with -b_BANKn=0xn8000.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/FileWriter.h"

namespace {

constexpr std::size_t kBank = 0x4000;
constexpr std::size_t kMaxImage = 256 * kBank;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool parseRecord(const std::string& line, std::vector<std::uint8_t>& bytes) {
    if (line.size() < 11 || line[0] != ':' || (line.size() - 1) % 2 != 0) return false;
    bytes.clear();
    unsigned sum = 0;
    for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
        const int high = hexDigit(line[i]);
        const int low = hexDigit(line[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        sum += bytes.back();
    }
    return (sum & 0xFF) == 0 && bytes.size() == bytes[0] + 5u;
}

// Where a linked address lands in the image: bank 0 and 1 as they are, banked code by its bank.
std::size_t imageOffset(std::uint32_t linear) {
    if (linear <= 0xFFFF) return linear;
    return (linear >> 16) * kBank + (linear & (kBank - 1));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: ihx2sms IN.ihx OUT.sms\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "ihx2sms: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> record;
    std::uint32_t upper = 0;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!parseRecord(line, record)) {
            std::cerr << "ihx2sms: " << argv[1] << ":" << lineNumber << ": not a HEX record\n";
            return 1;
        }
        const std::uint32_t address = (record[1] << 8) | record[2];
        const std::uint8_t type = record[3];
        if (type == 0x01) break;
        if (type == 0x04 && record[0] == 2) {
            upper = static_cast<std::uint32_t>((record[4] << 8) | record[5]) << 16;
            continue;
        }
        if (type != 0x00) continue;
        for (std::size_t i = 0; i < record[0]; ++i) {
            const std::size_t offset = imageOffset(upper + address + static_cast<std::uint32_t>(i));
            if (offset >= kMaxImage) {
                std::cerr << "ihx2sms: " << argv[1] << ":" << lineNumber << ": beyond 4 MB\n";
                return 1;
            }
            if (offset >= image.size()) image.resize(offset + 1, 0xFF);
            image[offset] = record[4 + i];
        }
    }
    image.resize((image.size() + kBank - 1) / kBank * kBank, 0xFF);
    if (image.empty()) image.resize(kBank, 0xFF);
    // Through the writer every save shares: a failed or killed build leaves no half image.
    if (const std::string reason = files::replaceFile(argv[2], image); !reason.empty()) {
        std::cerr << "ihx2sms: cannot write " << argv[2] << ": " << reason << "\n";
        return 1;
    }
    return 0;
}

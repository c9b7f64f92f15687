// Cartridge slot: self-test binding of the image, reset, the Sega mapper and the extension
// registers.
#include "machine/CartridgeSlot.h"

#include <limits>

#include "machine/MemoryIoHub.h"

namespace quarvo {

CartridgeSlot::CartridgeSlot() noexcept : zxr_(kCartridgeSlotZxrRules) {
    openBus_.fill(0xFF);
    unmapAll();
}

void CartridgeSlot::unmapAll() noexcept {
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        frames_[i].base = static_cast<std::uint16_t>(i * kBankSize);
        frames_[i].cartridgeRam = false;
        frames_[i].bank = 0;
        frames_[i].memory = openBus_.data();
        refreshReadPages(static_cast<int>(i));
    }
}

void CartridgeSlot::refreshReadPages(int frame) noexcept {
    constexpr int kPagesPerFrame = kBankSize / kFixedBytes;
    for (int k = 0; k < kPagesPerFrame; ++k)
        readPages_[frame * kPagesPerFrame + k] = frames_[frame].memory + k * kFixedBytes;
    if (hardware_ && frame == 0)
        readPages_[0] = bankTable_[0] != nullptr ? bankTable_[0] : openBus_.data();
    if (hub_ != nullptr) hub_->refreshPageTable(frame * kPagesPerFrame, kPagesPerFrame);
}

bool CartridgeSlot::powerOnSelfTest(std::uint8_t* image, std::size_t imageSize,
                                    std::uint16_t /*config*/) noexcept {
    zxr_.powerOn(0);
    if (hub_ == nullptr) {
        zxr_.dsr = 0x1000;
        return false;
    }
    // The previous bank table goes, and with it every frame that pointed into the old image:
    // its owner may free it as soon as this binding replaces it.
    bankCount_ = 0;
    image_ = nullptr;
    bankTable_.fill(nullptr);
    unmapAll();
    // An empty image would leave the mapper nothing to reduce bank numbers by, so it is refused
    // like any other image that is not whole banks.
    const std::size_t banks = imageSize / kBankSize;
    if (imageSize % kBankSize != 0 || image == nullptr || banks == 0 ||
        banks > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        zxr_.dsr = zxr_.dsr | kDsrBadImage;
        return false;
    }
    bankCount_ = static_cast<std::int32_t>(banks);
    image_ = image;
    for (std::size_t i = 0; i < banks && i < kReachableBanks; ++i) {
        bankTable_[i] = image + i * kBankSize;
    }
    return true;
}

void CartridgeSlot::reset() noexcept {
    zxr_.dsr = zxr_.dsr & 0xF100;  // the self-test code and "cartridge RAM was mapped" survive
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        frames_[i].base = static_cast<std::uint16_t>(i * kBankSize);
    }
    pfcr_ = 0;
    pf0r_ = 0;
    pf1r_ = 0;
    pf2r_ = 0;
    zxr_.dsur = 0;
    zxr_.clearRecord();
    pfer_ = 0x0F;
    writeMapper(0xFFFD, 0);
    writeMapper(0xFFFE, bankCount_ >= 1 ? 1 : 0);
    writeMapper(0xFFFF, 0);
    writeMapper(0xFFFC, 0);
}

std::uint8_t CartridgeSlot::reduceBank(std::uint8_t value) const noexcept {
    // No image bound: nothing to reduce by; the frame shows open bus instead.
    if (bankCount_ <= 0) return 0;
    return static_cast<std::uint8_t>(value % bankCount_);
}

void CartridgeSlot::mapImageBank(int frame, std::uint8_t bank) noexcept {
    PageFrame& f = frames_[frame];
    f.cartridgeRam = false;
    f.bank = bank;
    f.memory = bankTable_[bank] != nullptr ? bankTable_[bank] : openBus_.data();
    refreshReadPages(frame);
}

void CartridgeSlot::mapCartridgeRam(std::uint8_t bank) noexcept {
    PageFrame& f = frames_[2];
    f.cartridgeRam = true;
    f.bank = bank;
    f.memory = cartridgeRam_[bank].data();
    refreshReadPages(2);
}

void CartridgeSlot::writeMapper(std::uint16_t address, std::uint8_t value) noexcept {
    const std::uint16_t enabled = pfer_;
    switch (address) {
        case 0xFFFC:
            if (!(enabled & 0x1)) return;
            pfcr_ = value;
            if (value & 0x08) {
                zxr_.dsr = zxr_.dsr | kDsrRamMapped;
                mapCartridgeRam((value >> 2) & 1);
            } else {
                mapImageBank(2, static_cast<std::uint8_t>(pf2r_.get()));
            }
            return;
        case 0xFFFD:
            if (!(enabled & 0x2)) return;
            pf0r_ = reduceBank(value);
            mapImageBank(0, static_cast<std::uint8_t>(pf0r_.get()));
            return;
        case 0xFFFE:
            if (!(enabled & 0x4)) return;
            pf1r_ = reduceBank(value);
            mapImageBank(1, static_cast<std::uint8_t>(pf1r_.get()));
            return;
        case 0xFFFF:
            if (!(enabled & 0x8)) return;
            pf2r_ = reduceBank(value);
            if (!(pfcr_.get() & 0x08)) mapImageBank(2, static_cast<std::uint8_t>(pf2r_.get()));
            return;
        default:
            return;
    }
}

bool CartridgeSlot::readZxr(std::uint8_t index, std::uint16_t& value) {
    return zxr_.read(index, value,
                     [this](std::uint8_t i, std::uint16_t& v) { return deviceZxr(i, v); });
}

bool CartridgeSlot::peekZxr(std::uint8_t index, std::uint16_t& value) const {
    return zxr_.peek(index, value,
                     [this](std::uint8_t i, std::uint16_t& v) { return deviceZxr(i, v); });
}

bool CartridgeSlot::deviceZxr(std::uint8_t i, std::uint16_t& v) const {
    switch (i) {
        case kPfer:
            v = pfer_;
            return true;
        case kPfcr:
            v = pfcr_;
            return true;
        case kPf0r:
            v = pf0r_;
            return true;
        case kPf1r:
            v = pf1r_;
            return true;
        case kPf2r:
            v = pf2r_;
            return true;
        default:
            return false;
    }
}

}  // namespace quarvo

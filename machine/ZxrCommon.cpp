// Extension-register common block: self-test and reset helpers, common reads and write rules,
// fetch.
#include "machine/ZxrCommon.h"

namespace quarvo {

// Touches only these three registers; the others keep what they held, which is 0xFFFF in a newly
// built block until clearStored() runs.
void ZxrCommon::powerOn(std::uint16_t keptConfig) noexcept {
    avr = 0;
    pocr = keptConfig;
    dsr = 0;
}

void ZxrCommon::clearStored() noexcept {
    dsur = 0;
    eair = 0;
    eadr = 0;
    emvr = 0;
    ecr = 0;
    edr = 0;
    // Zeroing the record also clears the high byte of DAPSR, which setStatus() never changes.
    clearRecord();
}

void ZxrCommon::clearRecord() noexcept {
    dapsr = 0;
    dapcr = 0;
    dapdr = 0;
}

void ZxrCommon::record(std::uint8_t status, std::uint8_t kind, std::uint8_t index,
                       std::uint16_t data) noexcept {
    // Replaces only the low byte of DAPSR, while the two assignments below overwrite their whole
    // registers.
    setStatus(status);
    dapcr = kindAndIndex(kind, index);
    dapdr = data;
}

bool ZxrCommon::readCommon(std::uint8_t index, std::uint16_t& value) const noexcept {
    const ZxrWord* reg = nullptr;
    switch (index) {
        case zxr::kAvr:
            reg = &avr;
            break;
        case zxr::kPocr:
            reg = &pocr;
            break;
        case zxr::kDsr:
            reg = &dsr;
            break;
        case zxr::kDsur:
            reg = &dsur;
            break;
        case zxr::kEair:
            reg = &eair;
            break;
        case zxr::kEadr:
            reg = &eadr;
            break;
        case zxr::kEmvr:
            reg = &emvr;
            break;
        case zxr::kEcr:
            reg = &ecr;
            break;
        case zxr::kEdr:
            reg = &edr;
            break;
        case zxr::kDapsr:
            reg = &dapsr;
            break;
        case zxr::kDapcr:
            reg = &dapcr;
            break;
        case zxr::kDapdr:
            reg = &dapdr;
            break;
        default:
            // value stays untouched here, so read() can still put the caller's own value in DAPDR
            // where the rules ask for it.
            return false;  // 0x07 and 0x0A-0x0C exist in no device
    }
    // With recordFirst, read() has already updated the record, so index 0x0E yields 0x020E, the
    // read in progress.
    value = reg->get();
    return true;
}

ZxrWrite ZxrCommon::writeCommon(std::uint8_t index, std::uint16_t value) noexcept {
    ZxrWord* reg = nullptr;
    std::uint16_t allowed = 0;
    switch (index) {
        case zxr::kAvr:
        case zxr::kPocr:
        case zxr::kDsr:
        case zxr::kEcr:
        case zxr::kEdr:
        case zxr::kDapsr:
        case zxr::kDapcr:
        case zxr::kDapdr:
            return ZxrWrite::readOnly;
        case zxr::kDsur:
            reg = &dsur;
            allowed = rules_.dsurBits;
            break;
        case zxr::kEair:
            reg = &eair;
            allowed = rules_.eairBits;
            break;
        case zxr::kEadr:
            reg = &eadr;
            allowed = rules_.eadrBits;
            break;
        case zxr::kEmvr:
            reg = &emvr;
            allowed = rules_.emvrBits;
            break;
        default:
            return ZxrWrite::noSuchIndex;
    }
    // Tested after the switch, so a missing index reports noSuchIndex even on a device that
    // accepts no writes.
    if (!rules_.acceptsWrites) return ZxrWrite::readOnly;
    // One bit outside the mask refuses the whole value and the register keeps its old one. With
    // dsurBits 0x0001, writing 0x0003 leaves 0x0002 and is refused; a mask of 0x0000 accepts only
    // zero.
    if ((value & ~allowed) != 0) return ZxrWrite::refused;
    *reg = value;
    return ZxrWrite::accepted;
}

bool ZxrCommon::fetchLastAccess(std::uint16_t& status, std::uint16_t& control,
                                std::uint16_t& data) noexcept {
    status = dapsr;
    control = dapcr;
    data = dapdr;
    // A second fetch with no access between returns this status as its data. The copies above must
    // come first, since the record is overwritten from here on.
    dapdr = status;
    setStatus(zxr::kStatusOk);
    if (rules_.fetchKind >= 0) {
        // The cast keeps the low byte of the old DAPCR, its index. After a write to index 0x05
        // (0x0305), the hub's rules leave 0x0F05 and the system RAM's 0x0F00.
        const std::uint8_t index = rules_.fetchClearsIndex ? 0 : static_cast<std::uint8_t>(control);
        dapcr = kindAndIndex(static_cast<std::uint8_t>(rules_.fetchKind), index);
    }
    return true;
}

}  // namespace quarvo

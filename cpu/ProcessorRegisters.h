// Access by index: the processor's extension-register map, the register file at 0xF0-0xFC, the access record.
#pragma once

// Included at the end of cpu/Processor.h.

namespace quarvo {

namespace zxr {
// Status codes of the access record.
inline constexpr std::uint8_t kOk = 0x00, kNoSuchRead = 0x02, kNoSuchWrite = 0x03,
                              kReadOnly = 0x04, kRefused = 0x05;
// Kinds of access in DAPCR's high byte.
inline constexpr std::uint16_t kKindRead = 0x0200, kKindWrite = 0x0300, kKindFetched = 0x0F00;
}  // namespace zxr

template <class Bus>
bool BasicProcessor<Bus>::peekZxr(std::uint8_t index, std::uint16_t& value) const {
    std::uint16_t v = 0;
    bool exists = true;
    if (index >= 0xF0 && index <= 0xFC) {
        v = pair(static_cast<Pair>((index - 0xF0) * 2));
    } else {
        switch (index) {
            case 0x00: v = avr_; break;
            case 0x01: v = pocr_; break;
            case 0x02: v = deviceStatus(); break;
            case 0x03: v = dsur_.load(std::memory_order_relaxed); break;
            case 0x04: v = eair_; break;
            case 0x05: v = eadr_; break;
            case 0x06: v = emvr_; break;
            case 0x08: v = ecr_; break;
            case 0x09: v = edr_; break;
            // The record is read before this access rewrites it.
            case 0x0D: v = dapsr_; break;
            case 0x0E: v = dapcr_; break;
            case 0x0F: v = dapdr_; break;
            case 0x10: v = mepcr_; break;
            case 0x11: v = mespr_; break;
            case 0x12: v = meisr_; break;
            case 0x14: v = mecr_; break;
            case 0x15: v = medr_; break;
            case 0x18: v = isr_.load(std::memory_order_relaxed); break;
            case 0x1E: v = lbsr_; break;
            case 0x1F: v = lbdr_; break;
            case 0x20: v = rrbr_.load(std::memory_order_relaxed); break;
            case 0x21: v = rwbr_.load(std::memory_order_relaxed); break;
            case 0x30: v = maar_; break;
            case 0x31: v = madr_; break;
            case 0x40: v = paar_; break;
            case 0x41: v = padr_; break;
            default: exists = false; break;
        }
    }
    if (exists) value = v;
    return exists;
}

template <class Bus>
bool BasicProcessor<Bus>::readZxr(std::uint8_t index, std::uint16_t& value) {
    std::uint16_t v = 0;
    const bool exists = peekZxr(index, v);
    dapcr_ = static_cast<std::uint16_t>(zxr::kKindRead | index);
    if (!exists) {
        dapsr_ = static_cast<std::uint16_t>((dapsr_ & 0xFF00) | zxr::kNoSuchRead);
        dapdr_ = value;
        return false;
    }
    value = v;
    dapsr_ = static_cast<std::uint16_t>(dapsr_ & 0xFF00);
    dapdr_ = v;
    return true;
}

template <class Bus>
bool BasicProcessor<Bus>::writeZxr(std::uint8_t index, std::uint16_t value) {
    dapcr_ = static_cast<std::uint16_t>(zxr::kKindWrite | index);
    auto status = [this](std::uint8_t code) {
        dapsr_ = static_cast<std::uint16_t>((dapsr_ & 0xFF00) | code);
    };
    status(zxr::kRefused);
    dapdr_ = value;

    if (index >= 0xF0 && index <= 0xFC) {
        setPair(static_cast<Pair>((index - 0xF0) * 2), value);
        dsur_.fetch_or(0x0001, std::memory_order_relaxed);
        status(zxr::kOk);
        return true;
    }

    bool accepted = false;
    switch (index) {
        case 0x00: case 0x01: case 0x02: case 0x08: case 0x09: case 0x0D: case 0x0E: case 0x0F:
        case 0x18: case 0x1E: case 0x1F:
            status(zxr::kReadOnly);
            return false;
        case 0x03:
            if ((value & ~0x1101) == 0) {
                dsur_.store(value, std::memory_order_relaxed);
                accepted = true;
            }
            break;
        case 0x04:
            if (value <= 0xFF) {
                eair_ = value;
                eadr_ = static_cast<std::uint16_t>((eadr_ & 0xFF00) | eventControlByte(static_cast<std::uint8_t>(value)));
                accepted = true;
            }
            break;
        case 0x05:
            if ((value & ~0x8081) == 0) {
                eadr_ = value;
                setEventControl(static_cast<std::uint8_t>(eair_), static_cast<std::uint8_t>(value));
                accepted = true;
            }
            break;
        case 0x06:
            emvr_ = value;
            accepted = true;
            break;
        case 0x20:
            rrbr_.store(value, std::memory_order_relaxed);
            rebuildRegisterSelection();
            accepted = true;
            break;
        case 0x21:
            rwbr_.store(value, std::memory_order_relaxed);
            rebuildRegisterSelection();
            accepted = true;
            break;
        case 0x30:
            maar_ = value;
            madr_ = static_cast<std::uint16_t>((madr_ & 0xFF00) | memoryAttribute(value));
            accepted = true;
            break;
        case 0x31:
            if ((value & ~0x007F) == 0) {
                madr_ = value;
                setMemoryAttribute(maar_, static_cast<std::uint8_t>(value));
                dsur_.fetch_or(0x0100, std::memory_order_relaxed);
                accepted = true;
            }
            break;
        case 0x40:
            if (value <= 0xFF) {
                paar_ = value;
                padr_ = static_cast<std::uint16_t>((padr_ & 0xFF00) | portAttribute(static_cast<std::uint8_t>(value)));
                accepted = true;
            }
            break;
        case 0x41:
            if ((value & ~0x0066) == 0) {
                padr_ = value;
                setPortAttribute(static_cast<std::uint8_t>(paar_), static_cast<std::uint8_t>(value));
                dsur_.fetch_or(0x1000, std::memory_order_relaxed);
                accepted = true;
            }
            break;
        default:
            // Includes MEPCR, MESPR, MEISR, MECR and MEDR, which exist only for reading.
            status(zxr::kNoSuchWrite);
            return false;
    }
    if (accepted) status(zxr::kOk);
    return accepted;
}

template <class Bus>
bool BasicProcessor<Bus>::fetchLastAccess(std::uint16_t& status, std::uint16_t& control,
                                          std::uint16_t& data) {
    status = static_cast<std::uint16_t>(dapsr_ & 0x00FF);
    control = dapcr_;
    data = dapdr_;
    dapdr_ = dapsr_;
    dapsr_ = static_cast<std::uint16_t>(dapsr_ & 0xFF00);
    dapcr_ = zxr::kKindFetched;
    return true;
}

}  // namespace quarvo

// Extension-register protocol of the common block under each device's rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "machine/ZxrCommon.h"

namespace quarvo {
namespace {

// One device-specific register at 0x10 that takes bits 0-4 and 7, enough to drive the protocol.
struct FakeDevice {
    explicit FakeDevice(const ZxrRules& rules) : common(rules) {}
    ZxrCommon common;
    // Nonzero at the start, so a successful read of 0x10 can be told from a cleared one; the fetch
    // test expects exactly this 0x000F as its data.
    std::uint16_t reg10 = 0x0F;

    // The callback returns false for another index without touching v, so whatever the caller's
    // variable holds after a missed read is the doing of ZxrCommon alone.
    bool readZxr(std::uint8_t index, std::uint16_t& value) {
        return common.read(index, value, [this](std::uint8_t i, std::uint16_t& v) {
            if (i != 0x10) return false;
            v = reg10;
            return true;
        });
    }
    // The index is judged before the value, so 0x11 gives noSuchIndex whatever is written. A
    // refused value returns before the assignment, and reg10 keeps its old contents.
    bool writeZxr(std::uint8_t index, std::uint16_t value) {
        return common.write(index, value, [this](std::uint8_t i, std::uint16_t v) {
            if (i != 0x10) return ZxrWrite::noSuchIndex;
            // 0x9F is the mask of bits 0-4 and 7. Writing 0x20 leaves bit 5 outside it and is
            // refused; writing 0x9F leaves nothing outside and is stored.
            if (v & ~0x9Fu) return ZxrWrite::refused;
            reg10 = v;
            return ZxrWrite::accepted;
        });
    }
    // Goes through the const readCommon instead of readZxr, because a protocol read replaces the
    // access record. That lets a test peek at DAPSR, DAPCR and DAPDR in turn and still see the
    // access it is checking.
    std::uint16_t peek(std::uint8_t index) const {
        std::uint16_t v = 0;
        EXPECT_TRUE(common.readCommon(index, v));
        return v;
    }
};

// One write and its outcome. The device text only goes into the test's name; rules selects the
// behaviour, and status is compared with the low byte of DAPSR.
struct WriteCase {
    const char* device;
    const ZxrRules* rules;
    std::uint8_t index;
    std::uint16_t value;
    bool accepted;
    std::uint8_t status;
};

class ZxrWriteRules : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ZxrWriteRules, ResultStatusAndRecord) {
    const WriteCase& c = GetParam();
    FakeDevice dev(*c.rules);
    // Construction leaves registers at 0xFFFF. Clearing them first gives the known zero that the
    // unchanged check at the end compares with.
    dev.common.clearStored();
    EXPECT_EQ(dev.writeZxr(c.index, c.value), c.accepted);
    EXPECT_EQ(dev.peek(zxr::kDapsr) & 0xFF, c.status);
    // The record holds the access kind in the high byte, 3 for a write, and the index in the low
    // byte: a write of 0x10 gives 0x0310. Refused writes are recorded too, along with the value
    // offered.
    EXPECT_EQ(dev.peek(zxr::kDapcr), 0x0300 | c.index);
    EXPECT_EQ(dev.peek(zxr::kDapdr), c.value);
    std::uint16_t after = 0;
    // Must come after the three peeks, since this read puts its own record in place of the
    // write's.
    const bool readable = dev.readZxr(c.index, after);
    if (c.accepted) {
        ASSERT_TRUE(readable);
        EXPECT_EQ(after, c.value);
    } else if (readable && c.index >= zxr::kDsur && c.index <= zxr::kEmvr) {
        EXPECT_EQ(after, 0) << "a refused value must leave the register unchanged";
    }
}

// Rows that repeat an index under other rules pin the differences: EADR takes 0x8001 on the hub,
// but the RAM refuses it. An accepted row needs a value that reads back unchanged, because the
// test compares the two.
const WriteCase kWriteCases[] = {
    {"hub", &kHubZxrRules, zxr::kDsur, 1, false, zxr::kStatusRefused},
    {"hub", &kHubZxrRules, zxr::kDsur, 0, true, zxr::kStatusOk},
    {"vdp", &kVideoZxrRules, zxr::kDsur, 3, false, zxr::kStatusRefused},
    {"vdp", &kVideoZxrRules, zxr::kDsur, 1, true, zxr::kStatusOk},
    {"hub", &kHubZxrRules, 0x07, 0, false, zxr::kStatusNoSuchWrite},
    {"ram", &kSystemRamZxrRules, 0x07, 0, false, zxr::kStatusNoSuchWrite},
    {"vdp", &kVideoZxrRules, 0x0B, 0, false, zxr::kStatusNoSuchWrite},
    {"hub", &kHubZxrRules, zxr::kAvr, 0x1234, false, zxr::kStatusReadOnly},
    {"ram", &kSystemRamZxrRules, zxr::kDapdr, 0x4321, false, zxr::kStatusReadOnly},
    {"hub", &kHubZxrRules, zxr::kEcr, 1, false, zxr::kStatusReadOnly},
    {"hub", &kHubZxrRules, zxr::kEadr, 0x8001, true, zxr::kStatusOk},
    {"hub", &kHubZxrRules, zxr::kEadr, 0x8002, false, zxr::kStatusRefused},
    {"ram", &kSystemRamZxrRules, zxr::kEadr, 0x8001, false, zxr::kStatusRefused},
    {"ram", &kSystemRamZxrRules, zxr::kEadr, 0x0080, true, zxr::kStatusOk},
    {"hub", &kHubZxrRules, zxr::kEair, 0x00FF, true, zxr::kStatusOk},
    {"ram", &kSystemRamZxrRules, zxr::kEair, 0x0100, false, zxr::kStatusRefused},
    {"hub", &kHubZxrRules, zxr::kEmvr, 0xBEEF, true, zxr::kStatusOk},
    {"ram", &kSystemRamZxrRules, zxr::kEmvr, 1, false, zxr::kStatusRefused},
    {"vdp", &kVideoZxrRules, zxr::kEmvr, 0, true, zxr::kStatusOk},
    {"slot", &kCartridgeSlotZxrRules, zxr::kDsur, 0, false, zxr::kStatusReadOnly},
    {"hub", &kHubZxrRules, 0x10, 0x20, false, zxr::kStatusRefused},
    {"hub", &kHubZxrRules, 0x10, 0x9F, true, zxr::kStatusOk},
    {"hub", &kHubZxrRules, 0x11, 0, false, zxr::kStatusNoSuchWrite},
};

INSTANTIATE_TEST_SUITE_P(Devices, ZxrWriteRules, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) {
                             const WriteCase& c = info.param;
                             // Numbers print in decimal, so the hub's write of 0x20 to 0x10
                             // becomes hub_16_32. Test names must be unique, so two rows may not
                             // share device, index and value.
                             return std::string(c.device) + "_" + std::to_string(c.index) + "_" +
                                    std::to_string(c.value);
                         });

struct OrderCase {
    const char* device;
    const ZxrRules* rules;
    std::uint16_t dapsrSeen;
    std::uint16_t dapcrSeen;
    std::uint16_t dapdrSeen;
};

// After a refused write of 0x10 with 0x20, reading the record itself shows either the write
// (value first) or the read in progress (record first).
TEST(ZxrReadOrder, ReadingTheRecordAfterARefusedWrite) {
    // The hub fetches the value first and so returns the write's 0x0005 and 0x0310. The other two
    // record first: DAPSR already reads 0, and DAPCR shows its own read, 0x020E. DAPDR is 0x0020
    // in both orders, as data is recorded only once the value is known.
    const OrderCase cases[] = {
        {"hub", &kHubZxrRules, 0x0005, 0x0310, 0x0020},
        {"ram", &kSystemRamZxrRules, 0x0000, 0x020E, 0x0020},
        {"vdp", &kVideoZxrRules, 0x0000, 0x020E, 0x0020},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.device);
        const std::pair<std::uint8_t, std::uint16_t> reads[] = {
            {zxr::kDapsr, c.dapsrSeen}, {zxr::kDapcr, c.dapcrSeen}, {zxr::kDapdr, c.dapdrSeen}};
        for (auto [index, expected] : reads) {
            // A fresh device for each register, because the first read would already have replaced
            // the refused write's record.
            FakeDevice dev(*c.rules);
            dev.common.clearStored();
            ASSERT_FALSE(dev.writeZxr(0x10, 0x20));
            std::uint16_t v = 0;
            ASSERT_TRUE(dev.readZxr(index, v));
            EXPECT_EQ(v, expected) << "index " << int(index);
            // Whichever order applies, the record ends up describing this read, with the returned
            // value as its data.
            EXPECT_EQ(dev.peek(zxr::kDapcr), 0x0200 | index);
            EXPECT_EQ(dev.peek(zxr::kDapsr) & 0xFF, zxr::kStatusOk);
            EXPECT_EQ(dev.peek(zxr::kDapdr), v);
        }
    }
}

TEST(ZxrRead, MissingIndexLeavesValueAndMarksStatus) {
    for (const ZxrRules* rules : {&kHubZxrRules, &kSystemRamZxrRules, &kCartridgeSlotZxrRules}) {
        for (std::uint8_t index :
             {std::uint8_t{0x07}, std::uint8_t{0x0A}, std::uint8_t{0x0C}, std::uint8_t{0xFD}}) {
            FakeDevice dev(*rules);
            dev.common.clearStored();
            // Set directly, past the protocol, and different from the caller's 0xABCD, so the last
            // check can tell a DAPDR left alone from one overwritten.
            dev.common.dapdr = 0x5555;
            std::uint16_t v = 0xABCD;
            EXPECT_FALSE(dev.readZxr(index, v));
            EXPECT_EQ(v, 0xABCD);
            EXPECT_EQ(dev.peek(zxr::kDapsr) & 0xFF, zxr::kStatusNoSuchRead);
            EXPECT_EQ(dev.peek(zxr::kDapcr), 0x0200 | index);
            // Only the hub copies the caller's variable into DAPDR.
            EXPECT_EQ(dev.peek(zxr::kDapdr), rules->missedReadKeepsCallerValue ? 0xABCD : 0x5555);
        }
    }
}

TEST(ZxrFetch, ReturnsRecordThenMarksItPerDevice) {
    struct Case {
        const char* device;
        const ZxrRules* rules;
        // DAPCR after the fetch, starting from 0x0210: the hub replaces the kind with 0x0F and
        // keeps the index, the RAM also clears the index, the video chip clears only the kind, and
        // the slot changes nothing.
        std::uint16_t dapcrAfter;
    } cases[] = {
        {"hub", &kHubZxrRules, 0x0F10},
        {"ram", &kSystemRamZxrRules, 0x0F00},
        {"vdp", &kVideoZxrRules, 0x0010},
        {"slot", &kCartridgeSlotZxrRules, 0x0210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        FakeDevice dev(*c.rules);
        dev.common.clearStored();
        // Has to follow clearStored, which zeroes DAPSR.
        dev.common.dapsr = 0x7700;  // the high byte is never touched by accesses
        std::uint16_t v = 0;
        ASSERT_FALSE(dev.readZxr(0x11, v));  // status 2, kind 2, index 0x11
        ASSERT_TRUE(dev.readZxr(0x10, v));   // status 0 ...
        dev.common.setStatus(0x02);          // pretend the last access failed
        std::uint16_t status = 0, control = 0, data = 0;
        EXPECT_TRUE(dev.common.fetchLastAccess(status, control, data));
        EXPECT_EQ(status, 0x7702);
        EXPECT_EQ(control, 0x0210);
        EXPECT_EQ(data, 0x000F);
        // The fetch hands out the record before marking it: the caller gets 0x7702, then the low
        // status byte is cleared and DAPDR is left holding the status word as it was, 0x7702.
        EXPECT_EQ(dev.peek(zxr::kDapsr), 0x7700);
        EXPECT_EQ(dev.peek(zxr::kDapdr), 0x7702);
        EXPECT_EQ(dev.peek(zxr::kDapcr), c.dapcrAfter);
    }
}

TEST(ZxrLifecycle, ConstructionPowerOnAndClear) {
    // No clearStored here, so the first loop sees the registers as construction leaves them.
    FakeDevice dev(kHubZxrRules);
    for (std::uint8_t i : {zxr::kAvr, zxr::kDsr, zxr::kDsur, zxr::kEcr, zxr::kDapdr}) {
        EXPECT_EQ(dev.peek(i), 0xFFFF);
    }
    // Power-on stores its argument in POCR and zeroes AVR and DSR, yet EMVR keeps 0xFFFF; zeroing
    // the stored registers takes the separate clearStored call.
    dev.common.powerOn(0x90);
    EXPECT_EQ(dev.peek(zxr::kAvr), 0);
    EXPECT_EQ(dev.peek(zxr::kPocr), 0x90);
    EXPECT_EQ(dev.peek(zxr::kDsr), 0);
    EXPECT_EQ(dev.peek(zxr::kEmvr), 0xFFFF);
    dev.common.clearStored();
    for (std::uint8_t i : {zxr::kDsur, zxr::kEair, zxr::kEadr, zxr::kEmvr, zxr::kEcr, zxr::kEdr,
                           zxr::kDapsr, zxr::kDapcr, zxr::kDapdr}) {
        EXPECT_EQ(dev.peek(i), 0) << int(i);
    }
}

}  // namespace
}  // namespace quarvo

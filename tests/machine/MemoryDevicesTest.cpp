// System RAM protection and lifetime; cartridge slot mapper, cartridge RAM, self-test and
// registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/machine/HubRig.h"

namespace quarvo {
namespace {

using testing::HubRig;
using testing::imageByte;

// One MAR value and whether a read and a write of system RAM must fault under it.
struct ProtectionCase {
    std::uint16_t mar;
    bool readFaults;
    bool writeFaults;
};

// In these cases bit 0x0004 makes reads fault and bit 0x0002 makes writes fault, independently of
// each other. The values without either bit, such as 0x0070, are accepted but protect nothing.
TEST(SystemRamProtection, MarGroups) {
    const ProtectionCase cases[] = {
        {0x0000, false, false}, {0x0004, true, false},  {0x0002, false, true},
        {0x0006, true, true},   {0x0001, false, false}, {0x0040, false, false},
        {0x0020, false, false}, {0x0070, false, false}, {0x0077, true, true},
    };
    for (const ProtectionCase& c : cases) {
        for (std::uint16_t address : {0xC000, 0xDFFF, 0xE000, 0xFFFC, 0xFFFF}) {
            SCOPED_TRACE(::testing::Message() << "MAR " << c.mar << " address " << address);
            HubRig rig(3);
            // The known byte has to go in before MAR is set, because a write-protecting value
            // would refuse it.
            rig.hub.writeByte(address, 0x3C);
            ASSERT_TRUE(rig.ram.writeZxr(SystemRam::kMar, c.mar));
            // RAM is 8 KB and repeats, so the top three address bits drop out: 0xDFFF and 0xFFFF
            // both give 0x1FFF, 0xC000 and 0xE000 both give 0.
            const std::uint16_t offset = address & 0x1FFF;

            // 0x11 differs from the stored 0x3C, so it shows whether a faulting read leaves the
            // caller's variable alone.
            std::uint8_t v = 0x11;
            EXPECT_EQ(rig.ram.readByte(address, v), c.readFaults ? kBusFault : kBusAnswered);
            EXPECT_EQ(v, c.readFaults ? 0x11 : 0x3C);
            if (c.readFaults) {
                // ECR tells the direction, 0x0010 for a read and 0x0011 for a write, and EDR holds
                // the offset within RAM rather than the bus address. With MAR 0x0077 both accesses
                // fault, so the write below must replace the record of the read.
                EXPECT_EQ(rig.ramZxr(zxr::kEcr), 0x0010);
                EXPECT_EQ(rig.ramZxr(zxr::kEdr), offset);
            }
            // A successful write returns kBusNone, not kBusAnswered, although the byte is stored;
            // the check of contents() is what proves the store.
            EXPECT_EQ(rig.ram.writeByte(address, 0x99), c.writeFaults ? kBusFault : kBusNone);
            if (c.writeFaults) {
                EXPECT_EQ(rig.ramZxr(zxr::kEcr), 0x0011);
                EXPECT_EQ(rig.ramZxr(zxr::kEdr), offset);
            }
            // contents() looks at the RAM directly, so it works even when the MAR value under test
            // makes reads fault.
            EXPECT_EQ(rig.ram.contents()[offset], c.writeFaults ? 0x3C : 0x99);
        }
    }
}

// With both protections on, addresses below 0xC000 must still give kBusNone instead of a fault:
// the range check comes before the protection. v is shared by the whole loop, so one check at the
// end covers the three reads.
TEST(SystemRamProtection, BelowC000IsNotTheRams) {
    HubRig rig(3);
    ASSERT_TRUE(rig.ram.writeZxr(SystemRam::kMar, 0x0006));
    std::uint8_t v = 0x11;
    for (std::uint16_t address : {0x0000, 0x8000, 0xBFFF}) {
        EXPECT_EQ(rig.ram.readByte(address, v), kBusNone);
        EXPECT_EQ(rig.ram.writeByte(address, 1), kBusNone);
    }
    EXPECT_EQ(v, 0x11);
}

TEST(SystemRamRegisters, WriteRulesAndReset) {
    const std::pair<std::uint16_t, bool> marCases[] = {
        {0x0077, true}, {0x0008, false}, {0x0080, false}, {0x0100, false}, {0x0040, true}};
    for (auto [value, accepted] : marCases) {
        // A fresh rig per value means MAR starts at 0, so a refused write must read back as 0.
        HubRig rig(3);
        EXPECT_EQ(rig.ram.writeZxr(SystemRam::kMar, value), accepted) << value;
        EXPECT_EQ(rig.ramZxr(SystemRam::kMar), accepted ? value : 0);
    }
    // Reset lifts every protection and clears the stored registers but keeps the RAM.
    HubRig rig(3);
    rig.hub.writeByte(0xC000, 0x5A);
    ASSERT_TRUE(rig.ram.writeZxr(SystemRam::kMar, 0x0006));
    ASSERT_TRUE(rig.ram.writeZxr(zxr::kEadr, 0x0080));
    ASSERT_TRUE(rig.ram.writeZxr(zxr::kEair, 0x0042));
    std::uint8_t v = 0;
    // This read is meant to fault: it leaves 0x0010 in ECR, giving the reset a record to clear.
    ASSERT_EQ(rig.hub.readByte(0xC000, v), kBusFault);
    rig.reset();
    for (std::uint8_t i :
         {SystemRam::kMar, zxr::kDsur, zxr::kEair, zxr::kEadr, zxr::kEmvr, zxr::kEcr, zxr::kEdr}) {
        // The cast makes a failure print the index as a number; a std::uint8_t would be streamed
        // as a character.
        EXPECT_EQ(rig.ramZxr(i), 0) << int(i);
    }
    EXPECT_EQ(rig.read(0xC000), 0x5A);
    EXPECT_EQ(rig.result, kBusAnswered);

    // A new image keeps the RAM too.
    rig.image = testing::makeImage(1);
    ASSERT_TRUE(rig.powerOn(0x90));
    rig.reset();
    // 0xE000 is the mirror of 0xC000, where 0x5A was written before the first reset.
    EXPECT_EQ(rig.read(0xE000), 0x5A);
}

// Follows one device through its states: AVR is 0xFFFF before a self-test, a test without a hub
// fails with 0x1000 in DSR, reset keeps that code, and only a passing test after attachHub brings
// it back to 0.
TEST(SystemRamSelfTest, Codes) {
    SystemRam ram;
    std::uint16_t v = 0;
    ASSERT_TRUE(ram.readZxr(zxr::kAvr, v));
    EXPECT_EQ(v, 0xFFFF);
    EXPECT_FALSE(ram.powerOnSelfTest(0x90));
    ram.readZxr(zxr::kDsr, v);
    EXPECT_EQ(v, 0x1000);
    ram.reset();
    ram.readZxr(zxr::kDsr, v);
    EXPECT_EQ(v, 0x1000);
    MemoryIoHub hub;
    ram.attachHub(&hub);
    EXPECT_TRUE(ram.powerOnSelfTest(0xFFFF));
    ram.readZxr(zxr::kDsr, v);
    EXPECT_EQ(v, 0);
    ram.readZxr(zxr::kPocr, v);
    EXPECT_EQ(v, 0);
}

// Frame contents as (bank, cartridge RAM?) after a sequence of mapper writes.
struct MapperCase {
    const char* what;
    std::size_t banks;
    // Address and value pairs, applied in order through the hub after the rig is set up.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    // The three bank registers hold the bank after wrapping, not the byte written: 5 on 3 banks is
    // stored as 2, and 0xFF on 3 banks as 0. PFCR keeps its byte unchanged, as 0xF3 shows.
    std::uint16_t pf0r, pf1r, pf2r, pfcr;
    int frame0, frame1, frame2;  // image bank shown, or -1/-2 for cartridge RAM bank 0/1
};

// Negative numbers select cartridge RAM: -1 becomes shadow index 0 and -2 becomes index 1. Other
// values are image banks.
std::uint8_t expectedAt(const HubRig& rig, int bank, std::size_t offset) {
    if (bank < 0) return rig.cartRamShadow[-bank - 1][offset];
    return imageByte(static_cast<std::size_t>(bank), offset);
}

TEST(CartridgeMapper, FramesAfterWrites) {
    const MapperCase cases[] = {
        {"3 banks after reset", 3, {}, 0, 1, 0, 0, 0, 1, 0},
        {"1 bank after reset", 1, {}, 0, 0, 0, 0, 0, 0, 0},
        {"2 banks after reset", 2, {}, 0, 1, 0, 0, 0, 1, 0},
        {"5 to 0xFFFF on 3 banks", 3, {{0xFFFF, 5}}, 0, 1, 2, 0, 0, 1, 2},
        {"0xFFFD wraps", 3, {{0xFFFD, 0xFF}}, 0, 1, 0, 0, 0, 1, 0},
        {"0xFFFE wraps", 4, {{0xFFFE, 0x07}}, 0, 3, 0, 0, 0, 3, 0},
        {"16 KB image ignores bank numbers", 1, {{0xFFFF, 9}, {0xFFFD, 3}}, 0, 0, 0, 0, 0, 0, 0},
        {"cartridge RAM bank 0", 3, {{0xFFFC, 0x08}}, 0, 1, 0, 0x08, 0, 1, -1},
        {"cartridge RAM bank 1", 3, {{0xFFFC, 0x0C}}, 0, 1, 0, 0x0C, 0, 1, -2},
        {"0xFFFF while RAM is mapped", 3, {{0xFFFC, 0x08}, {0xFFFF, 2}}, 0, 1, 2, 0x08, 0, 1, -1},
        {"RAM unmapped brings PF2R in",
         3,
         {{0xFFFC, 0x08}, {0xFFFF, 2}, {0xFFFC, 0x00}},
         0,
         1,
         2,
         0x00,
         0,
         1,
         2},
        {"other control bits are stored only", 3, {{0xFFFC, 0xF3}}, 0, 1, 0, 0xF3, 0, 1, 0},
        {"256 banks reach the last", 256, {{0xFFFD, 0xFF}}, 255, 1, 0, 0, 255, 1, 0},
        {"257 banks cannot reach bank 256", 257, {{0xFFFF, 0xFF}}, 0, 1, 255, 0, 0, 1, 255},
    };
    for (const MapperCase& c : cases) {
        SCOPED_TRACE(c.what);
        HubRig rig(c.banks);
        // Cartridge RAM needs known contents before the mapper writes, or the frames that show it
        // could not be compared with the shadow.
        rig.fillCartridgeRam();
        for (auto [address, value] : c.writes) rig.hub.writeByte(address, value);
        EXPECT_EQ(rig.slotZxr(CartridgeSlot::kPf0r), c.pf0r);
        EXPECT_EQ(rig.slotZxr(CartridgeSlot::kPf1r), c.pf1r);
        EXPECT_EQ(rig.slotZxr(CartridgeSlot::kPf2r), c.pf2r);
        EXPECT_EQ(rig.slotZxr(CartridgeSlot::kPfcr), c.pfcr);
        const int frames[] = {c.frame0, c.frame1, c.frame2};
        for (int f = 0; f < 3; ++f) {
            // First byte, last byte of the first 1 KB, and last byte of the frame. Frame 0
            // switches as a whole: with 256 banks and 0xFF written to 0xFFFD, offset 0 must
            // already come from bank 255.
            for (std::size_t offset : {std::size_t{0}, std::size_t{0x3FF}, std::size_t{0x3FFF}}) {
                const auto address = static_cast<std::uint16_t>(f * 0x4000 + offset);
                EXPECT_EQ(rig.read(address), expectedAt(rig, frames[f], offset))
                    << "frame " << f << " offset " << offset;
            }
        }
    }
}

TEST(CartridgeMapper, WritesThroughFrame2) {
    HubRig rig(3);  // frames 0 and 2 both show bank 0 after reset
    // Frame 2 is writable even while it shows the image, so the byte lands in the caller's vector
    // and appears in every frame that maps bank 0.
    rig.hub.writeByte(0x8000, 0xE7);
    EXPECT_EQ(rig.read(0x8000), 0xE7);
    EXPECT_EQ(rig.read(0x0000), 0xE7) << "frame 0 maps the same bank";
    EXPECT_EQ(rig.image[0], 0xE7) << "the image in memory changes";
    rig.hub.writeByte(0xFFFE, 0);  // frame 1 to bank 0 as well
    EXPECT_EQ(rig.read(0x4000), 0xE7);

    rig.hub.writeByte(0xFFFC, 0x08);
    rig.hub.writeByte(0x9234, 0x42);
    rig.hub.writeByte(0xFFFC, 0x0C);
    // The same address is written under both control values; reading back 0x24 and then 0x42
    // proves that the two cartridge RAM banks are separate.
    rig.hub.writeByte(0x9234, 0x24);
    EXPECT_EQ(rig.read(0x9234), 0x24);
    rig.hub.writeByte(0xFFFC, 0x08);
    EXPECT_EQ(rig.read(0x9234), 0x42);
    EXPECT_EQ(rig.image[0x1234], imageByte(0, 0x1234)) << "cartridge RAM writes leave the image";
    rig.reset();
    // The reset unmaps cartridge RAM, so it must be mapped again before the old byte can be seen.
    rig.hub.writeByte(0xFFFC, 0x08);
    EXPECT_EQ(rig.read(0x9234), 0x42) << "cartridge RAM is never cleared";
}

TEST(CartridgeMapper, PferAndDsrAcrossResets) {
    HubRig rig(3);
    EXPECT_EQ(rig.slotZxr(CartridgeSlot::kPfer), 0x0F);
    EXPECT_EQ(rig.slotZxr(zxr::kDsr), 0);
    rig.hub.writeByte(0xFFFC, 0x08);
    // Mapping cartridge RAM sets bit 0x0100 in DSR, a record that it has been used rather than the
    // current mapping.
    EXPECT_EQ(rig.slotZxr(zxr::kDsr), 0x0100);
    rig.hub.writeByte(0xFFFC, 0x00);
    EXPECT_EQ(rig.slotZxr(zxr::kDsr), 0x0100) << "stays set after cartridge RAM is unmapped";
    rig.reset();
    EXPECT_EQ(rig.slotZxr(zxr::kDsr), 0x0100) << "and after reset";
    EXPECT_EQ(rig.slotZxr(CartridgeSlot::kPfer), 0x0F);
    EXPECT_TRUE(rig.powerOn(0x90));
    EXPECT_EQ(rig.slotZxr(zxr::kDsr), 0) << "until the next self-test";
}

TEST(CartridgeSelfTest, RefusedImages) {
    struct Case {
        const char* what;
        std::size_t size;
        bool nullImage;
        bool hub;
        bool ok;
        std::uint16_t dsr;
    } cases[] = {
        {"48 KB", 3 * 16384, false, true, true, 0x0000},
        {"16 KB", 16384, false, true, true, 0x0000},
        {"zero bytes", 0, false, true, false, 0x2000},
        {"one byte over", 16385, false, true, false, 0x2000},
        {"one byte short", 16383, false, true, false, 0x2000},
        {"header still attached", 16384 + 512, false, true, false, 0x2000},
        {"no image", 16384, true, true, false, 0x2000},
        {"no hub", 16384, false, false, false, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> image(c.size, 0x77);
        MemoryIoHub hub;
        CartridgeSlot slot;
        // Without a hub the self-test reports 0x1000 even though the image of that case is
        // acceptable.
        if (c.hub) slot.attachHub(&hub);
        EXPECT_EQ(slot.powerOnSelfTest(c.nullImage ? nullptr : image.data(), image.size(), 0x90),
                  c.ok);
        std::uint16_t v = 0;
        slot.readZxr(zxr::kDsr, v);
        EXPECT_EQ(v, c.dsr);
        slot.reset();
        slot.readZxr(zxr::kDsr, v);
        EXPECT_EQ(v, c.dsr);
        // Whatever the verdict, the slot reads and maps without touching memory it does not own.
        for (std::uint16_t address : {0xFFFD, 0xFFFE, 0xFFFF, 0xFFFC}) slot.writeByte(address, 7);
        // The value 7 has bit 0x08 clear, so frame 2 still shows the image. On 3 banks 7 wraps to
        // bank 1, on one bank to 0; this write changes only offset 0 there, which is why the later
        // read at 0x0001 still finds 0x77.
        slot.writeByte(0x8000, 0x12);
        std::uint8_t b = 0xFF;
        EXPECT_EQ(slot.readByte(0x8000, b), kBusAnswered);
        EXPECT_EQ(b, c.ok ? 0x12 : 0xFF);
        b = 0xFF;
        slot.readByte(0x0001, b);
        EXPECT_EQ(b, c.ok ? 0x77 : 0xFF);
        // A failed self-test leaves no banks, including the case where only the hub is absent.
        EXPECT_EQ(slot.bankCount(), c.ok ? static_cast<std::int32_t>(c.size / 16384) : 0);
    }
}

TEST(CartridgeSelfTest, ARefusedImageDropsTheOldOne) {
    HubRig rig(3);
    // The pointer is still valid here and only the size is wrong, yet the slot must let go of the
    // image it had accepted before.
    EXPECT_FALSE(rig.slot.powerOnSelfTest(rig.image.data(), 0, 0x90));
    rig.image.clear();
    rig.image.shrink_to_fit();  // the old image is gone; nothing may still point into it
    EXPECT_EQ(rig.read(0x0000), 0xFF);
    EXPECT_EQ(rig.read(0x8000), 0xFF);
    rig.reset();
    EXPECT_EQ(rig.read(0x4000), 0xFF);
    // With several banks a reset puts 1 in PF1R; without an image it has to be 0.
    EXPECT_EQ(rig.slotZxr(CartridgeSlot::kPf1r), 0);
}

TEST(CartridgeRegisters, ReadOnlyMapAndRecord) {
    HubRig rig(3);
    // Construction values survive reset in the registers the slot does not reset.
    for (std::uint8_t i : {zxr::kEair, zxr::kEadr, zxr::kEmvr, zxr::kEcr, zxr::kEdr}) {
        EXPECT_EQ(rig.slotZxr(i), 0xFFFF) << int(i);
    }
    EXPECT_EQ(rig.slotZxr(zxr::kDsur), 0);
    // Reading DAPCR records that very read before the value is returned, so it shows its own index
    // 0x0E in the low byte.
    EXPECT_EQ(rig.slotZxr(zxr::kDapcr), 0x020E) << "status, kind and index are written first";
    for (std::uint8_t i : {std::uint8_t{0x07}, std::uint8_t{0x11}, std::uint8_t{0xFB}}) {
        std::uint16_t v = 0x1234;
        // A refused index must leave the caller's variable untouched.
        EXPECT_FALSE(rig.slot.readZxr(i, v));
        EXPECT_EQ(v, 0x1234);
    }
    std::uint16_t pf0r = 0xFFFF;
    EXPECT_TRUE(rig.slot.readZxr(0xFD, pf0r));
    EXPECT_EQ(pf0r, 0);
    std::uint16_t status = 0, control = 0, data = 0;
    EXPECT_TRUE(rig.slot.fetchLastAccess(status, control, data));
    // The low byte is the index of the last register read, 0xFD; the high byte is 0x02, as in the
    // DAPCR read above.
    EXPECT_EQ(control, 0x02FD);
}

}  // namespace
}  // namespace quarvo

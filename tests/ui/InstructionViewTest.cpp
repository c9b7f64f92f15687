// The instruction listing: the straight decode from 0 and its start flags, the expanded listing,
// following the program counter, go-to, keys, and the operand value on the program counter's line.
#include <QCheckBox>
#include <QScrollBar>

#include "QuarvoFixture.h"
#include "ViewFinder.h"
#include "machine/Machine.h"
#include "ui/Resources.h"
#include "ui/views/CQuarvoInstructionView.h"

namespace quarvo::test {
namespace {

using Row = CQuarvoInstructionView::ListingRow;

class InstructionView : public QuarvoFixture {
  protected:
    CQuarvoInstructionView* openListing(const std::vector<std::uint8_t>& image, int lines = 8) {
        EXPECT_NE(openImage(image), nullptr);
        command(res::ID_VIEW_INSTRUCTION);
        CQuarvoInstructionView* view = findView<CQuarvoInstructionView>(frame());
        if (view) setVisibleLines(view, lines);
        return view;
    }

    // Sizes the window so the listing shows exactly `lines` lines.
    void setVisibleLines(CQuarvoInstructionView* view, int lines) {
        QWidget* window = view->GetParentFrame();
        const int lineHeight = view->lineHeight();
        const int target = lines * lineHeight + lineHeight / 2;
        window->resize(window->width(), window->height() + target - view->viewport()->height());
        QCoreApplication::processEvents();
        ASSERT_EQ(view->visibleLines(), lines);
    }

    // RAM keeps what earlier programs left, and the page registers at its top hold the reset's
    // bank numbers. All zero, with a 48 KB image of zeros, memory reads 0 everywhere.
    void zeroRam() {
        for (std::uint32_t a = 0xC000; a <= 0xFFFF; ++a) {
            document()->machine().hub().writeByte(static_cast<std::uint16_t>(a), 0);
        }
        document()->UpdateViews(HINT_STATE_CHANGED);
    }

    CQuarvoInstructionFrame* listingFrame(CQuarvoInstructionView* view) {
        return dynamic_cast<CQuarvoInstructionFrame*>(view->GetParentFrame());
    }

    std::vector<std::uint16_t> addresses(CQuarvoInstructionView* view) {
        std::vector<std::uint16_t> out;
        for (const Row& row : view->visibleRows()) out.push_back(row.address);
        return out;
    }

    int pcRow(CQuarvoInstructionView* view) {
        const auto rows = view->visibleRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].pcLine) return static_cast<int>(i);
        }
        return -1;
    }

    Row rowAt(CQuarvoInstructionView* view, std::uint16_t address) {
        for (const Row& row : view->visibleRows()) {
            if (row.address == address) return row;
        }
        ADD_FAILURE() << "no row " << address;
        return {};
    }

    void clickExpand(CQuarvoInstructionView* view) {
        QTest::mouseClick(listingFrame(view)->expandCheck(), Qt::LeftButton);
    }
};

// Program bytes from `at`, NOPs everywhere else.
std::vector<std::uint8_t> program(std::initializer_list<std::uint8_t> bytes, std::size_t at = 0,
                                  std::size_t size = 32768) {
    std::vector<std::uint8_t> image(size, 0x00);
    for (std::uint8_t b : bytes) image[at++] = b;
    return image;
}

TEST_F(InstructionView, AllZeroMemoryListsEveryAddressInBothListings) {
    CQuarvoInstructionView* view = openListing(program({}, 0, 49152));
    ASSERT_NE(view, nullptr);
    zeroRam();
    EXPECT_EQ(view->startCount(), 65536);
    EXPECT_EQ(view->lineCount(), 65536);
    const auto normal = addresses(view);
    EXPECT_EQ(normal, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    clickExpand(view);
    EXPECT_TRUE(view->expanded());
    EXPECT_EQ(view->lineCount(), 65536);
    EXPECT_EQ(addresses(view), normal);
    for (const Row& row : view->visibleRows()) EXPECT_EQ(row.colour, QColor(Qt::black));
}

TEST_F(InstructionView, ThreeByteInstructionHidesItsOperandBytesOrGreysThemWhenExpanded) {
    // JP $2000, then NOPs.
    CQuarvoInstructionView* view = openListing(program({0xC3, 0x00, 0x20}));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isStart(1));
    EXPECT_FALSE(view->isStart(2));
    EXPECT_TRUE(view->isStart(3));
    EXPECT_EQ(addresses(view), (std::vector<std::uint16_t>{0, 3, 4, 5, 6, 7, 8, 9}));
    const Row first = rowAt(view, 0);
    EXPECT_EQ(first.addressText, QStringLiteral(" 0000 "));
    EXPECT_EQ(first.bytesText[0] + first.bytesText[1] + first.bytesText[2],
              QStringLiteral("C30020"));
    EXPECT_EQ(first.bytesText[3], QStringLiteral("   "));
    EXPECT_EQ(first.instruction, QStringLiteral("JP $2000"));
    EXPECT_TRUE(first.pcLine);

    clickExpand(view);
    EXPECT_EQ(addresses(view), (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rowAt(view, 1).colour, QColor(127, 127, 127));
    EXPECT_EQ(rowAt(view, 2).colour, QColor(127, 127, 127));
    EXPECT_EQ(rowAt(view, 0).colour, QColor(Qt::black));
    EXPECT_EQ(rowAt(view, 3).colour, QColor(Qt::black));
}

TEST_F(InstructionView, TrackPcKeepsThePageUntilThePcLeavesItThenShowsItLast) {
    CQuarvoInstructionView* view = openListing(program({}), 8);
    ASSERT_NE(view, nullptr);
    for (int step = 1; step < 8; ++step) {
        stepAndWait();
        EXPECT_EQ(view->topLine(), 0) << step;
        EXPECT_EQ(pcRow(view), step);
    }
    stepAndWait();  // PC 8: just below the page
    EXPECT_EQ(view->topLine(), 1);
    EXPECT_EQ(pcRow(view), 7);
    EXPECT_EQ(view->verticalScrollBar()->value(), 1);
}

TEST_F(InstructionView, FarJumpPutsThePcOnTopAndTrackPcOffLeavesThePage) {
    CQuarvoInstructionView* view = openListing(program({0xC3, 0x00, 0x20}));
    ASSERT_NE(view, nullptr);
    stepAndWait();
    EXPECT_EQ(view->topAddress(), 0x2000);
    EXPECT_EQ(pcRow(view), 0);

    QTest::mouseClick(listingFrame(view)->trackPcCheck(), Qt::LeftButton);
    for (int i = 0; i < 10; ++i) stepAndWait();
    EXPECT_EQ(view->topAddress(), 0x2000);
    EXPECT_EQ(pcRow(view), -1);  // PC 0x200A is off the page
}

TEST_F(InstructionView, ExpandListingKeepsTheProgramCounterOnItsRow) {
    // Four LD BC,nn (three bytes each), then NOPs.
    CQuarvoInstructionView* view = openListing(
        program({0x01, 0x11, 0x11, 0x01, 0x22, 0x22, 0x01, 0x33, 0x33, 0x01, 0x44, 0x44}));
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 3; ++i) stepAndWait();
    ASSERT_EQ(view->programCounter(), 9);
    ASSERT_EQ(pcRow(view), 3);
    clickExpand(view);
    EXPECT_EQ(pcRow(view), 3);
    EXPECT_EQ(view->topAddress(), 6);
    clickExpand(view);
    EXPECT_FALSE(view->expanded());
    EXPECT_EQ(pcRow(view), 3);
    EXPECT_EQ(view->topAddress(), 0);
}

TEST_F(InstructionView, GoToShowsTheInstructionStartingAtOrBeforeTheAddress) {
    // LD HL,$5678 at 0x1233: 0x1234 is inside it.
    CQuarvoInstructionView* view = openListing(program({0x21, 0x78, 0x56}, 0x1233));
    ASSERT_NE(view, nullptr);
    CHexEdit* goTo = listingFrame(view)->goToEdit();
    typeAndCommit(goTo, QStringLiteral("1234"));
    EXPECT_EQ(view->topAddress(), 0x1233);
    EXPECT_EQ(rowAt(view, 0x1233).instruction, QStringLiteral("LD HL, $5678"));
    EXPECT_EQ(addresses(view)[1], 0x1236);
    // The same from further down the listing.
    typeAndCommit(goTo, QStringLiteral("3000"));
    EXPECT_EQ(view->topAddress(), 0x3000);
    typeAndCommit(goTo, QStringLiteral("1235"));
    EXPECT_EQ(view->topAddress(), 0x1233);
    // The box shows the top line's address once painted.
    view->viewport()->repaint();
    EXPECT_EQ(goTo->GetValue(), 0x1233u);
}

TEST_F(InstructionView, KeysScrollByLinesAndPagesAndTellTheGoToBox) {
    CQuarvoInstructionView* view = openListing(program({0xC3, 0x00, 0x20}), 8);
    ASSERT_NE(view, nullptr);
    CHexEdit* goTo = listingFrame(view)->goToEdit();
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->topLine(), 1);
    EXPECT_EQ(view->topAddress(), 3);
    EXPECT_EQ(goTo->GetValue(), 3u);
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(view->topLine(), 8);
    EXPECT_EQ(view->topAddress(), 10);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(view->topLine(), 1);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(view->topLine(), 0);
    EXPECT_EQ(view->topAddress(), 0);
}

TEST_F(InstructionView, ProgramCounterLineShowsTheOperandsMemoryValue) {
    // LD HL,$3412; LD ($C000),HL; LD A,($C000); LD HL,($C000).
    CQuarvoInstructionView* view = openListing(
        program({0x21, 0x12, 0x34, 0x22, 0x00, 0xC0, 0x3A, 0x00, 0xC0, 0x2A, 0x00, 0xC0}));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(rowAt(view, 0).operandValue.isEmpty());  // no memory operand
    stepAndWait();
    stepAndWait();
    ASSERT_EQ(view->programCounter(), 6);
    const Row row = rowAt(view, 6);
    EXPECT_TRUE(row.pcLine);
    EXPECT_EQ(row.instruction, QStringLiteral("LD A, ($C000)"));
    EXPECT_EQ(row.operandValue, QStringLiteral("($C000) = $12"));
    // Only the program counter's line shows it.
    EXPECT_TRUE(rowAt(view, 9).operandValue.isEmpty());
    stepAndWait();
    // A word is shown high byte first.
    EXPECT_EQ(rowAt(view, 9).operandValue, QStringLiteral("($C000) = $3412"));
}

TEST_F(InstructionView, ProgramCounterInsideAStraightDecodedInstructionIsStillListed) {
    // JP $0005 over LD BC,nn at 3, whose last byte (5) is where the program goes.
    CQuarvoInstructionView* view = openListing(program({0xC3, 0x05, 0x00, 0x01, 0x00, 0x00}));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isStart(5));
    stepAndWait();
    EXPECT_TRUE(view->isStart(5));
    EXPECT_EQ(addresses(view), (std::vector<std::uint16_t>{0, 3, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(pcRow(view), 2);
    EXPECT_EQ(rowAt(view, 5).instruction, QStringLiteral("NOP "));
}

TEST_F(InstructionView, WhileRunningTheListingComesFromTheSnapshot) {
    CQuarvoInstructionView* view = openListing(counterImage());
    ASSERT_NE(view, nullptr);
    goAndRun(3);
    document()->UpdateViews(HINT_STATE_CHANGED);
    EXPECT_GE(view->programCounter(), 0x0004);
    EXPECT_LE(view->programCounter(), 0x000B);
    EXPECT_EQ(rowAt(view, 0x0004).instruction, QStringLiteral("LD HL, ($C000)"));
    suspendAndWait();
}

}  // namespace
}  // namespace quarvo::test

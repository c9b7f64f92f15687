// The listing with the C test cartridge's symbols: label and source lines, the comment column,
// F9 and the margin, and F10, Shift+F11 and Ctrl+F10 driven through the window.
#include <QCheckBox>
#include <QStatusBar>
#include <QTest>

#include "QuarvoFixture.h"
#include "ViewFinder.h"
#include "debug/Breakpoints.h"
#include "machine/Machine.h"
#include "ui/Resources.h"
#include "ui/views/CQuarvoInstructionView.h"

namespace quarvo::test {
namespace {

using Row = CQuarvoInstructionView::ListingRow;
using Kind = CQuarvoInstructionView::RowKind;

class SymbolsListing : public QuarvoFixture {
  protected:
    CQuarvoInstructionView* view = nullptr;

    void SetUp() override {
        QuarvoFixture::SetUp();
        ASSERT_NE(open(QStringLiteral(QUARVO_CTEST_IMAGE)), nullptr);
        command(res::ID_VIEW_INSTRUCTION);
        view = findView<CQuarvoInstructionView>(frame());
        ASSERT_NE(view, nullptr);
        view->GetParentFrame()->resize(900, 600);
        QCoreApplication::processEvents();
    }
    std::uint16_t label(const char* name) {
        const Label* found = document()->core().symbols().find(name);
        EXPECT_NE(found, nullptr) << name;
        return found ? found->address : 0;
    }
    // The instruction rows on show, and the other rows before each by address.
    const Row* instructionRow(const std::vector<Row>& rows, std::uint16_t address) {
        for (const Row& row : rows)
            if (row.kind == Kind::instruction && row.address == address) return &row;
        return nullptr;
    }
    void waitStopped() {
        ASSERT_TRUE(waitFor([&] { return !document()->IsRunning(); }));
        QCoreApplication::processEvents();
    }
    std::uint16_t pc() { return cpuRegister(zxr::cpu::kPc); }
};

TEST_F(SymbolsListing, LabelsCommentsAndSourceLinesAreListedAboveTheirCode) {
    EXPECT_TRUE(document()->core().symbolMessages().empty());
    const std::uint16_t main = label("main");
    view->GoTo(main);
    std::vector<Row> rows = view->visibleRows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].kind, Kind::label);
    EXPECT_EQ(rows[0].text, QStringLiteral("main:"));
    EXPECT_EQ(rows[1].kind, Kind::instruction);
    EXPECT_EQ(rows[1].address, main);
    // A call names its target in the comment column.
    bool namedCall = false;
    for (const Row& row : rows) {
        if (row.instruction.startsWith(QStringLiteral("CALL")) &&
            row.comment == QStringLiteral("; factorial"))
            namedCall = true;
    }
    EXPECT_TRUE(namedCall);

    view->GetParentFrame()->findChild<QCheckBox*>(QString::number(res::IDC_SHOW_SOURCE))->click();
    rows = view->visibleRows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[1].kind, Kind::source);
    // The C line itself, read from the source beside the image.
    EXPECT_EQ(rows[1].text, QStringLiteral("int main(void) {"));
    EXPECT_EQ(rows[2].address, main);

    // The choice is remembered: a listing opened later shows the source too.
    view->GetParentFrame()->close();
    QCoreApplication::processEvents();
    auto* again = openView<CQuarvoInstructionView>(res::ID_VIEW_INSTRUCTION);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->showSource());
    EXPECT_TRUE(again->GetParentFrame()
                    ->findChild<QCheckBox*>(QString::number(res::IDC_SHOW_SOURCE))
                    ->isChecked());
}

TEST_F(SymbolsListing, KeysAndMarginDriveBreakpointsAndStepping) {
    const std::uint16_t factorial = label("factorial");
    // Ctrl+F10 runs to the selected line.
    view->GoTo(factorial);
    view->setCursor(factorial);
    frame().refreshCommandUI();
    QTest::keyClick(&frame(), Qt::Key_F10, Qt::ControlModifier);
    waitStopped();
    EXPECT_EQ(pc(), factorial);

    // F9 on the selected line sets an execute breakpoint, the margin shows it, F9 again clears it.
    const std::uint16_t addOne = label("add_one");
    view->GoTo(addOne);
    view->setCursor(addOne);
    QTest::keyClick(view, Qt::Key_F9);
    auto& cpu = document()->machine().processor();
    EXPECT_TRUE(cpu.memoryAttribute(addOne) & kAttributeExecute);
    const Row* row = instructionRow(view->visibleRows(), addOne);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->breakpoints, kAttributeExecute);
    QTest::keyClick(view, Qt::Key_F9);
    EXPECT_FALSE(cpu.memoryAttribute(addOne) & kAttributeExecute);
    // A click in the margin toggles too.
    const auto rows = view->visibleRows();
    int index = 0;
    while (index < static_cast<int>(rows.size()) &&
           !(rows[index].kind == Kind::instruction && rows[index].address == addOne))
        ++index;
    ASSERT_LT(index, static_cast<int>(rows.size()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(2, index * view->lineHeight() + view->lineHeight() / 2));
    EXPECT_TRUE(cpu.memoryAttribute(addOne) & kAttributeExecute);

    // Go stops there, and the message pane names the place.
    frame().refreshCommandUI();
    QTest::keyClick(&frame(), Qt::Key_F5);
    waitStopped();
    ASSERT_TRUE(waitFor([&] {
        return frame().statusBar()->currentMessage().startsWith(
            QStringLiteral("Stopped: breakpoint"));
    }));
    EXPECT_EQ(pc(), addOne);
    EXPECT_TRUE(frame().statusBar()->currentMessage().startsWith(
        QStringLiteral("Stopped: breakpoint at add_one (main.c:")))
        << frame().statusBar()->currentMessage().toStdString();

    // Shift+F11 returns into twice_plus_one; F10 then steps over its second instruction.
    std::uint8_t ret[2] = {};
    document()->machine().hub().peekBlock(
        ret, document()->machine().processor().pair(Processor::kSP), 2);
    frame().refreshCommandUI();
    QTest::keyClick(&frame(), Qt::Key_F11, Qt::ShiftModifier);
    waitStopped();
    EXPECT_EQ(pc(), ret[0] | ret[1] << 8);
    const std::uint16_t before = pc();
    frame().refreshCommandUI();
    QTest::keyClick(&frame(), Qt::Key_F10);
    waitStopped();
    EXPECT_NE(pc(), before);
    EXPECT_GT(pc(), label("twice_plus_one"));
    EXPECT_LT(pc(), label("never_returns"));
}

}  // namespace
}  // namespace quarvo::test

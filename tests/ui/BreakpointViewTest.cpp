// The breakpoint window: the list and when it is rebuilt, Add (memory and port kinds, while
// suspended and while running), Remove, Remove All, and the buttons' enabling.
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include "QuarvoFixture.h"
#include "ViewFinder.h"
#include "machine/Machine.h"
#include "machine/ZxrCommon.h"
#include "machine/ZxrMap.h"
#include "ui/Resources.h"
#include "ui/views/CAddBreakpointDialog.h"
#include "ui/views/CQuarvoBreakpointView.h"
#include "ui/views/CQuarvoCPUZXRView.h"

namespace quarvo::test {
namespace {

using zxr::cpu::kMaar;
using zxr::cpu::kPaar;

struct Row {
    QString address;
    QString type;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.address.toStdString() << "/" << row.type.toStdString();
}

class BreakpointView : public QuarvoFixture {
  protected:
    CQuarvoBreakpointView* openList(const std::vector<std::uint8_t>& image = counterImage()) {
        EXPECT_NE(openImage(image), nullptr);
        command(res::ID_DEBUG_BREAKPOINTS);
        return findView<CQuarvoBreakpointView>(frame());
    }

    std::vector<Row> rows(CQuarvoBreakpointView* view) {
        std::vector<Row> out;
        QAbstractItemModel* model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            out.push_back(
                {model->index(r, 0).data().toString(), model->index(r, 1).data().toString()});
        }
        return out;
    }

    QPushButton* button(CQuarvoBreakpointView* view, int id) {
        frame().refreshCommandUI();
        return view->GetParentFrame()->findChild<QPushButton*>(QString::number(id));
    }

    // Answers the next Add Breakpoint dialog: the type, the digits typed (committed with ENTER
    // unless told otherwise), then OK or Cancel.
    void answerDialog(int type, const QString& digits, bool enter = true, bool ok = true) {
        dialogSeen = false;
        auto attempt = std::make_shared<std::function<void(int)>>();
        *attempt = [=, this](int left) {
            auto* dialog = qobject_cast<CAddBreakpointDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (left > 0) QTimer::singleShot(10, [attempt, left] { (*attempt)(left - 1); });
                return;
            }
            dialogSeen = true;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Breakpoint"));
            EXPECT_EQ(dialog->addressEdit()->text(), QStringLiteral("0000"));
            dialog->typeCombo()->setCurrentIndex(type);
            typeOver(dialog->addressEdit(), digits);
            if (enter) QTest::keyClick(dialog->addressEdit(), Qt::Key_Return);
            auto* box = dialog->findChild<QDialogButtonBox*>();
            QTest::mouseClick(box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        };
        QTimer::singleShot(0, [attempt] { (*attempt)(300); });
    }

    void add(CQuarvoBreakpointView* view, int type, const QString& digits, bool enter = true) {
        answerDialog(type, digits, enter);
        button(view, res::IDC_BREAKPOINT_ADD)->click();
        EXPECT_TRUE(dialogSeen);
    }

    std::uint16_t peek(std::uint8_t index) {
        return document()->peekRegister(ZxrDevice::processor, index);
    }

    bool dialogSeen = false;
};

const Row kNone{QStringLiteral("No Breakpoints"), QString()};

TEST_F(BreakpointView, BreakpointsCommandOpensTheListWithNoBreakpointsAfterReset) {
    CQuarvoBreakpointView* view = openList();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), QStringLiteral("Breakpoints"));
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Address"));
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Type"));
    EXPECT_EQ(view->columnWidth(0), 128);
    EXPECT_EQ(view->columnWidth(1), 256);
    EXPECT_EQ(rows(view), std::vector<Row>{kNone});
    EXPECT_EQ(view->GetBreakpointRowCount(), 0);
    EXPECT_TRUE(button(view, res::IDC_BREAKPOINT_ADD)->isEnabled());
    EXPECT_FALSE(button(view, res::IDC_BREAKPOINT_REMOVE)->isEnabled());
    EXPECT_FALSE(button(view, res::IDC_BREAKPOINT_REMOVE_ALL)->isEnabled());
    // The command a second time brings the same window forward.
    command(res::ID_DEBUG_BREAKPOINTS);
    EXPECT_EQ(frame().mdiArea()->subWindowList().size(), 2);
}

TEST_F(BreakpointView, AddedBreakpointsAreListedByAddressReadFirst) {
    CQuarvoBreakpointView* view = openList();
    ASSERT_NE(view, nullptr);
    add(view, CAddBreakpointDialog::kMemoryExecute, QStringLiteral("38"));
    EXPECT_EQ(rows(view), (std::vector<Row>{{"0038", "Memory Execute"}}));
    EXPECT_TRUE(button(view, res::IDC_BREAKPOINT_REMOVE)->isEnabled());
    EXPECT_TRUE(button(view, res::IDC_BREAKPOINT_REMOVE_ALL)->isEnabled());

    add(view, CAddBreakpointDialog::kMemoryRead, QStringLiteral("0038"));
    add(view, CAddBreakpointDialog::kMemoryWrite, QStringLiteral("C000"));
    add(view, CAddBreakpointDialog::kMemoryRead, QStringLiteral("0010"));
    EXPECT_EQ(rows(view), (std::vector<Row>{{"0010", "Memory Read"},
                                            {"0038", "Memory Read"},
                                            {"0038", "Memory Execute"},
                                            {"C000", "Memory Write"}}));
    EXPECT_EQ(view->GetBreakpointRowCount(), 4);
    EXPECT_EQ(view->model()->index(3, 0).data(Qt::UserRole).toInt(), 0xC000);
    EXPECT_EQ(document()->machine().processor().memoryAttribute(0x0038), 0x05);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(BreakpointView, CancelAddsNothing) {
    CQuarvoBreakpointView* view = openList();
    ASSERT_NE(view, nullptr);
    answerDialog(CAddBreakpointDialog::kMemoryExecute, QStringLiteral("38"), true, false);
    button(view, res::IDC_BREAKPOINT_ADD)->click();
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(rows(view), std::vector<Row>{kNone});
    EXPECT_EQ(document()->machine().processor().memoryAttribute(0x0038), 0);
}

TEST_F(BreakpointView, OkWhileTheAddressIsStillBeingTypedTakesTheTypedAddress) {
    CQuarvoBreakpointView* view = openList();
    ASSERT_NE(view, nullptr);
    add(view, CAddBreakpointDialog::kMemoryExecute, QStringLiteral("1234"), false);
    EXPECT_EQ(rows(view), (std::vector<Row>{{"1234", "Memory Execute"}}));
}

TEST_F(BreakpointView, PortBreakpointsAreSetAndListedAfterTheMemoryOnes) {
    CQuarvoBreakpointView* view = openList();
    ASSERT_NE(view, nullptr);
    add(view, CAddBreakpointDialog::kPortOut, QStringLiteral("BE"));
    add(view, CAddBreakpointDialog::kPortIn, QStringLiteral("7F"));
    add(view, CAddBreakpointDialog::kMemoryRead, QStringLiteral("FFFF"));
    add(view, CAddBreakpointDialog::kPortIn, QStringLiteral("BE"));
    EXPECT_EQ(
        rows(view),
        (std::vector<Row>{
            {"FFFF", "Memory Read"}, {"7F", "Port In"}, {"BE", "Port In"}, {"BE", "Port Out"}}));
    Processor& cpu = document()->machine().processor();
    EXPECT_EQ(cpu.portAttribute(0xBE), 0x06);
    EXPECT_EQ(cpu.portAttribute(0x7F), 0x04);

    // A port number has two digits; a wider one is refused, nothing is set.
    add(view, CAddBreakpointDialog::kPortOut, QStringLiteral("0100"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(cpu.portAttribute(0x00), 0);
    EXPECT_EQ(view->GetBreakpointRowCount(), 4);
}

TEST_F(BreakpointView, RemoveRemovesTheSelectedBreakpointsOnly) {
    CQuarvoBreakpointView* view = openList();
    ASSERT_NE(view, nullptr);
    Processor& cpu = document()->machine().processor();
    add(view, CAddBreakpointDialog::kMemoryExecute, QStringLiteral("38"));
    add(view, CAddBreakpointDialog::kMemoryRead, QStringLiteral("38"));
    add(view, CAddBreakpointDialog::kMemoryWrite, QStringLiteral("C000"));
    add(view, CAddBreakpointDialog::kPortIn, QStringLiteral("7F"));
    ASSERT_TRUE(cpu.writeZxr(kMaar, 0x1234));
    // Rows: 0038 Read, 0038 Execute, C000 Write, 7F Port In. Remove the second and the fourth.
    view->selectionModel()->select(view->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(view->model()->index(3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    button(view, res::IDC_BREAKPOINT_REMOVE)->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(rows(view), (std::vector<Row>{{"0038", "Memory Read"}, {"C000", "Memory Write"}}));
    EXPECT_EQ(cpu.portAttribute(0x7F), 0);
    EXPECT_EQ(peek(kMaar), 0x1234);  // the selection register is put back
}

TEST_F(BreakpointView, RemoveAllClearsEveryBreakpointKeepsOtherBitsAndLeavesMaarAtZero) {
    CQuarvoBreakpointView* view = openList();
    ASSERT_NE(view, nullptr);
    Processor& cpu = document()->machine().processor();
    ASSERT_TRUE(cpu.writeZxr(kMaar, 0x4000));
    ASSERT_TRUE(cpu.writeZxr(0x31, 0x7F));  // every bit the user may set
    add(view, CAddBreakpointDialog::kMemoryExecute, QStringLiteral("38"));
    add(view, CAddBreakpointDialog::kMemoryWrite, QStringLiteral("0"));
    add(view, CAddBreakpointDialog::kPortIn, QStringLiteral("7F"));
    EXPECT_EQ(view->GetBreakpointRowCount(), 6);

    button(view, res::IDC_BREAKPOINT_REMOVE_ALL)->click();
    EXPECT_EQ(rows(view), std::vector<Row>{kNone});
    EXPECT_EQ(cpu.memoryAttribute(0x4000), 0x78);
    EXPECT_EQ(cpu.memoryAttribute(0x0038), 0);
    EXPECT_EQ(cpu.memoryAttribute(0x0000), 0);
    EXPECT_EQ(cpu.memoryAttribute(0x10000), 0);  // the wrap copy of address 0
    EXPECT_EQ(cpu.portAttribute(0x7F), 0);
    EXPECT_EQ(peek(kMaar), 0);
    EXPECT_FALSE(button(view, res::IDC_BREAKPOINT_REMOVE)->isEnabled());
    EXPECT_FALSE(button(view, res::IDC_BREAKPOINT_REMOVE_ALL)->isEnabled());
}

TEST_F(BreakpointView, ListIsRebuiltOnlyWhenTheProcessorSaysTheMapChangedAndMaarIsRestored) {
    CQuarvoBreakpointView* view = openList();
    ASSERT_NE(view, nullptr);
    Processor& cpu = document()->machine().processor();
    ASSERT_TRUE(cpu.writeZxr(kMaar, 0x4321));
    ASSERT_TRUE(cpu.writeZxr(kPaar, 0x12));
    // Changed behind the change flag's back: the list does not look.
    cpu.setMemoryAttribute(0x2000, 0x01);
    document()->UpdateViews(HINT_STATE_CHANGED);
    EXPECT_EQ(rows(view), std::vector<Row>{kNone});

    std::uint16_t dsur = peek(zxr::kDsur);
    ASSERT_TRUE(cpu.writeZxr(zxr::kDsur, static_cast<std::uint16_t>(dsur | 0x0100)));
    document()->UpdateViews(HINT_STATE_CHANGED);
    EXPECT_EQ(rows(view), (std::vector<Row>{{"2000", "Memory Execute"}}));
    EXPECT_EQ(peek(zxr::kDsur) & 0x1100, 0);
    EXPECT_EQ(peek(kMaar), 0x4321);
    EXPECT_EQ(peek(kPaar), 0x12);

    // Reset keeps the breakpoints (as a debugger's Reset should); MAAR is 0.
    command(res::ID_DEBUG_RESET);
    EXPECT_EQ(rows(view), (std::vector<Row>{{"2000", "Memory Execute"}}));
    EXPECT_EQ(peek(kMaar), 0);
}

TEST_F(BreakpointView, BreakpointSetInTheProcessorsRegisterViewIsListedAndTheViewKeepsIt) {
    CQuarvoBreakpointView* view = openList();
    ASSERT_NE(view, nullptr);
    command(res::ID_VIEW_CPU_ZXR);
    auto* zxrView = findView<CQuarvoCPUZXRView>(frame());
    ASSERT_NE(zxrView, nullptr);
    typeAndCommit(zxrView->field(kMaar), QStringLiteral("0038"));
    typeAndCommit(zxrView->field(0x31), QStringLiteral("1"));
    EXPECT_EQ(rows(view), (std::vector<Row>{{"0038", "Memory Execute"}}));
    // The list's walk put MAAR back, so the register view still shows the byte it wrote.
    EXPECT_EQ(zxrView->field(kMaar)->text(), QStringLiteral("0038"));
    EXPECT_EQ(zxrView->field(0x31)->text(), QStringLiteral("0001"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(BreakpointView, ReopenedWindowListsWhatAnEarlierOneAlreadyRead) {
    CQuarvoBreakpointView* view = openList();
    ASSERT_NE(view, nullptr);
    add(view, CAddBreakpointDialog::kMemoryExecute, QStringLiteral("38"));
    delete view->GetParentFrame();
    QCoreApplication::processEvents();
    command(res::ID_DEBUG_BREAKPOINTS);
    view = findView<CQuarvoBreakpointView>(frame());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(rows(view), (std::vector<Row>{{"0038", "Memory Execute"}}));
}

TEST_F(BreakpointView, AddWhileRunningReachesTheWorkerAndStopsThere) {
    CQuarvoBreakpointView* view = openList();
    ASSERT_NE(view, nullptr);
    goAndRun(2);
    // 0x0007 (INC HL) is inside the counter program's loop.
    add(view, CAddBreakpointDialog::kMemoryExecute, QStringLiteral("0007"));
    ASSERT_TRUE(waitFor([&] { return !document()->IsRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(cpuRegister(0xF4), 0x0007);
    EXPECT_EQ(peek(zxr::kEcr), 0x0F);
    EXPECT_EQ(rows(view), (std::vector<Row>{{"0007", "Memory Execute"}}));

    button(view, res::IDC_BREAKPOINT_REMOVE_ALL)->click();
    EXPECT_EQ(rows(view), std::vector<Row>{kNone});

    // Listed and removed while running, where the program never goes: it runs on.
    goAndRun(1);
    add(view, CAddBreakpointDialog::kMemoryRead, QStringLiteral("3000"));
    EXPECT_EQ(rows(view), (std::vector<Row>{{"3000", "Memory Read"}}));
    button(view, res::IDC_BREAKPOINT_REMOVE_ALL)->click();
    EXPECT_EQ(rows(view), std::vector<Row>{kNone});
    EXPECT_TRUE(document()->IsRunning());
    EXPECT_EQ(document()->machine().processor().memoryAttribute(0x3000), 0);
    suspendAndWait();
}

}  // namespace
}  // namespace quarvo::test

// The memory views: the go-to box, byte and word layout, the character column, scrolling to the
// ends and by pages, the page-frame panes, and video memory lines (also when a read is refused).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <cstring>

#include "QuarvoFixture.h"
#include "machine/Machine.h"
#include "ui/CHexEdit.h"
#include "ui/Resources.h"
#include "ui/views/CQuarvoCPUMemoryView.h"
#include "ui/views/CQuarvoVDPMemoryView.h"

namespace quarvo::test {
namespace {

class MemoryViews : public QuarvoFixture {
  protected:
    CQuarvoCPUMemoryView* cpuView() {
        auto* view = openView<CQuarvoCPUMemoryView>(res::ID_VIEW_CPU_MEMORY);
        if (view) memoryFrame = dynamic_cast<CQuarvoMemoryFrame*>(view->GetParentFrame());
        return view;
    }
    void typeInto(CHexEdit* edit, const char* digits) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::mouseDClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, QString::fromLatin1(digits));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void press(QWidget* view, Qt::Key key, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::keyClick(view, key);
    }
    CQuarvoMemoryFrame* memoryFrame = nullptr;
};

// The bytes at 0x1230 the layout tests read: 34 12 41 20 then 0x61 ('a'), 0x7F, 0x39, 0xC1...
std::vector<std::uint8_t> memoryImage() {
    auto image = imageWith({});
    const std::uint8_t bytes[16] = {0x34, 0x12, 0x41, 0x20, 0x61, 0x7F, 0x39, 0xC1,
                                    0x00, 0xFF, 0x5A, 0x2E, 0x30, 0x7A, 0x80, 0x0A};
    std::memcpy(image.data() + 0x1230, bytes, sizeof bytes);
    return image;
}

TEST_F(MemoryViews, GoToPutsTheAddressLineOnTopAndTheBoxShowsIt) {
    ASSERT_NE(openImage(memoryImage()), nullptr);
    CQuarvoCPUMemoryView* view = cpuView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(memoryFrame, nullptr);
    CHexEdit* box = memoryFrame->goToEdit();
    typeInto(box, "1234");
    EXPECT_EQ(view->topLine(), 0x123);
    EXPECT_EQ(box->text(), QStringLiteral("1230"));
    EXPECT_TRUE(view->lineText(view->topLine()).startsWith(QStringLiteral(" 1230 ")));
    // Scrolling moves the box with the top line.
    press(view, Qt::Key_Down, 2);
    EXPECT_EQ(box->text(), QStringLiteral("1250"));
    // The end of memory: the top line stops where the last line reaches the bottom.
    typeInto(box, "FFFF");
    EXPECT_EQ(view->topLine(), CQuarvoCPUMemoryView::kLineCount - view->visibleLines());
    EXPECT_EQ(box->GetValue(), std::uint32_t(view->topLine() * 16));
}

TEST_F(MemoryViews, BytesWordsAndTheCharacterColumnSitAtTheirColumns) {
    ASSERT_NE(openImage(memoryImage()), nullptr);
    CQuarvoCPUMemoryView* view = cpuView();
    ASSERT_NE(view, nullptr);
    const int line = 0x1230 / 16;
    // 0         1         2         3         4         5         6         7
    // 0123456789012345678901234567890123456789012345678901234567890123456789012345
    const QString bytes =
        QStringLiteral(" 1230   34 12 41 20 61 7F 39 C1 - 00 FF 5A 2E 30 7A 80 0A ");
    EXPECT_EQ(view->lineText(line).trimmed(), bytes.trimmed());
    EXPECT_EQ(view->lineText(line).indexOf(QStringLiteral("34 12")), 8);
    EXPECT_EQ(view->lineText(line).indexOf(QStringLiteral("- 00")), 32);

    memoryFrame->widthCombo()->setCurrentIndex(1);  // "WORD Width"
    EXPECT_TRUE(view->wordMode());
    const QString words = view->lineText(line);
    EXPECT_EQ(words.mid(8, 4), QStringLiteral("1234"));
    EXPECT_EQ(words.mid(14, 4), QStringLiteral("2041"));
    EXPECT_EQ(words.mid(26, 4), QStringLiteral("C139"));
    EXPECT_EQ(words.mid(32, 2), QStringLiteral("- "));
    EXPECT_EQ(words.mid(35, 4), QStringLiteral("FF00"));
    EXPECT_EQ(words.mid(53, 4), QStringLiteral("0A80"));
    EXPECT_EQ(words.indexOf(QStringLiteral("34 12")), -1);

    EXPECT_TRUE(words.mid(60).trimmed().isEmpty());
    QTest::mouseClick(memoryFrame->asciiCheck(), Qt::LeftButton);  // "Display ASCII"
    EXPECT_TRUE(view->characterColumn());
    // 34 12 41 20 61 7F 39 C1 00 FF 5A 2E 30 7A 80 0A: only letters and digits show.
    EXPECT_EQ(view->lineText(line).mid(60, 16), QStringLiteral("4.A.a.9...Z.0z.."));
    QTest::mouseClick(memoryFrame->asciiCheck(), Qt::LeftButton);
    EXPECT_FALSE(view->characterColumn());
    memoryFrame->widthCombo()->setCurrentIndex(0);
    EXPECT_EQ(view->lineText(line).trimmed(), bytes.trimmed());
}

TEST_F(MemoryViews, CpuViewScrollsByLinesAndPagesOneLineShortOfAScreenful) {
    ASSERT_NE(openImage(memoryImage()), nullptr);
    CQuarvoCPUMemoryView* view = cpuView();
    ASSERT_NE(view, nullptr);
    const int visible = view->visibleLines();
    ASSERT_GT(visible, 2);
    press(view, Qt::Key_Up);
    press(view, Qt::Key_PageUp);
    EXPECT_EQ(view->topLine(), 0);
    press(view, Qt::Key_PageDown);
    EXPECT_EQ(view->topLine(), visible - 1);
    press(view, Qt::Key_Down);
    EXPECT_EQ(view->topLine(), visible);
    press(view, Qt::Key_PageUp);
    EXPECT_EQ(view->topLine(), 1);
    // Paging on to the end: the last line shown is the one of 0xFFF0.
    press(view, Qt::Key_PageDown, 4096 / (visible - 1) + 2);
    EXPECT_EQ(view->topLine() + visible - 1, 0xFFF);
    EXPECT_TRUE(view->lineText(0xFFF).startsWith(QStringLiteral(" FFF0 ")));
    press(view, Qt::Key_Down);
    EXPECT_EQ(view->topLine() + visible - 1, 0xFFF);
    // A taller window than the whole of memory would need cannot scroll.
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 4096 - visible);
}

TEST_F(MemoryViews, PageFramePanesFollowTheMapper) {
    // 64 KB image, each bank marked by its number; LD A,3; LD (0xFFFF),A; DEC A; LD (0xFFFE),A.
    auto image = imageWith({0x3E, 0x03, 0x32, 0xFF, 0xFF, 0x3D, 0x32, 0xFE, 0xFF}, 65536);
    for (int bank = 1; bank < 4; ++bank)
        image[bank * 0x4000] = static_cast<std::uint8_t>(0xB0 + bank);
    ASSERT_NE(openImage(image), nullptr);
    CQuarvoCPUMemoryView* view = cpuView();
    ASSERT_NE(view, nullptr);
    auto panes = [&] {
        frame().refreshCommandUI();
        QStringList texts;
        for (int id : {res::ID_INDICATOR_PF0R, res::ID_INDICATOR_PF1R, res::ID_INDICATOR_PF2R}) {
            texts << memoryFrame->findChild<QLabel*>(QString::number(id))->text();
        }
        return texts;
    };
    // After reset: banks 0, 1, 0.
    EXPECT_EQ(panes(), (QStringList{"PF0R = 0x00", "PF1R = 0x01", "PF2R = 0x00"}));
    stepAndWait();
    stepAndWait();
    EXPECT_EQ(panes(), (QStringList{"PF0R = 0x00", "PF1R = 0x01", "PF2R = 0x03"}));
    stepAndWait();
    stepAndWait();
    EXPECT_EQ(panes(), (QStringList{"PF0R = 0x00", "PF1R = 0x02", "PF2R = 0x03"}));
    // The view reads through the mapper: bank 3 at 0x8000, bank 2 at 0x4000.
    EXPECT_TRUE(view->lineText(0x800).startsWith(QStringLiteral(" 8000   B3 00")));
    EXPECT_TRUE(view->lineText(0x400).startsWith(QStringLiteral(" 4000   B2 00")));
}

TEST_F(MemoryViews, CpuViewShowsTheRunningMachinesSnapshot) {
    ASSERT_NE(openImage(counterImage()), nullptr);
    CQuarvoCPUMemoryView* view = cpuView();
    ASSERT_NE(view, nullptr);
    auto counterShown = [&] {
        const QString text = view->lineText(0xC00);
        EXPECT_TRUE(text.startsWith(QStringLiteral(" C000 "))) << text.toStdString();
        return text.mid(11, 2).toInt(nullptr, 16) * 256 + text.mid(8, 2).toInt(nullptr, 16);
    };
    // The system RAM keeps what earlier runs left there: the view shows the machine's value.
    std::uint8_t before[2] = {};
    document()->machine().hub().readBlock(before, 0xC000, 2);
    EXPECT_EQ(counterShown(), before[0] | before[1] << 8);
    goAndRun(2);
    // The loop counts at 0xC000 thousands of times a frame; the line comes from the worker's copy.
    EXPECT_NE(counterShown(), before[0] | before[1] << 8);
    suspendAndWait();
    std::uint8_t counter[2] = {};
    document()->machine().hub().readBlock(counter, 0xC000, 2);
    EXPECT_EQ(counterShown(), counter[1] * 256 + counter[0]);
}

TEST_F(MemoryViews, VdpViewScrollsByPixelsToTheLineOf3FF0) {
    // Write 0xAB at VRAM 0x3FF5 through the ports: address 0x3FF5 with code 1 (write).
    // LD A,0xF5; OUT (0xBF),A; LD A,0x7F; OUT (0xBF),A; LD A,0xAB; OUT (0xBE),A.
    ASSERT_NE(openImage(imageWith(
                  {0x3E, 0xF5, 0xD3, 0xBF, 0x3E, 0x7F, 0xD3, 0xBF, 0x3E, 0xAB, 0xD3, 0xBE})),
              nullptr);
    for (int i = 0; i < 6; ++i) stepAndWait();
    auto* view = [&]() -> CQuarvoVDPMemoryView* {
        command(res::ID_VIEW_VDP_MEMORY);
        for (ViewBase* v : document()->views()) {
            if (auto* m = dynamic_cast<CQuarvoVDPMemoryView*>(v)) return m;
        }
        return nullptr;
    }();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->firstVisibleLine(), 0);
    QScrollBar* bar = view->verticalScrollBar();
    const int page = view->viewport()->height();
    press(view, Qt::Key_Down);
    EXPECT_EQ(bar->value(), view->lineHeight());
    press(view, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), view->lineHeight() + page);
    press(view, Qt::Key_PageUp, 3);
    EXPECT_EQ(bar->value(), 0);
    press(view, Qt::Key_PageDown, 1024 * view->lineHeight() / page + 2);
    EXPECT_EQ(bar->value(), 1024 * view->lineHeight() - page);
    EXPECT_EQ(view->lastVisibleLine(), 0x3FF);
    EXPECT_EQ(CQuarvoVDPMemoryView::lineText(document()->reader(), 0x3FF),
              QStringLiteral("3FF0    00 00 00 00 00 AB 00 00 - 00 00 00 00 00 00 00 00    "));
}

// A reader whose video memory refuses every read, as the chip does outside its 16 KB.
class RefusingReader : public MachineReader {
  public:
    bool live() const override { return true; }
    bool readZxr(ZxrDevice, std::uint8_t, std::uint16_t&) override { return false; }
    bool fetchLastAccess(ZxrDevice, std::uint16_t&, std::uint16_t&, std::uint16_t&) override {
        return false;
    }
    void readMemory(std::uint8_t*, std::uint16_t, std::uint8_t) override {}
    bool readVideoMemory(std::uint8_t*, std::uint16_t, std::uint8_t) override { return false; }
    void unassemble(std::uint16_t, UnassembledLine&) override {}
    std::vector<CallFrame> callStack() override { return {}; }
};

TEST(VdpMemoryLine, ARefusedReadShows41InEveryByte) {
    RefusingReader reader;
    EXPECT_EQ(CQuarvoVDPMemoryView::lineText(reader, 0x12),
              QStringLiteral("0120    41 41 41 41 41 41 41 41 - 41 41 41 41 41 41 41 41    "));
}

}  // namespace
}  // namespace quarvo::test

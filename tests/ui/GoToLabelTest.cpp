// The go-to fields of the listing and the processor memory view with the C test cartridge's
// symbols: a label name or hex, completion while typing, and a text that is neither refused.
#include <QAbstractItemView>
#include <QCompleter>
#include <QTest>

#include "QuarvoFixture.h"
#include "ViewFinder.h"
#include "ui/CHexEdit.h"
#include "ui/Resources.h"
#include "ui/views/CQuarvoCPUMemoryView.h"
#include "ui/views/CQuarvoInstructionView.h"

namespace quarvo::test {
namespace {

class GoToLabel : public QuarvoFixture {
  protected:
    void SetUp() override {
        QuarvoFixture::SetUp();
        ASSERT_NE(open(QStringLiteral(QUARVO_CTEST_IMAGE)), nullptr);
    }
    std::uint16_t label(const char* name) {
        const Label* found = document()->core().symbols().find(name);
        EXPECT_NE(found, nullptr) << name;
        return found ? found->address : 0;
    }
    static QStringList offered(CHexEdit* edit) {
        QStringList names;
        const QAbstractItemModel* model = edit->completer()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }
};

TEST_F(GoToLabel, TheListingGoesToALabelOrHexAndRefusesNeither) {
    auto* listing = openView<CQuarvoInstructionView>(res::ID_VIEW_INSTRUCTION);
    ASSERT_NE(listing, nullptr);
    auto* frame = static_cast<CQuarvoInstructionFrame*>(listing->GetParentFrame());
    CHexEdit* edit = frame->goToEdit();
    ASSERT_TRUE(edit->acceptsLabels());
    listing->SetTrackPC(false);

    // Typing offers the names that start so, also the C compiler's "_name".
    typeOver(edit, QStringLiteral("twice"));
    EXPECT_TRUE(offered(edit).contains(QStringLiteral("_twice_plus_one")))
        << offered(edit).join(u' ').toStdString();
    for (const QString& name : offered(edit))
        EXPECT_TRUE(name.startsWith(QStringLiteral("twice")) ||
                    name.startsWith(QStringLiteral("_twice")))
            << name.toStdString();
    edit->completer()->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Escape);

    const auto hex = [](std::uint16_t address) {
        return QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0'));
    };
    const struct {
        QString typed;
        std::uint16_t expected;
    } cases[] = {
        {QStringLiteral("add_one"), label("add_one")},
        {QStringLiteral("_factorial"), label("factorial")},
        {hex(label("twice_plus_one")), label("twice_plus_one")},
        {QStringLiteral("$") + hex(label("main")), label("main")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        typeOver(edit, c.typed);
        edit->completer()->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(edit->IsEditing());
        EXPECT_EQ(listing->topAddress(), c.expected);
        EXPECT_EQ(edit->GetValue(), c.expected);
    }

    // Neither a label nor a number: the edit stays open and the listing stays where it was.
    const std::uint16_t before = listing->topAddress();
    typeOver(edit, QStringLiteral("no_such_label"));
    edit->completer()->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->IsEditing());
    EXPECT_EQ(listing->topAddress(), before);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->IsEditing());
}

TEST_F(GoToLabel, TheListIsWideEnoughForItsNamesAndEnterOnAWholeNameClosesIt) {
    auto* memory = openView<CQuarvoCPUMemoryView>(res::ID_VIEW_CPU_MEMORY);
    ASSERT_NE(memory, nullptr);
    CHexEdit* edit = static_cast<CQuarvoMemoryFrame*>(memory->GetParentFrame())->goToEdit();
    typeOver(edit, QStringLiteral("twice"));
    QAbstractItemView* popup = edit->completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    int widest = 0;
    for (const QString& name : offered(edit))
        widest = std::max(widest, popup->fontMetrics().horizontalAdvance(name));
    EXPECT_GT(popup->width(), widest);
    EXPECT_GT(popup->width(), edit->width());  // the field is sized for an address

    // The whole name typed and ENTER, with the list still up: there, and the list gone.
    typeOver(edit, QStringLiteral("add_one"));
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(edit->IsEditing());
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(GoToLabel, AChosenCompletionGoesThereInTheMemoryView) {
    auto* memory = openView<CQuarvoCPUMemoryView>(res::ID_VIEW_CPU_MEMORY);
    ASSERT_NE(memory, nullptr);
    auto* frame = static_cast<CQuarvoMemoryFrame*>(memory->GetParentFrame());
    CHexEdit* edit = frame->goToEdit();
    ASSERT_TRUE(edit->acceptsLabels());

    typeOver(edit, QStringLiteral("frame_c"));
    const QStringList names = offered(edit);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.front(), QStringLiteral("_frame_count")) << names.join(u' ').toStdString();
    // The name made current in the list and ENTER, as a person picks it.
    QAbstractItemView* popup = edit->completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    popup->setCurrentIndex(popup->model()->index(0, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(edit->IsEditing());
    EXPECT_EQ(edit->GetValue(), label("frame_count"));
    EXPECT_EQ(frame->goToEdit()->text(),
              QStringLiteral("%1").arg(label("frame_count"), 4, 16, QLatin1Char('0')).toUpper());
}

}  // namespace
}  // namespace quarvo::test

// Mode buttons that exclude each other, and the E-numb / E-rank arrows held within 1 ... 6.
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "FormFixture.h"
#include "editor/app/UpDown.h"

namespace kubbo::test {
namespace {

using Controls = FormFixture;

// The pick list visits each index from 0 to 10 and ends on 0 again, so every button is chosen at
// least once and Empty also has to take the selection back from Hopper.
TEST_F(Controls, ElevenModeButtonsLeaveExactlyTheClickedOneSelected) {
    const QList<QRadioButton*> modes = {form->Empty,  form->Wall,  form->Block, form->Denden,
                                        form->Croc,   form->Glove, form->Swab,  form->Jumper,
                                        form->Musti,  form->Hopper, form->Beetle};
    // Walk across the two panels in both directions so each group gives way to the other.
    const int order[] = {3, 0, 10, 1, 5, 2, 4, 6, 7, 8, 9, 0};
    for (int pick : order) {
        click(modes[pick]);
        // All eleven are checked after each click, not just the new one, so a button left selected
        // in the other panel is caught.
        for (int m = 0; m < modes.size(); ++m)
            EXPECT_EQ(modes[m]->isChecked(), m == pick)
                << "after " << modes[pick]->objectName().toStdString() << ", "
                << modes[m]->objectName().toStdString();
    }
}

// Both fields start at 1. One click gives 2, eight more would reach 10 but stop at 6, and a single
// step down then gives 5, so the surplus clicks were dropped and not stored. Eight steps down from
// 5 end at 1.
TEST_F(Controls, UpDownsStepTheirFieldWithinOneToSixWithoutWrapping) {
    struct Case {
        UpDown* upDown;
        NumberEdit* edit;
    };
    for (const Case& c : {Case{form->UpDown1, form->EdtEnumb}, Case{form->UpDown2, form->EdtErank}}) {
        SCOPED_TRACE(c.upDown->objectName().toStdString());
        QTest::mouseClick(c.upDown->upButton(), Qt::LeftButton);
        EXPECT_EQ(c.edit->text(), QStringLiteral("2"));
        for (int i = 0; i < 8; ++i) QTest::mouseClick(c.upDown->upButton(), Qt::LeftButton);
        EXPECT_EQ(c.edit->text(), QStringLiteral("6"));
        EXPECT_EQ(c.upDown->position(), 6);
        QTest::mouseClick(c.upDown->downButton(), Qt::LeftButton);
        EXPECT_EQ(c.edit->text(), QStringLiteral("5"));
        for (int i = 0; i < 8; ++i) QTest::mouseClick(c.upDown->downButton(), Qt::LeftButton);
        EXPECT_EQ(c.edit->text(), QStringLiteral("1"));
    }
    // The two fields are independent.
    QTest::mouseClick(form->UpDown2->upButton(), Qt::LeftButton);
    // Both fields stand at 1 after the loop, so only E-rank may move.
    EXPECT_EQ(form->EdtEnumb->text(), QStringLiteral("1"));
    EXPECT_EQ(form->EdtErank->text(), QStringLiteral("2"));
}

}  // namespace
}  // namespace kubbo::test

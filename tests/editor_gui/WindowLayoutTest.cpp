// The window's controls: places, sizes, captions, fonts and the states they start in.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "FormFixture.h"
#include "editor/app/UpDown.h"

namespace kubbo::test {
namespace {

// Compares the freshly built form with fixed expectations, mostly from one table with a row per
// control. A row is looked up by object name, then its parent, rectangle and caption are compared,
// so moving or renaming a control means changing its row as well. The remaining tests cover what
// the table leaves out: labels, fonts, colours, starting states and row height. The last one
// closes the form with and without unsaved work.
struct Placement {
    const char* name;
    // The object name of the direct parent; the form itself goes by Form1.
    const char* parent;
    // In pixels, counted from the parent's top left corner and not from the window's.
    int left, top, width, height;
    const char* caption;  // nullptr: the control has no caption of its own
};

// Neighbouring rows depend on each other. Panel1 is 420 high and Panel2 starts at 420 with 147
// more, which gives the window height of 567. EdtEnumb starts at 4 and is 15 wide, so UpDown1
// joins it at 19. An empty caption, as for PnlError, is compared, while nullptr skips the
// comparison.
const Placement kPlacements[] = {
    {"Panel1", "Form1", 0, 0, 801, 420, nullptr},
    {"Panel2", "Form1", 0, 420, 801, 147, nullptr},
    {"PnlError", "Panel2", 4, 122, 795, 23, ""},
    {"Progress", "PnlError", 4, 6, 789, 16, nullptr},
    {"Panel3", "Panel2", 272, 4, 255, 21, nullptr},
    {"Empty", "Panel3", 5, 1, 65, 19, "Empty"},
    {"Wall", "Panel3", 95, 1, 73, 19, "Wall"},
    {"Block", "Panel3", 184, 1, 69, 19, "Block"},
    {"Panel4", "Panel2", 272, 25, 255, 97, nullptr},
    {"EdtEnumb", "Panel4", 4, 2, 15, 21, "1"},
    {"UpDown1", "Panel4", 19, 2, 15, 21, nullptr},
    {"EdtErank", "Panel4", 130, 2, 15, 21, "1"},
    {"UpDown2", "Panel4", 145, 2, 15, 21, nullptr},
    {"Denden", "Panel4", 4, 23, 100, 19, "Denden"},
    {"Croc", "Panel4", 4, 41, 100, 19, "Croc"},
    {"Glove", "Panel4", 4, 59, 100, 19, "Glove"},
    {"Swab", "Panel4", 4, 77, 100, 19, "Swab"},
    {"Jumper", "Panel4", 130, 23, 100, 19, "Jumper"},
    {"Musti", "Panel4", 130, 41, 100, 19, "Musti"},
    {"Hopper", "Panel4", 130, 59, 100, 19, "Hopper"},
    {"Beetle", "Panel4", 130, 77, 100, 19, "Beetle"},
    {"Panel5", "Panel2", 527, 4, 272, 118, nullptr},
    {"chDrawLevRand", "Panel5", 8, 7, 250, 17, "Draw level with random dices"},
    {"ChDiceRandSms", "Panel5", 8, 25, 250, 17, "Save dices randomly in sms"},
    {"CbLevRandSms", "Panel5", 8, 43, 250, 17, "Save levels randomly in sms"},
    {"ChkRandLevLib", "Panel5", 8, 61, 250, 17, "Save levels randomly in lib"},
    {"BtnLoad", "Panel5", 4, 80, 130, 17, "Load library"},
    {"BtnSaveSms", "Panel5", 135, 80, 130, 17, "Save sms"},
    {"BtnSave", "Panel5", 4, 98, 130, 17, "Save library"},
    {"BtnExit", "Panel5", 135, 98, 130, 17, "Exit editer"},
    {"Panel6", "Panel2", 4, 4, 268, 118, nullptr},
    {"Levels", "Panel6", 4, 4, 127, 109, nullptr},
    {"BtnDraw", "Panel6", 133, 6, 130, 17, "Draw selected level"},
    {"BtnNewLev", "Panel6", 133, 24, 130, 17, "New level"},
    {"BtnClear", "Panel6", 133, 42, 130, 17, "Clear level"},
    {"BtnPaste", "Panel6", 133, 60, 130, 17, "Paste level"},
    {"BtnMem", "Panel6", 133, 78, 130, 17, "Memorize level"},
    {"BtnExchange", "Panel6", 133, 96, 130, 17, "Exchange level"},
};

// Qt has no common text property for these classes, so each kind is tried in turn. The fallback
// text makes a row fail visibly when it expects a caption from a control that has none.
QString captionOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    return QStringLiteral("<no caption>");
}

using WindowLayout = FormFixture;

TEST_F(WindowLayout, WindowIsFixedAtItsClientSizeAndCaption) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("The Kubbo Editor"));
    EXPECT_EQ(form->size(), QSize(801, 567));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    // Equal minimum and maximum sizes already stop resizing; the maximize button has to be absent
    // too.
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(WindowLayout, EveryControlSitsAtItsPlaceWithItsCaption) {
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        // The search goes through all levels of nesting, so controls inside panels are found from
        // the form.
        auto* widget = form->findChild<QWidget*>(QString::fromLatin1(p.name));
        // A missing control ends the whole test, because the lines below use the pointer. A wrong
        // place or caption is only recorded, and the loop goes on to the next row.
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(p.parent));
        EXPECT_EQ(widget->geometry(), QRect(p.left, p.top, p.width, p.height));
        if (p.caption) {
            EXPECT_EQ(captionOf(widget), QString::fromLatin1(p.caption));
        }
    }
}

// Only text and top left corner are compared, without a width or height, unlike the rows of the
// table.
TEST_F(WindowLayout, LabelsSitAtTheirPlaces) {
    EXPECT_EQ(form->Label1->text(), QStringLiteral("E-numb"));
    EXPECT_EQ(form->Label1->pos(), QPoint(41, 6));
    EXPECT_EQ(form->Label2->text(), QStringLiteral("E-rank"));
    EXPECT_EQ(form->Label2->pos(), QPoint(166, 6));
    EXPECT_TRUE(form->Label1->font().bold());
    EXPECT_TRUE(form->Label2->font().bold());
}

TEST_F(WindowLayout, ButtonsRadiosAndCheckBoxesUseBoldEightPointSans) {
    const auto buttons = form->findChildren<QAbstractButton*>();
    int checked = 0;
    for (QAbstractButton* button : buttons) {
        // The arrow buttons inside an UpDown are its own parts and are left out. The class is
        // matched by its name as text, so renaming it or its namespace would bring them back into
        // the loop and the count.
        if (button->parentWidget() && button->parentWidget()->inherits("kubbo::UpDown")) continue;
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_TRUE(button->font().bold());
        // pointSize gives -1 for a font set in pixels, so this also checks the unit. The message
        // line is the opposite case, set in pixels.
        EXPECT_EQ(button->font().pointSize(), 8);
        EXPECT_EQ(button->font().styleHint(), QFont::SansSerif);
        ++checked;
    }
    // Keeps the loop from passing when it finds too few buttons. The 11 radios are Empty, Wall,
    // Block and eight dice; the push buttons are four in Panel5 and six in Panel6. A new button
    // has to be added to this sum.
    EXPECT_EQ(checked, 11 + 4 + 10);  // mode radios, check boxes, push buttons
    EXPECT_TRUE(form->Levels->font().bold());
}

TEST_F(WindowLayout, MessageLineIsRedBoldSixteenPixelsAndProgressIsHidden) {
    EXPECT_TRUE(form->PnlError->font().bold());
    EXPECT_EQ(form->PnlError->font().pixelSize(), 16);
    EXPECT_EQ(form->PnlError->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(form->PnlError->text().isEmpty());
    // The bar lies inside PnlError and covers nearly its whole width, 789 of 795 pixels, so it
    // must be hidden for a message to be readable.
    EXPECT_FALSE(form->Progress->isVisible());
    EXPECT_EQ(form->Progress->minimum(), 0);
    EXPECT_EQ(form->Progress->maximum(), 100);
}

TEST_F(WindowLayout, NumberFieldsAreReadOnlyWhiteOnBlue) {
    for (NumberEdit* edit : {form->EdtEnumb, form->EdtErank}) {
        EXPECT_TRUE(edit->isReadOnly());
        // Base is the background of the field and Text its letters.
        EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::blue));
        EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::white));
    }
}

TEST_F(WindowLayout, StartsWithEmptyModeAndPasteAndExchangeDisabled) {
    EXPECT_TRUE(form->Empty->isChecked());
    for (QRadioButton* other : {form->Wall, form->Block, form->Denden, form->Croc, form->Glove,
                                form->Swab, form->Jumper, form->Musti, form->Hopper, form->Beetle})
        EXPECT_FALSE(other->isChecked()) << other->objectName().toStdString();
    for (QCheckBox* box :
         {form->chDrawLevRand, form->ChDiceRandSms, form->CbLevRandSms, form->ChkRandLevLib})
        EXPECT_FALSE(box->isChecked());
    // Nothing has been memorized yet, so there is nothing to paste or exchange.
    EXPECT_FALSE(form->BtnPaste->isEnabled());
    EXPECT_FALSE(form->BtnExchange->isEnabled());
    EXPECT_TRUE(form->BtnMem->isEnabled());
    // Stops the test when the list is empty, since item(0) would then be null.
    ASSERT_EQ(form->Levels->count(), 1);
    EXPECT_EQ(form->Levels->item(0)->text(), QStringLiteral("Level 1"));
    EXPECT_TRUE(form->Levels->item(0)->isSelected());
    // Both positions agree with the "1" that the table expects in the fields beside them.
    EXPECT_EQ(form->UpDown1->position(), 1);
    EXPECT_EQ(form->UpDown2->position(), 1);
}

TEST_F(WindowLayout, LevelListItemsAreThirteenPixelsHigh) {
    click(form->BtnNewLev);
    ASSERT_EQ(form->Levels->count(), 2);
    // Row 1 was added by a click, so the height is shown to hold for later items too. At 13 pixels
    // a row, the 109 pixel high list shows at most eight whole levels.
    EXPECT_EQ(form->Levels->sizeHintForRow(1), 13);
    EXPECT_EQ(form->Levels->visualItemRect(form->Levels->item(1)).height(), 13);
}

TEST_F(WindowLayout, ExitAsksOnlyAboutUnsavedWork) {
    click(form->BtnExit);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(questions.isEmpty());

    // Closing only hid the form, so the same one can be shown again and given unsaved work.
    form->show();
    click(form->Wall);
    clickCell(1, 1);  // unsaved work
    saveAnswers = {SaveAnswer::Discard};
    click(form->BtnExit);
    EXPECT_FALSE(form->isVisible());
    // The list covers both exits, so a single entry means that the first one asked nothing.
    EXPECT_EQ(questions, QStringList{QStringLiteral("Save changes to the levels?")});
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace kubbo::test

// FormFixture: creates and shows the window for each test and drives it through Qt Test.
#include "FormFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "editor/app/LevelGrid.h"

namespace kubbo::test {

QString ScriptedDialogs::choose(QWidget*, const FileDialogSettings& settings) {
    // Recorded before the answer is looked up, so a cancelled dialog is listed too.
    asked << QString::fromLatin1(settings.name);
    if (answers.empty()) return {};
    QString answer = answers.front();
    answers.pop_front();
    return answer;
}

// The sinks go in before the form is built, so nothing it reports can open a real box and block
// the test.
void FormFixture::SetUp() {
    previousSink_ = installMessageSink([this](const QString& text) { boxes.push_back(text); });
    previousQuestionSink_ = installQuestionSink([this](const QString& text) {
        questions << text;
        if (saveAnswers.empty()) return SaveAnswer::Discard;
        const SaveAnswer answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    });
    form = std::make_unique<TForm1>();
    auto scripted = std::make_unique<ScriptedDialogs>();
    // The plain pointer must be taken before the move empties the unique_ptr.
    dialogs = scripted.get();
    form->setFileDialogs(std::move(scripted));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

// The form goes first, while the sinks that capture this fixture are still installed. After the
// reset, dialogs points to a destroyed object.
void FormFixture::TearDown() {
    form.reset();
    installMessageSink(previousSink_);
    installQuestionSink(previousQuestionSink_);
}

void FormFixture::click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

void FormFixture::clickCell(int col, int row) {
    // Cells are numbered row by row, so column 3, row 4 is 4 * 32 + 3 = 131.
    const QRect cell = LevelGrid::cellRect(row * kColumns + col);
    QTest::mouseClick(form->Panel1, Qt::LeftButton, {}, cell.center());
}

QString FormFixture::message() const {
    return form->PnlError->text();
}

}  // namespace kubbo::test

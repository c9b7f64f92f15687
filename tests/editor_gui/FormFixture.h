// FormFixture: a shown TForm1 with recorded message boxes and questions and scripted file dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

#include "editor/app/FileDialogs.h"
#include "editor/app/MessageBox.h"
#include "editor/app/TForm1.h"

class QAbstractButton;

namespace kubbo::test {

// Answers each dialog with the next queued path ("" = cancel) and records which dialogs were asked.
class ScriptedDialogs final : public FileDialogs {
  public:
    QString choose(QWidget* parent, const FileDialogSettings& settings) override;

    std::deque<QString> answers;
    QStringList asked;  // dialog names in order
};

class FormFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Clicks as a user would, through the mouse.
    void click(QAbstractButton* button);
    void clickCell(int col, int row);
    QString message() const;  // the red message line

    std::unique_ptr<TForm1> form;
    ScriptedDialogs* dialogs = nullptr;  // owned by the form
    std::vector<QString> boxes;          // texts of message boxes shown
    QStringList questions;               // texts of save questions asked
    std::deque<SaveAnswer> saveAnswers;  // their answers in order; Discard when none is queued

  private:
    MessageSink previousSink_;
    QuestionSink previousQuestionSink_;
};

}  // namespace kubbo::test

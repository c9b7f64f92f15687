// The Debug Console window on the console test cartridge: opened from the View menu, read-only,
// the program's text as it runs (what came before the program's clear gone), and after a Reset
// the same text once more, not twice.
#include <QMenu>
#include <QTest>

#include "QuarvoFixture.h"
#include "ui/Resources.h"
#include "ui/views/CQuarvoConsoleView.h"

namespace quarvo::test {
namespace {

constexpr const char* kAfterClear =
    "Hello from the console cartridge\n"
    "value=42 word=1234 sp=DFEE\n"
    "name=Kubbo\n"
    "done\n";

class ConsoleWindow : public QuarvoFixture {};

TEST_F(ConsoleWindow, ShowsTheProgramsTextAsItRunsAndFollowsItsClear) {
    ASSERT_NE(open(QStringLiteral(QUARVO_CONSOLE_CARTRIDGE)), nullptr);
    // The command sits in the View menu.
    bool inViewMenu = false;
    for (QMenu* menu : frame().currentMenus()) {
        if (menu->title() == QStringLiteral("&View"))
            inViewMenu = menu->actions().contains(frame().action(res::ID_VIEW_CONSOLE));
    }
    EXPECT_TRUE(inViewMenu);
    auto* view = openView<CQuarvoConsoleView>(res::ID_VIEW_CONSOLE);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->toPlainText(), QString());

    command(res::ID_DEBUG_GO);
    ASSERT_TRUE(waitFor([&] { return view->toPlainText().contains(QStringLiteral("done")); }))
        << view->toPlainText().toStdString();
    EXPECT_EQ(view->toPlainText().toStdString(), kAfterClear);
    // Typing changes nothing.
    QTest::keyClicks(view, QStringLiteral("xyz"));
    EXPECT_EQ(view->toPlainText().toStdString(), kAfterClear);

    suspendAndWait();
    command(res::ID_DEBUG_RESET);
    command(res::ID_DEBUG_GO);
    // The program's clear after the reset leaves one copy of its text.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return document()->core().consoleLog().end() > 2 * std::string(kAfterClear).size() + 8 &&
               view->toPlainText().contains(QStringLiteral("done"));
    }));
    EXPECT_EQ(view->toPlainText().toStdString(), kAfterClear);
}

}  // namespace
}  // namespace quarvo::test

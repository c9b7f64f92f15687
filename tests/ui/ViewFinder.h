// Finding an open view of a kind, and typing into a hex field, for the view tests.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QTest>

#include "ui/CHexEdit.h"
#include "ui/CQuarvoChildFrame.h"
#include "ui/CQuarvoMainFrame.h"

namespace quarvo::test {

template <class View>
View* findView(CQuarvoMainFrame& mainFrame) {
    for (QMdiSubWindow* window : mainFrame.mdiArea()->subWindowList()) {
        auto* child = dynamic_cast<CQuarvoChildFrame*>(window);
        if (!child) continue;
        if (auto* view = dynamic_cast<View*>(child->GetActiveView())) return view;
    }
    return nullptr;
}

// Double-clicks into the field (which selects its text) and types the digits over it.
inline void typeOver(QLineEdit* edit, const QString& digits) {
    QTest::mouseDClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, digits);
}

// Types the digits and presses ENTER, as the user commits a value.
inline void typeAndCommit(CHexEdit* edit, const QString& digits) {
    typeOver(edit, digits);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace quarvo::test

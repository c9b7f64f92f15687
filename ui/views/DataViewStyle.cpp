// The shared look of the data views.
#include "ui/views/DataViewStyle.h"

#include <QFontMetrics>

#include "ui/CHexEdit.h"
#include "ui/CQuarvoChildFrame.h"

namespace quarvo {

QFont registerViewFont() {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

void fitHexEdit(CHexEdit& edit) {
    const QFontMetrics metrics(edit.font());
    const QString widest(edit.digits(), QLatin1Char('D'));
    // Text margins, the frame and a caret's width on either side.
    edit.setFixedWidth(metrics.horizontalAdvance(widest) + 14);
}

void fitFrameToForm(CQuarvoChildFrame& frame) {
    if (QWidget* body = frame.widget()) body->adjustSize();
    frame.adjustSize();
}

}  // namespace quarvo

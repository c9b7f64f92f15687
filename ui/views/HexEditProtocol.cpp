// The owner's half of the hex entry commit protocol.
#include "ui/views/HexEditProtocol.h"

#include <QColor>
#include <QString>

#include "ui/CHexEdit.h"
#include "ui/CQuarvoChildFrame.h"
#include "ui/Resources.h"

namespace quarvo {

bool hexEditCommitted(CHexEdit* edit, CQuarvoChildFrame* frame) {
    if (edit->IsEditing()) {
        if (frame) frame->SetStatusText(QString::fromLatin1(res::kCommitPrompt));
        edit->SetTextColour(QColor(0, 0, 255));
        return false;
    }
    if (frame) frame->SetStatusText(QString());
    edit->SetTextColour(CHexEdit::windowTextColour());
    if (!edit->isModified()) return false;
    edit->setModified(false);
    return true;
}

}  // namespace quarvo

// The look the data views share: their fixed-pitch font, hex edits sized to their digits, and a
// frame fitted to its form.
#pragma once

#include <QFont>

namespace quarvo {

class CHexEdit;
class CQuarvoChildFrame;

// "Courier New" at 10 points, or the platform's fixed-pitch fallback where it is missing.
QFont registerViewFont();
// A width that shows the edit's digits in its font, with room for the frame.
void fitHexEdit(CHexEdit& edit);
// Grows or shrinks the frame to show the whole form of its view.
void fitFrameToForm(CQuarvoChildFrame& frame);

}  // namespace quarvo

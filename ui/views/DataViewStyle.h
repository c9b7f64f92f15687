// What the data views share: their fixed-pitch font, hex edits sized to their digits, a frame
// fitted to its form, and refreshing a field only where it changed.
#pragma once

#include <QFont>
#include <cstdint>

class QColor;

namespace quarvo {

class CHexEdit;
class CQuarvoChildFrame;

// "Courier New" at 10 points, or the platform's fixed-pitch fallback where it is missing.
QFont registerViewFont();
// A width that shows the edit's digits in its font, with room for the frame.
void fitHexEdit(CHexEdit& edit);
// Grows or shrinks the frame to show the whole form of its view.
void fitFrameToForm(CQuarvoChildFrame& frame);

// The refreshes touch a field only where something changed, so a stop repaints only the fields
// whose value, colour or state moved.
void showValue(CHexEdit& edit, std::uint32_t value);
void showReadOnly(CHexEdit& edit, bool readOnly);
void showColour(CHexEdit& edit, const QColor& colour);

}  // namespace quarvo

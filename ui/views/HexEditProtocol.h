// The owner's half of the hex entry commit protocol, for views and dialogs that own hex edits.
#pragma once

namespace quarvo {

class CHexEdit;
class CQuarvoChildFrame;

// Call on every change notice of `edit`. While it edits: the commit prompt in the frame's status
// bar (when there is a frame) and blue text. When the edit ends: no prompt, window-text colour,
// and true exactly when a value was committed (its modified mark is then cleared).
bool hexEditCommitted(CHexEdit* edit, CQuarvoChildFrame* frame);

}  // namespace quarvo

// CQuarvoSRAMZXRView: its registers, and which of them the user may write.
#include "ui/views/CQuarvoSRAMZXRView.h"

#include "machine/SystemRam.h"
#include "machine/ZxrCommon.h"

namespace quarvo {

namespace {
const std::vector<ZxrListView::Field> kFields = ZxrListView::withCommonBlock({
    {SystemRam::kMar, "MAR (0x10):", true},
});
}  // namespace

CQuarvoSRAMZXRView::CQuarvoSRAMZXRView() : ZxrListView(ZxrDevice::systemRam, 3600, 20, kFields) {}

}  // namespace quarvo

// CQuarvoMIOHZXRView: its registers, and which of them the user may write.
#include "ui/views/CQuarvoMIOHZXRView.h"

#include "machine/MemoryIoHub.h"
#include "machine/ZxrCommon.h"

namespace quarvo {

namespace {
const std::vector<ZxrListView::Field> kFields = ZxrListView::withCommonBlock({
    {MemoryIoHub::kMcr, "MCR (0x10):", false},
    {MemoryIoHub::kPcr, "PCR (0x11):", false},
});
}  // namespace

CQuarvoMIOHZXRView::CQuarvoMIOHZXRView() : ZxrListView(ZxrDevice::hub, 3400, 20, kFields) {}

}  // namespace quarvo

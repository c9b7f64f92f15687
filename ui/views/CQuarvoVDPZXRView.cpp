// CQuarvoVDPZXRView: its registers, and which of them the user may write.
#include "ui/views/CQuarvoVDPZXRView.h"

#include "machine/VideoDisplayProcessor.h"
#include "machine/ZxrCommon.h"

namespace quarvo {

namespace {
const std::vector<ZxrListView::Field> kFields = ZxrListView::withCommonBlock({
    {VideoDisplayProcessor::kCwr, "CWR (0x14):", false},
    {VideoDisplayProcessor::kVar, "VAR (0x15):", false},
    {VideoDisplayProcessor::kVcr, "VCR (0x10):", true},
    {VideoDisplayProcessor::kVsr, "VSR (0x11):", false},
    {VideoDisplayProcessor::kDbr, "DBR (0x16):", false},
    {VideoDisplayProcessor::kCsr, "CSR (0x17):", false},
    {VideoDisplayProcessor::kLcr, "LCR (0x18):", false},
    {VideoDisplayProcessor::kRrbr, "RRBR (0x20):", false},
    {VideoDisplayProcessor::kRwbr, "RWBR (0x21):", false},
    {VideoDisplayProcessor::kMaar, "MAAR (0x30):", true},
    {VideoDisplayProcessor::kMadr, "MADR (0x31):", true},
});
}  // namespace

CQuarvoVDPZXRView::CQuarvoVDPZXRView() : ZxrListView(ZxrDevice::video, 3700, 30, kFields) {}

}  // namespace quarvo

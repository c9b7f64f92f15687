// CQuarvoVDPZXRView: its registers, and which of them the user may write.
#include "ui/views/CQuarvoVDPZXRView.h"

#include "machine/VideoDisplayProcessor.h"
#include "machine/ZxrCommon.h"

namespace quarvo {

namespace {
const std::vector<ZxrListView::Field> kFields = {
    {zxr::kAvr, "AVR (0x00):", false},
    {zxr::kPocr, "POCR (0x01):", false},
    {zxr::kDsr, "DSR (0x02):", false},
    {zxr::kDsur, "DSUR (0x03):", false},
    {zxr::kEair, "EAIR (0x04):", false},
    {zxr::kEadr, "EADR (0x05):", false},
    {zxr::kEmvr, "EMVR (0x06):", false},
    {zxr::kEcr, "ECR (0x08):", false},
    {zxr::kEdr, "EDR (0x09):", false},
    {zxr::kDapsr, "DAPSR (0x0D):", false},
    {zxr::kDapcr, "DAPCR (0x0E):", false},
    {zxr::kDapdr, "DAPDR (0x0F):", false},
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
};
}  // namespace

CQuarvoVDPZXRView::CQuarvoVDPZXRView() : ZxrListView(ZxrDevice::video, 3700, 30, kFields) {}

}  // namespace quarvo

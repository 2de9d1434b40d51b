#include "tools/xlprint/print_job.h"

#include "contracts/host/printer_data_values.h"
#include "contracts/modules/fax_language_module.h"
#include "contracts/device/raster_request_values.h"
#include "plat/errors.h"
#include "plat/kernel_control.h"
#include "plat/registry.h"
#include "plat/path_translation.h"
#include "plat/spooler.h"
#include "plat/spooler_control.h"
#include "tools/xlprint/secure_print.h"

namespace {

// A fax job's recipients are the user's fax recipient list while the job prints, as the fax
// dialog would leave them; the list is taken away again afterwards.
class FaxRecipientsScope {
 public:
  explicit FaxRecipientsScope(const std::vector<std::string>& recipients) {
    if (recipients.empty()) return;
    std::u16string lines;
    for (const auto& r : recipients) lines += XlUtf16FromUtf8(r) + u'\0';
    lines += u'\0';
    // Volatile: a run that is killed leaves no recipients in a --registry file.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, FAX_RECIPIENTS_KEY, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key_, nullptr) !=
        ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    RegSetValueExW(key_, FAX_RECIPIENTS_VALUE, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(lines.data()),
                   static_cast<DWORD>(lines.size() * sizeof(WCHAR)));
  }
  ~FaxRecipientsScope() {
    if (key_ == nullptr) return;
    RegDeleteValueW(key_, FAX_RECIPIENTS_VALUE);
    RegCloseKey(key_);
  }
  FaxRecipientsScope(const FaxRecipientsScope&) = delete;
  FaxRecipientsScope& operator=(const FaxRecipientsScope&) = delete;

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool PrintJobThroughDriver(const PrintRequest& request, const JobDescription& job, PrintOutcome* outcome,
                           std::string* error) {
  *outcome = PrintOutcome{};
  DriverHost host;
  if (!host.Open(request.host, error)) return false;
  // The job's bytes stream out as the spooler takes them; the spooler keeps them otherwise.
  struct SinkScope {
    explicit SinkScope(const PrintRequest& r) : set(static_cast<bool>(r.sink)) {
      if (set) XlSpoolerStreamJobsTo([&r](const BYTE* bytes, SIZE_T size) { return r.sink(bytes, size); });
    }
    ~SinkScope() {
      if (set) XlSpoolerStreamJobsTo(nullptr);
    }
    bool set;
  } sink(request);
  std::vector<unsigned char> devmode;
  JobIdentity identity;
  // The job text's overlay items are settings of the job like the print dialog's.
  std::vector<PrintSetting> settings = request.settings;
  if (!job.overlayRecord.empty()) settings.push_back({"overlay-record", job.overlayRecord});
  if (!job.overlayUse.empty()) settings.push_back({"overlay-use", job.overlayUse});
  // The administrator's choice stands before any devmode is made: the current devmode the
  // settings build on already has the printer's current profile applied.
  for (const auto& s : settings) {
    if (s.name != "admin-profile" || s.value != "on") continue;
    const DWORD permitSelect = 0;
    if (SetPrinterDataW(host.printer(), u"PermitSelect", REG_DWORD, reinterpret_cast<const BYTE*>(&permitSelect),
                        sizeof(permitSelect)) != ERROR_SUCCESS) {
      *error = "cannot withhold free selection on the printer";
      return false;
    }
  }
  if (!BuildDevmode(host, settings, &devmode, &identity, error)) return false;
  // The job's owner is whoever the system says is logged on; the machine's user again afterwards.
  struct UserScope {
    explicit UserScope(const std::string& name) : set(!name.empty()) {
      if (set) XlSetUserName(XlUtf16FromUtf8(name));
    }
    ~UserScope() {
      if (set) XlSetUserName(u"");
    }
    bool set;
  } user(identity.userName);
  FaxRecipientsScope fax(identity.faxRecipients);
  if (identity.holdJob) {
    const DWORD hold = 1;
    if (SetPrinterDataW(host.printer(), u"HoldJob", REG_DWORD, reinterpret_cast<const BYTE*>(&hold), sizeof(hold)) !=
        ERROR_SUCCESS) {
      *error = "cannot ask the printer to hold the job";
      return false;
    }
  }
  if (identity.renderMode != 0) {
    const DWORD mode = identity.renderMode;
    if (SetPrinterDataW(host.printer(), u"RenderMode", REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof(mode)) !=
        ERROR_SUCCESS) {
      *error = "cannot give the printer its render mode";
      return false;
    }
  }
  // Only for this job: the value is taken back when the job is done, so the next job on the
  // same printer prints plain again.
  struct PageTransformScope {
    PageTransformScope(HANDLE printer, DWORD angle) : printer(angle != 0 ? printer : nullptr) {
      if (this->printer != nullptr)
        ok = SetPrinterDataW(printer, kPdlPageTransformValue, REG_DWORD, reinterpret_cast<const BYTE*>(&angle),
                             sizeof(angle)) == ERROR_SUCCESS;
    }
    ~PageTransformScope() {
      if (printer != nullptr) DeletePrinterDataW(printer, kPdlPageTransformValue);
    }
    HANDLE printer;
    bool ok = true;
  } pageTransform(host.printer(), request.pageTransform);
  if (!pageTransform.ok) {
    *error = "cannot ask the driver for the page transform";
    return false;
  }
  // The raster path's line scale and band rows the PDL module reads, for this job only as well.
  struct PrinterValueScope {
    PrinterValueScope(HANDLE printer, const WCHAR* name, DWORD value) : printer(value != 0 ? printer : nullptr), name(name) {
      if (this->printer != nullptr)
        ok = SetPrinterDataW(this->printer, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
             ERROR_SUCCESS;
    }
    ~PrinterValueScope() {
      if (printer != nullptr) DeletePrinterDataW(printer, name);
    }
    PrinterValueScope(const PrinterValueScope&) = delete;
    PrinterValueScope& operator=(const PrinterValueScope&) = delete;
    HANDLE printer;
    const WCHAR* name;
    bool ok = true;
  } lineScale(host.printer(), kRasterLineScaleValue, identity.rasterLineScale),
      bandRows(host.printer(), kRasterBandRowsValue, identity.rasterBandRows);
  if (!lineScale.ok || !bandRows.ok) {
    *error = "cannot give the printer its raster line scale and band rows";
    return false;
  }
  // The page transform's scale and mirror, for this job as well.
  PrinterValueScope pageScale(host.printer(), kPdlPageScaleValue, identity.pageScale),
      pageScaleMode(host.printer(), kPdlPageScaleModeValue, identity.pageScaleThroughGdi ? kPdlPageScaleThroughGdiInfo : 0),
      pageMirror(host.printer(), kPdlPageMirrorValue, identity.pageMirror ? 1 : 0);
  if (!pageScale.ok || !pageScaleMode.ok || !pageMirror.ok) {
    *error = "cannot ask the driver for the page transform's scale and mirror";
    return false;
  }
  if (!host.EnableDevice(devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()), error)) {
    // The driver refuses a render mode none of its renderers draws as an invalid parameter.
    if (identity.renderMode != 0 && GetLastError() == ERROR_INVALID_PARAMETER) {
      *error = "the driver has no renderer for --raster " + std::to_string(identity.renderMode) +
               (identity.renderDepth24 ? ",24" : "") + " on this model (" + *error + ")";
    }
    return false;
  }
  if (!identity.deviceIcmProfile.empty() && !host.BeginApplicationIcm(identity.deviceIcmProfile, error)) return false;
  if (!identity.pin.empty()) {
    const std::u16string jobName = identity.jobName.empty() ? job.documentName : XlUtf16FromUtf8(identity.jobName);
    const bool sent = SendSecurePrintIdentity(host, identity.userName, jobName, identity.pin, error);
    WipeText(&identity.pin);
    // This copy of the settings serves the device resets of the whole job: from here on it
    // carries the secure-print mode alone.
    for (auto& s : settings) s.Forget();
    if (request.pinHandedOver) request.pinHandedOver();
    if (!sent) return false;
  }
  PlayOptions play = request.play;
  for (const auto& s : settings)
    if (s.name == "orientation") play.orientation = s.value == "landscape" ? JobOrientation::Landscape : JobOrientation::Portrait;
  // A page in the other orientation: the job's settings again with that orientation.
  play.resetDevmode = [&](JobOrientation orientation, std::vector<unsigned char>* reset, std::string* why) {
    std::vector<PrintSetting> again = settings;
    again.push_back({"orientation", orientation == JobOrientation::Landscape ? "landscape" : "portrait"});
    JobIdentity ignored;
    return BuildDevmode(host, again, reset, &ignored, why);
  };
  // The job name the dialog gives is the document name the application starts the job with.
  if (!identity.jobName.empty()) play.documentName = XlUtf16FromUtf8(identity.jobName);
  if (!PlayJob(host, job, play, &outcome->played, error)) return false;
  if (!request.sink) outcome->bytes = host.JobBytes();
  outcome->byteCount = host.JobByteCount();
  outcome->pages = host.pagesSent();
  outcome->physicalOffset = host.gdiInfo().ptlPhysOffset;
  // A recorded overlay goes into its job file; the printer gets nothing. What the driver did
  // decides the report, not what was asked of it.
  outcome->recordedOverlay = identity.recordsOverlay && outcome->byteCount == 0;
  if (outcome->byteCount == 0 && !identity.recordsOverlay) {
    *error = "the driver wrote no bytes for the job";
    return false;
  }
  outcome->overlayNotRecorded = identity.recordsOverlay && outcome->byteCount != 0;
  return true;
}

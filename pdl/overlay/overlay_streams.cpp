/*
 * Writes overlays into the PCL XL page stream as named user streams, and writes the header record
 * that opens a job file. An overlay is first defined, with its file's data copied through in small
 * pieces, and can then be executed by name on later pages. Both steps build the name with the same
 * helper, so the definition and the execution always agree. The header fields filled here also
 * serve the overlay checks, which compare a file's header with the one this job would write.
 */
#include "pdl/overlay/overlay_streams.h"

#include <cstring>

#include "pdl/overlay/overlay.h"
#include "pdl/overlay/overlay_calls.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "plat/spooler.h"

namespace {

constexpr char kOverlayStreamHeader[] = ") HP-PCL XL;1;1;Kyrel Overlay";
constexpr BYTE kLineFeed = 0x0A;
constexpr SHORT kDmLandscape = 2;

void StreamNameAttribute(XlEmitter& e, DWORD overlay) {
  char name[kOverlayStreamNameBytes];
  const DWORD n = PDL_OverlayStreamName(overlay, name);
  e.UByteArray(name, static_cast<WORD>(n)).Attr(XlAttr::StreamName);
}

}  // namespace

// Digits come out lowest first and are then copied in reverse: overlay 13 gives 12, stored as "2",
// "1" and written as "Macro12". Overlay 1 gives "Macro0", and so does 0, which is kept from
// wrapping round.
DWORD PDL_OverlayStreamName(DWORD overlay, char* name) {
  const DWORD prefix = sizeof(kOverlayStreamPrefix) - 1;
  std::memcpy(name, kOverlayStreamPrefix, prefix);
  char digits[12];
  DWORD n = 0;
  DWORD v = overlay > 0 ? overlay - 1 : 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && n < sizeof(digits));
  DWORD length = prefix;
  while (n > 0 && length + 1 < kOverlayStreamNameBytes) name[length++] = digits[--n];
  name[length] = 0;
  return length;
}

BOOL PDL_DefineOverlayStream(PDEV* pdev, JobFileInterface* object, DWORD overlay) {
  JobFileData data{};
  if (!overlay_call::OpenEntryData(object, overlay, &data)) return FALSE;
  {
    // The inner scope ends the emitter's life before raw bytes go out through XL_WriteData.
    XlEmitter e(pdev);
    StreamNameAttribute(e, overlay);
    e.Op(XlOp::BeginStream);
    // The length is stated twice, as the attribute and as the length of the embedded data; both
    // must equal the bytes copied below.
    e.UInt32(data.length).Attr(XlAttr::StreamDataLength).Op(XlOp::ReadStream).DataLength(data.length);
  }
  // Exactly the declared bytes follow; a read that fails cuts the stream, and the caller then
  // aborts the job rather than let the printer read the next operators as overlay data.
  BYTE piece[kOverlayCopyPiece];
  BOOL sound = TRUE;
  for (DWORD left = data.length; left > 0 && sound;) {
    // A length of 600 goes out as pieces of 256, 256 and 88.
    const DWORD n = left < sizeof(piece) ? left : static_cast<DWORD>(sizeof(piece));
    sound = overlay_call::ReadData(object, &data, piece, n);
    if (sound) XL_WriteData(pdev, piece, n);
    left -= n;
  }
  // Reached after a failed read too, so opened data is closed on both paths.
  overlay_call::CloseData(object, &data);
  if (!sound) return FALSE;
  XlEmitter(pdev).Op(XlOp::EndStream);
  return TRUE;
}

void PDL_ExecOverlayStream(PDEV* pdev, DWORD overlay) {
  XlEmitter e(pdev);
  // Saving and restoring the graphics state keeps the overlay's changes to it away from the page's
  // own drawing.
  e.Op(XlOp::PushGS);
  StreamNameAttribute(e, overlay);
  e.Op(XlOp::ExecStream).Op(XlOp::PopGS);
}

void PDL_WriteOverlayStreamHeader(PDEV* pdev) {
  // The terminating zero is left out; the line feed ends the header line.
  XL_WriteData(pdev, kOverlayStreamHeader, sizeof(kOverlayStreamHeader) - 1);
  XL_WriteByte(pdev, kLineFeed);
}

// Sets only the fields known here, so BuildHeader must run first; where both set a field, this
// value wins. Without a public devmode, driver version, paper and orientation become 0.
void PDL_FillJobHeaderFields(PDEV* pdev, jobfile::Header* h) {
  PdlModuleState* s = PDL_State(pdev);
  const DEVMODEW* dm = PDL_GetPublicDevmode(pdev);
  h->headerLength = jobfile::kDataOffset;
  h->dataLength = 0;
  h->headerVersion = jobfile::kHeaderVersion;
  h->driverVersion = dm != nullptr ? dm->dmDriverVersion : 0;
  h->modelId = static_cast<WORD>(s->device.printerModelId);
  h->marker = jobfile::kMarker;
  const WORD paper = dm != nullptr ? static_cast<WORD>(dm->dmPaperSize) : 0;
  h->paperId = paper;
  h->paperId2 = paper;
  h->landscape = dm != nullptr && dm->dmOrientation == kDmLandscape ? 1 : 0;
  const PdlPageGeometry& g = s->geometry[1];
  // Falls back to the print quality while the page geometry has no resolution yet.
  const LONG dpi = g.resolution > 0 ? g.resolution : PDL_PrintQuality(pdev);
  h->imageLeft = jobfile::DotsToTenths(g.printable[0].left, dpi);
  h->imageTop = jobfile::DotsToTenths(g.printable[0].top, dpi);
  h->imageRight = jobfile::DotsToTenths(g.printable[0].right, dpi);
  h->imageBottom = jobfile::DotsToTenths(g.printable[0].bottom, dpi);
  h->paperWidth = jobfile::DotsToTenths(g.physicalWidth, dpi);
  h->paperLength = jobfile::DotsToTenths(g.physicalHeight, dpi);
}

void PDL_WriteJobFileHeader(PDEV* pdev) {
  jobfile::Header header;
  JobFileInterface* o = PDL_State(pdev)->overlay.object;
  if (o == nullptr || !overlay_call::BuildHeader(o, &header)) return;
  PDL_FillJobHeaderFields(pdev, &header);
  BYTE record[jobfile::kRecordBytes];
  jobfile::PackRecord(header, record);
  XL_WriteData(pdev, record, sizeof(record));
  // Flushed at once, so the record is passed on before page data follows.
  XL_FlushOutput(pdev);
}

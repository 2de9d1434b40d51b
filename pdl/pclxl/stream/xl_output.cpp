#include "pdl/pclxl/stream/xl_output.h"

#include "contracts/config/devmode_items.h"
#include "encoding/pclxl/xl_emitter.h"

#include <cstring>

#include "encoding/jobattr/jpk_block.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_state.h"

namespace {

bool FormBlockFraming(PDEV* pdev, const PdlModuleState* state) {
  return PDL_GetSettingByte(pdev, DMPROP_JobFileMode_312) == 1 &&
         PDL_SettingsValue(pdev, settings_field::DocNameMode) == 1 && state->modes.overlayActive == 0;
}

void MarkFailed(PDEV* pdev, PdlModuleState* state) {
  // The core reports the job as failed from its job-state bit.
  state->output.outFlags |= kPdlOutFailed;
  PDL_SetJobStateFlags(pdev, kJobOutputFailed);
}

void ResetBuffer(PdlOutputStream& out) {
  out.outCount = 0;
  out.outCursor = out.outBuffer;
}

// Sends the pending payload (never an empty one) and empties the buffer.
BOOL SendPending(PDEV* pdev, PdlModuleState* state, DWORD reserve) {
  PdlOutputStream& out = state->output;
  BOOL sent = TRUE;
  if (out.outCount != 0) {
    sent = XL_SendBlock(pdev, out.outBuffer, reserve + out.outCount);
    if (!sent) MarkFailed(pdev, state);
  }
  ResetBuffer(out);
  return sent;
}

}  // namespace

DWORD XL_GetReserve(PDEV* pdev) {
  const PdlModuleState* state = PDL_State(pdev);
  if ((state->device.headerFlags & kPdlHeaderBlockFraming) != 0 && FormBlockFraming(pdev, state)) {
    return kXlReserveFormBlock;
  }
  return kXlReserveBlock;
}

BOOL XL_OutputFailed(PDEV* pdev) { return (PDL_State(pdev)->output.outFlags & kPdlOutFailed) != 0; }

BOOL XL_SendBlock(PDEV* pdev, BYTE* buffer, DWORD total) {
  const PdlModuleState* state = PDL_State(pdev);
  const DWORD reserve = XL_GetReserve(pdev);
  if (total < reserve) return FALSE;
  const DWORD payload = total - reserve;
  if ((state->device.headerFlags & kPdlHeaderBlockFraming) == 0 || state->modes.overlayActive != 0) {
    return PDL_CoreWriteOutput(pdev, buffer + reserve, payload);
  }
  if (reserve == kXlReserveFormBlock) {
    JPK_EncodeFormBlock(buffer, payload, 0, kXlFormBlockA, 0);
  } else {
    JPK_EncodeBlock(buffer, payload, 0);
  }
  return PDL_CoreWriteOutput(pdev, buffer, total);
}

namespace {

// A write that does not fit: the pending block leaves first, then the bytes follow in pieces
// of at most a block, every piece but the last leaving at once.
[[gnu::noinline]] BOOL WriteAcrossBlocks(PDEV* pdev, PdlModuleState* state, const BYTE* bytes, DWORD length,
                                         DWORD reserve) {
  PdlOutputStream& out = state->output;
  const DWORD space = kPdlOutBufferSize - reserve;
  BOOL result = SendPending(pdev, state, reserve);
  if ((out.outFlags & kPdlOutFailed) != 0) return result;
  while (length > 0) {
    const DWORD piece = length < space ? length : space;
    std::memcpy(out.outBuffer + reserve, bytes, piece);
    out.outCount = piece;
    out.outCursor = out.outBuffer + piece;
    bytes += piece;
    length -= piece;
    if (length == 0) break;
    result = SendPending(pdev, state, reserve);
    if (!result) return FALSE;
  }
  return result;
}

}  // namespace

BOOL XL_WriteData(PDEV* pdev, const void* data, DWORD length) {
  PdlModuleState* state = static_cast<PdlModuleState*>(pdev->services.pPdlState);
  PdlOutputStream& out = state->output;
  if ((out.outFlags & kPdlOutFailed) != 0) return TRUE;
  if (out.outBuffer == nullptr) return FALSE;
  // Only block framing can lengthen the reserve; without it the settings need not be asked.
  const DWORD reserve =
      (state->device.headerFlags & kPdlHeaderBlockFraming) != 0 ? XL_GetReserve(pdev) : kXlReserveBlock;
  const DWORD space = kPdlOutBufferSize - reserve;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  if (out.outCount > space || length > space - out.outCount) {
    return WriteAcrossBlocks(pdev, state, bytes, length, reserve);
  }
  BYTE* to = out.outBuffer + reserve + out.outCount;
  // Operators and attributes are a few bytes: two overlapping fixed-size moves beat a call.
  if (length >= 4 && length <= 8) {
    std::memcpy(to, bytes, 4);
    std::memcpy(to + length - 4, bytes + length - 4, 4);
  } else if (length >= 2 && length < 4) {
    std::memcpy(to, bytes, 2);
    std::memcpy(to + length - 2, bytes + length - 2, 2);
  } else if (length == 1) {
    *to = *bytes;
  } else {
    std::memcpy(to, bytes, length);
  }
  out.outCount += length;
  out.outCursor = out.outBuffer + out.outCount;
  return TRUE;
}

BOOL XL_WriteByte(PDEV* pdev, BYTE value) { return XL_WriteData(pdev, &value, 1); }

BOOL XL_WriteString(PDEV* pdev, const char* text) {
  if (text == nullptr) return FALSE;
  const size_t length = strnlen(text, kXlStringLimit);
  if (length >= kXlStringLimit) return FALSE;
  return XL_WriteData(pdev, text, static_cast<DWORD>(length));
}

BOOL PJL_WriteString(PDEV* pdev, const char* text) {
  if (text == nullptr) return FALSE;
  const size_t length = strnlen(text, kXlStringLimit);
  if (length >= kXlStringLimit) return FALSE;
  if (length != 0) XL_WriteData(pdev, text, static_cast<DWORD>(length));
  return TRUE;
}

BOOL XL_FlushOutput(PDEV* pdev) {
  PdlModuleState* state = PDL_State(pdev);
  if ((state->output.outFlags & kPdlOutFailed) != 0) return FALSE;
  BOOL result = SendPending(pdev, state, XL_GetReserve(pdev));
  if (!PDL_CoreFlushOutput(pdev)) {
    MarkFailed(pdev, state);
    result = FALSE;
  }
  return result;
}

BOOL XL_FlushBlock(PDEV* pdev) {
  PdlModuleState* state = PDL_State(pdev);
  if (state->output.outCount == 0) return TRUE;
  return XL_FlushOutput(pdev);
}

BOOL XL_WriteAndFlush(PDEV* pdev, const void* data, DWORD length, DWORD /*unused*/) {
  XL_WriteData(pdev, data, length);
  XL_FlushBlock(pdev);
  return TRUE;
}

void PDL_FormatDecimal(LONG value, char* buffer) {
  char digits[11];
  int n = 0;
  // The magnitude in 64 bits: the most negative value has no 32-bit magnitude.
  long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int at = 0;
  if (value < 0) buffer[at++] = '-';
  while (n > 0) buffer[at++] = digits[--n];
  buffer[at] = 0;
}

void PDL_Trace(const char* /*label*/) {}

// The emitter's own default sink: the module's output stream. Defined with the stream, so the
// encoder below the module stays free of it.
XlEmitter::XlEmitter(PDEV* pdev) : XlEmitter(pdev, &XL_WriteData) {}

// ReadImage blocks of compressed scan lines.
#include "pdl/pclxl/images/xl_image_blocks.h"

#include <cstring>

#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/images/xl_image_rows.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/images/xl_raster_compress.h"

namespace {

// Rows are encoded straight into one buffer behind a room kept for the operator, and a block is
// sent as soon as the next row's worst case might not fit. PDL_BeginImageBlocks must come first,
// since it clears the whole state; PDL_AddImageRows may then be called repeatedly, and
// PDL_EndImageBlocks sends what is left. The start line, height and data length describe the open
// block only, while the seed row outlives it.
void PutWord(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

// Bytes one encoded row may need in the block, the delta-row count included.
size_t RowReserve(const XlImageBlocks* blocks, DWORD padded) {
  // The encoders are given no output limit, so this worst case, tested before a row is encoded, is
  // what keeps them inside the data room.
  return blocks->compressMode == kXlCompressRle ? RLE_MaxEncodedSize(padded) : 2 + DeltaRow_MaxEncodedSize(padded);
}

// The work row is scratch and is replaced when the row length changes; the seed holds the previous
// row, so a new length is refused instead. A length of 0 still asks for one byte, so that a null
// pointer can only mean failure.
BOOL EnsureRowMemory(PdlModuleState* s, XlImageBlocks* blocks, DWORD padded) {
  if (blocks->work == nullptr || blocks->workBytes != padded) {
    PDL_Free(s, blocks->work);
    blocks->work = static_cast<BYTE*>(PDL_Alloc(s, padded ? padded : 1));
    blocks->workBytes = blocks->work ? padded : 0;
    if (blocks->work == nullptr) return FALSE;
  }
  if (blocks->compressMode == kXlCompressDeltaRow) {
    if (blocks->seed == nullptr) {
      blocks->seed = static_cast<BYTE*>(PDL_Alloc(s, padded ? padded : 1));  // zero-filled
      if (blocks->seed == nullptr) return FALSE;
      blocks->seedBytes = padded;
    } else if (blocks->seedBytes != padded) {
      return FALSE;  // every row of one image has the same length
    }
  }
  return TRUE;
}

void CloseBlock(PDEV* pdev, XlImageBlocks* blocks) {
  XL_WriteImageBlock(pdev, blocks);
  blocks->startLine = static_cast<WORD>(blocks->startLine + blocks->blockHeight);
  blocks->blockHeight = 0;
  blocks->dataLength = 0;
}

}  // namespace

namespace {

constexpr DWORD LongestDeltaRow() {
  DWORD n = 0xFFFF;
  while (DeltaRow_MaxEncodedSize(n) > 0xFFFF) --n;
  return n;
}

// Asked for every row: worked out once, by the compiler.
constexpr DWORD kMaxDeltaRowBytes = LongestDeltaRow();

}  // namespace

DWORD PDL_MaxDeltaRowBytes() { return kMaxDeltaRowBytes; }

BOOL PDL_BeginImageBlocks(PDEV* pdev, XlImageBlocks* blocks) {
  PdlModuleState* s = PDL_State(pdev);
  std::memset(blocks, 0, sizeof(*blocks));
  blocks->compressMode = s->modes.colorMode ? kXlCompressDeltaRow : kXlCompressRle;
  blocks->buffer = static_cast<BYTE*>(PDL_Alloc(s, kXlImageBlockHeaderBytes + kXlImageBlockDataBytes));
  return blocks->buffer != nullptr;
}

BOOL PDL_AddImageRows(PDEV* pdev, XlImageBlocks* blocks, DWORD /*width*/, const BYTE* rows, DWORD length, LONG stride,
                      DWORD count, DWORD flags, DWORD startLine) {
  if (blocks->buffer == nullptr || (rows == nullptr && count > 0)) {
    blocks->failed = TRUE;
    return FALSE;
  }
  PdlModuleState* s = PDL_State(pdev);
  const BOOL rle = blocks->compressMode == kXlCompressRle;
  // Rounds up to a multiple of 4: a length of 5 gives 8, and 8 stays 8.
  const size_t padded64 = rle ? (static_cast<size_t>(length) + 3) / 4 * 4 : length;
  // The row limit also keeps the casts to WORD exact: with 65000 rows sent, 535 more are taken and
  // 536 are refused.
  if (padded64 > (rle ? kXlImageBlockDataBytes / 2 : PDL_MaxDeltaRowBytes()) ||
      static_cast<size_t>(startLine) + count > kXlMaxImageRows) {
    blocks->failed = TRUE;
    return FALSE;
  }
  const DWORD padded = static_cast<DWORD>(padded64);
  if (!EnsureRowMemory(s, blocks, padded)) {
    blocks->failed = TRUE;
    return FALSE;
  }
  const size_t reserve = RowReserve(blocks, padded);
  const BYTE* row = rows;
  for (DWORD k = 0; k < count; ++k, row += static_cast<ptrdiff_t>(stride)) {
    // This must come before the start line is set below, which happens only for an empty block.
    if (blocks->dataLength + reserve > kXlImageBlockDataBytes) CloseBlock(pdev, blocks);
    if (blocks->dataLength == 0 && blocks->blockHeight == 0) blocks->startLine = static_cast<WORD>(startLine + k);
    // The caller's rows stay untouched (they may be the engine's bitmap): they are inverted into
    // the work row; otherwise they are encoded where they are (the run-length pad is implied).
    const BYTE* data = row;
    if (flags & kXlImageRowsInvert) {
      PDL_InvertRow(row, length, blocks->work);
      data = blocks->work;
    }
    BYTE* out = blocks->buffer + kXlImageBlockHeaderBytes + blocks->dataLength;
    DWORD encoded;
    if (rle) {
      encoded = RLE_EncodeRow(data, padded, length, out);
    } else {
      encoded = 2 + DeltaRow_EncodeRow(data, length, blocks->seed, out + 2);
      // The count leaves out its own two bytes but dataLength includes them: 300 encoded bytes are
      // preceded by 0x2C 0x01 and add 302.
      PutWord(out, encoded - 2);
      // Only after encoding, or the row would be compared with itself. The seed takes the bytes as
      // encoded, so inverted ones when the flag is set.
      std::memcpy(blocks->seed, data, length);
    }
    blocks->dataLength += encoded;
    ++blocks->blockHeight;
  }
  return TRUE;
}

void XL_WriteImageBlock(PDEV* pdev, XlImageBlocks* blocks) {
  if (blocks->buffer == nullptr || blocks->blockHeight == 0) return;
  XlEmitter e(pdev);
  e.UInt16(blocks->startLine)
      .Attr(XlAttr::StartLine)
      .UInt16(blocks->blockHeight)
      .Attr(XlAttr::BlockHeight)
      .UByte(blocks->compressMode)
      .Attr(XlAttr::CompressMode)
      .Op(XlOp::ReadImage)
      .DataLength(blocks->dataLength);
  // The operator goes into the room kept for it ahead of the rows: the block leaves in one piece.
  BYTE* const room = blocks->buffer;
  // The operator's bytes end where the rows begin, so start may lie past the buffer's first byte.
  // An operator of 18 bytes would start at room + 2, and 18 + dataLength bytes would be sent from
  // there.
  const BYTE* start = e.MovePendingInto(room, kXlImageBlockHeaderBytes);
  if (start == nullptr) return;
  const DWORD head = static_cast<DWORD>(room + kXlImageBlockHeaderBytes - start);
  e.Data(start, head + blocks->dataLength);
}

void PDL_EndImageBlocks(PDEV* pdev, XlImageBlocks* blocks) {
  PdlModuleState* s = PDL_State(pdev);
  if (blocks->blockHeight > 0) XL_WriteImageBlock(pdev, blocks);
  PDL_Free(s, blocks->buffer);
  PDL_Free(s, blocks->seed);
  PDL_Free(s, blocks->work);
  // With the buffer null, a later PDL_AddImageRows is refused until the blocks are begun again.
  // The failed flag is kept for the caller to read.
  blocks->buffer = blocks->seed = blocks->work = nullptr;
  blocks->blockHeight = 0;
  blocks->dataLength = 0;
}

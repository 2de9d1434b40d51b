// The ReadImage block writer: compressed scan lines gather in one buffer of 512 KB and leave as
// ReadImage blocks, each with its 20-byte header. Monochrome images are run-length encoded with
// every row padded to a multiple of 4 bytes; colour images are delta-row encoded, each row
// preceded by its 16-bit byte count. The delta-row seed belongs to the image: it starts as zeros
// at PDL_BeginImageBlocks and carries over every call and every block boundary, as the printer's
// decoder keeps it from BeginImage to EndImage.
#pragma once

#include "encoding/pclxl/xl_vocabulary.h"
#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD kXlImageBlockHeaderBytes = 20;
inline constexpr DWORD kXlImageBlockDataBytes = 0x80000;
inline constexpr DWORD kXlImageRowsInvert = 4;  // PDL_AddImageRows flag: complement every byte
inline constexpr BYTE kXlCompressRle = static_cast<BYTE>(XlCompressMode::eRLECompression);
inline constexpr BYTE kXlCompressDeltaRow = static_cast<BYTE>(XlCompressMode::eDeltaRowCompression);
inline constexpr DWORD kXlMaxImageRows = 0xFFFF;  // rows one image can carry (16-bit StartLine)

// Block state of one image, held by the writer that sends it.
struct XlImageBlocks {
  BYTE* buffer;       // header room, then the data room; NULL when it could not be had
  WORD startLine;     // first row of the current block
  WORD blockHeight;   // rows in the current block
  DWORD dataLength;   // compressed bytes in the current block
  BYTE compressMode;  // kXlCompress*, chosen at begin from the colour mode
  BYTE* seed;         // delta-row seed row (colour), allocated on the first rows
  DWORD seedBytes;
  BYTE* work;  // one padded or inverted row
  DWORD workBytes;
  BOOL failed;  // rows were refused; the image is incomplete
};

// Longest row the delta-row encoding can carry: its byte count is 16-bit.
DWORD PDL_MaxDeltaRowBytes();

// Starts the blocks of one image; FALSE when the buffer cannot be had.
BOOL PDL_BeginImageBlocks(PDEV* pdev, XlImageBlocks* blocks);
// Encodes `count` rows of `length` bytes, `stride` bytes apart (negative: upwards). `startLine`
// is the number of rows of the image sent before these (it opens a block). FALSE when there is
// no buffer or work memory, or the rows do not fit the image's limits; nothing is half-written.
BOOL PDL_AddImageRows(PDEV* pdev, XlImageBlocks* blocks, DWORD width, const BYTE* rows, DWORD length, LONG stride,
                      DWORD count, DWORD flags, DWORD startLine);
// Writes the header and data of the current block.
void XL_WriteImageBlock(PDEV* pdev, XlImageBlocks* blocks);
// Writes the last block and frees the buffers.
void PDL_EndImageBlocks(PDEV* pdev, XlImageBlocks* blocks);

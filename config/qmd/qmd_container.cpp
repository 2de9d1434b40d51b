// The container reader: header checks, the two sections and the skipping rule.
#include "contracts/formats/qmd_format.h"
#include "config/qmd/qmd_memory.h"
#include "config/qmd/qmd_reader.h"

#include <cstring>

namespace {

// Element arrays of a description cannot sensibly need more than this many bytes per file byte:
// every element takes at least two tokens (four bytes) of the file and none is near 1 KB.
constexpr ULONGLONG kBudgetPerFileByte = 256;
constexpr ULONGLONG kBudgetBase = 1u << 20;

}  // namespace

BOOL QMD_Fail(QmdReader* reader, QmdError error) {
  if (reader->error == QMD_OK) reader->error = error;
  return FALSE;
}

QmdError QMD_OpenImage(QmdReader* reader, const BYTE* image, SIZE_T size) {
  std::memset(reader, 0, sizeof(*reader));
  if (image == nullptr || size < QMD_HEADER_SIZE) return QMD_E_HEADER;
  const DWORD endOffset = QMD_GetU32(image + QMD_HDR_END_OFFSET);
  const DWORD tokenOffset = QMD_GetU32(image + QMD_HDR_TOKEN_OFFSET);
  const DWORD dataOffset = QMD_GetU32(image + QMD_HDR_DATA_OFFSET);
  if (QMD_GetU32(image + QMD_HDR_END_MARK) != QMD_END_MARK || endOffset == 0) return QMD_E_HEADER;
  // Offsets in order and inside the file: a header cannot make the reader look past the image.
  if (tokenOffset > dataOffset || dataOffset > endOffset || endOffset > size) return QMD_E_OFFSETS;

  reader->endOffset = endOffset;
  reader->tokenOffset = tokenOffset;
  reader->dataOffset = dataOffset;
  reader->headerStamp = QMD_GetU32(image + QMD_HDR_STAMP);

  const SIZE_T tokenBytes = dataOffset - tokenOffset;
  const SIZE_T dataBytes = endOffset - dataOffset;
  reader->tokenCount = tokenBytes / 2;
  reader->tokens = static_cast<BYTE*>(QMD_Alloc(tokenBytes + 1));
  reader->data = static_cast<char*>(QMD_Alloc(dataBytes + 1));
  reader->scratch = static_cast<char*>(QMD_Alloc(dataBytes + 1));
  if (reader->tokens == nullptr || reader->data == nullptr || reader->scratch == nullptr) {
    QMD_CloseReader(reader);
    return QMD_E_MEMORY;
  }
  std::memcpy(reader->tokens, image + tokenOffset, tokenBytes);
  std::memcpy(reader->data, image + dataOffset, dataBytes);
  reader->dataSize = dataBytes + 1;
  reader->codePage = -1;
  reader->allocationBudget = kBudgetBase + kBudgetPerFileByte * static_cast<ULONGLONG>(size);
  return QMD_OK;
}

void QMD_CloseReader(QmdReader* reader) {
  QMD_Free(reader->tokens);
  QMD_Free(reader->data);
  QMD_Free(reader->scratch);
  reader->tokens = nullptr;
  reader->data = nullptr;
  reader->scratch = nullptr;
  reader->tokenCount = 0;
  reader->dataSize = 0;
}

void QMD_RewindReader(QmdReader* reader) {
  reader->tokenPos = 0;
  reader->dataPos = 0;
}

BOOL QMD_NextToken(QmdReader* reader, WORD* token) {
  if (reader->tokenPos >= reader->tokenCount) return FALSE;
  *token = QMD_GetU16(reader->tokens + 2 * reader->tokenPos);
  ++reader->tokenPos;
  return TRUE;
}

BOOL QMD_SkipItem(QmdReader* reader, WORD token) {
  if (token == QMD_TOKEN_END) return TRUE;
  if (QMD_IsValueToken(token)) {
    QMD_NextValue(reader);
    return TRUE;
  }
  int depth = 1;
  while (depth > 0) {
    WORD t;
    if (!QMD_NextToken(reader, &t)) return QMD_Fail(reader, QMD_E_TRUNCATED);
    if (t == QMD_TOKEN_END) {
      --depth;
    } else if (QMD_IsValueToken(t)) {
      QMD_NextValue(reader);
    } else if (++depth > QMD_MAX_SKIP_DEPTH) {
      return QMD_Fail(reader, QMD_E_NESTING);
    }
  }
  return TRUE;
}

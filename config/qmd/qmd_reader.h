// Reading state of one printer description load, the container reader and the value converters.
#pragma once

#include "config/qmd/qmd_error.h"
#include "plat/basetypes.h"

struct QmdReader {
  // Header words.
  DWORD endOffset;
  DWORD tokenOffset;
  DWORD dataOffset;
  DWORD headerStamp;
  // Token section, copied whole; read as 16-bit little-endian tokens.
  BYTE* tokens;
  SIZE_T tokenCount;
  SIZE_T tokenPos;
  // Data section plus one zero byte, so the last value is always terminated.
  char* data;
  SIZE_T dataSize;  // including the extra byte
  SIZE_T dataPos;
  DWORD languageId;  // found by the language scan; 0 when none
  LONG codePage;     // of the language, looked up once after the scan (-1: the ANSI code page)
  char* scratch;     // receives each value before conversion (dataSize bytes)
  // Bytes the parser may still allocate for element arrays: a damaged count cannot make a small
  // file ask for gigabytes.
  ULONGLONG allocationBudget;
  QmdError error;  // first fault met
};

// Container (file format) ------------------------------------------------------------------------

// Checks the header of a whole file image and copies its two sections into the reader.
// Every offset is checked against the image size. On failure nothing stays allocated.
QmdError QMD_OpenImage(QmdReader* reader, const BYTE* image, SIZE_T size);

// Reads a whole file into a new heap block (QMD_Free); *openError receives the platform error when
// the file cannot be opened.
QmdError QMD_ReadFileImage(const WCHAR* path, BYTE** image, SIZE_T* size, DWORD* openError);

// Frees the reader's buffers (not the reader itself).
void QMD_CloseReader(QmdReader* reader);

// Both cursors back to the start of their sections.
void QMD_RewindReader(QmdReader* reader);

// Next token; FALSE at the end of the token section.
BOOL QMD_NextToken(QmdReader* reader, WORD* token);

// Skips an item the caller does not handle: a value token consumes its value, a keyword its whole
// block. FALSE (reader error set) when the stream ends inside the block or nests too deep.
BOOL QMD_SkipItem(QmdReader* reader, WORD token);

// Records the first fault of a load and returns FALSE.
BOOL QMD_Fail(QmdReader* reader, QmdError error);

// Value converters -------------------------------------------------------------------------------

char* QMD_ReadValue(char* destination, QmdReader* reader);
SIZE_T QMD_ValueLength(const QmdReader* reader);
LONG QMD_ParseInt(const char* text);
DWORD QMD_ParseVersion(const char* text);
DWORD QMD_ParseTag(const char* text);
LONG QMD_CodePageFromLcid(DWORD lcid);
WCHAR* QMD_AnsiToWide(WCHAR* destination, const char* source, LONG codePage);
// Stores the next value as UTF-16 when it fits the capacity (characters); always consumes it.
void QMD_ReadWideString(WCHAR* destination, SIZE_T capacity, QmdReader* reader);

// The next value, read in place (consumed); never NULL, valid while the reader lives.
const char* QMD_NextValue(QmdReader* reader);

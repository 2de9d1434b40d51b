// The ICC colour matching engine: one matching set-up per object class, from the job's profile
// selection block, through the colour library; then the post-conversion kernels.
#pragma once

#include "plat/basetypes.h"

struct IccContext;

// The caller's ten parameter words.
inline constexpr DWORD ICC_PARAM_WORDS = 10;
inline constexpr DWORD ICC_PARAM_CLASS_CODE = 1;
inline constexpr DWORD ICC_PARAM_OUTPUT_MODE = 2;    // low half: 1 monochrome, 2 colour
inline constexpr DWORD ICC_PARAM_PROFILE_QUERY = 7;  // high half: to the module's profile query
inline constexpr DWORD ICC_PARAM_RESOLUTION = 8;     // low half: dpi
inline constexpr DWORD ICC_PARAM_CALLER = 9;         // low half: to the profile query; high: special setting
struct IccEngineParams {
  DWORD Words[ICC_PARAM_WORDS];
};

// The profile selection block: three class records of 56 bytes and a layout word.
inline constexpr DWORD ICC_SELECTION_BYTES = 180;
inline constexpr DWORD ICC_SELECTION_RECORD_BYTES = 56;
inline constexpr DWORD ICC_SELECTION_LAYOUT_OFFSET = 170;
inline constexpr WORD ICC_LAYOUT_B = 256;
inline constexpr WORD ICC_LAYOUT_CLASS_BYTE = 512;
inline constexpr DWORD ICC_CLASS_COUNT = 3;
inline constexpr DWORD ICC_PROFILE_NAME_BYTES = 14;  // at most 13 characters and a zero
inline constexpr DWORD ICC_FOLDER_CHARS = 260;

// Where a class record's fields sit in each layout.
struct IccRecordLayout {
  DWORD mode, intent, table, name;
};
inline constexpr IccRecordLayout ICC_RECORD_LAYOUT_A = {36, 37, 38, 40};
inline constexpr IccRecordLayout ICC_RECORD_LAYOUT_B = {0, 1, 2, 18};
const IccRecordLayout& ICC_RecordLayout(WORD layoutWord);

IccContext* ICC_Create(const IccEngineParams* params, const BYTE* selection, LPCWSTR sourceFolder, LPCWSTR deviceFolder,
                       DWORD* classValues, const char* modelName, WORD pdlKind);
// 1 when every transform went without error.
DWORD ICC_Delete(IccContext* context);
// The matched colour, or -1 without a context.
LONG ICC_MatchColor(IccContext* context, DWORD colour, DWORD objectId, DWORD format);
// Each colour replaced by what ICC_MatchColor gives it, the colours asked in their order.
void ICC_MatchColors(IccContext* context, DWORD* colours, DWORD count, DWORD objectId, DWORD format);
// 1 when the line was matched, 0 when nothing could be done, or the library's refusal as a
// negative status.
LONG ICC_MatchScanline(IccContext* context, const BYTE* source, BYTE* destination, DWORD pixelCount, DWORD objectId,
                       DWORD format);
LONG ICC_PostConvertColor(IccContext* context, DWORD colour, DWORD objectId, DWORD format);
LONG ICC_PostConvertScanline(IccContext* context, const BYTE* source, BYTE* destination, DWORD count, DWORD objectId,
                             DWORD format);
DWORD ICC_GetObjectValue(IccContext* context, DWORD objectId, DWORD resolution, DWORD* result);

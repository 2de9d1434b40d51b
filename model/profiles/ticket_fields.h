// Where the job-ticket writers find their inputs: the devmode properties they read by number.
// The fields of the model option module's settings and private blocks are read by the module's
// own layout tables (config/options/block_field_read.h).
#pragma once

#include "config/options/block_field_read.h"
#include "plat/basetypes.h"

// Element counts of the block's arrays that the writers walk.
inline constexpr int kTktInsertPageSlots = settings_field::InsertPages.count;
inline constexpr int kTktNameTextChars = settings_field::DocNameText.count;
inline constexpr int kTktPageListSlots = settings_field::ChapterPages.count;

// Devmode properties, with the width they are read with.
inline constexpr DWORD kTktPropLayoutFlags = 110;        // 4
inline constexpr DWORD kTktPropPaperSize = 116;          // 2
inline constexpr DWORD kTktPropSaddleFlags = 130;        // 4
inline constexpr DWORD kTktPropFinishing = 190;          // 4
inline constexpr DWORD kTktPropSpecialFlags = 200;       // 4
inline constexpr DWORD kTktPropInterleaveSource = 205;   // 2
inline constexpr DWORD kTktPropBindingEdge = 301;        // 1
inline constexpr DWORD kTktPropBindingMargin = 302;      // 1
inline constexpr DWORD kTktPropPageLayout = 304;         // 1
inline constexpr DWORD kTktPropNupSelector = 305;        // 1
inline constexpr DWORD kTktPropBookletOption = 310;      // 1
inline constexpr DWORD kTktPropJobFileMode = 312;        // 1
inline constexpr DWORD kTktPropStaplePosition = 315;     // 1
inline constexpr DWORD kTktPropSpecialPages = 319;       // 1
inline constexpr DWORD kTktPropTonerReduction = 325;     // 1

// Values shared by several writers.
inline constexpr USHORT kTktTabStockMedia = 0x16;
inline constexpr USHORT kTktMediaCodeAbsent = 254;

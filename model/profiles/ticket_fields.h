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

// Values shared by several writers.
inline constexpr USHORT kTktTabStockMedia = 0x16;
inline constexpr USHORT kTktMediaCodeAbsent = 254;

// The driver devmode's private items and blocks, each named once. An item code names a field:
// bits 16..23 its block (0x10000 the private header, 0x20000..0xC0000 the private blocks), the low
// 16 bits the field. The configuration library lays the blocks out and reads and writes the items;
// every other layer names an item through `DevmodeItem` and hands `DM_Id(...)` to the devmode
// property calls. A test holds every row inside its block.
#pragma once

#include "plat/basetypes.h"

// How an item's field is stored.
enum class DevmodeItemKind : BYTE {
  U8,
  I16,
  U16,
  U32,
  Record,    // fixed-size bytes, `size` long
  AnsiText,  // capacity `size` bytes
  WideText,  // capacity `size` characters
  Address,   // an address inside the devmode, read only; `offset` says which (DevmodeAddress)
};

enum DevmodeItemFlag : BYTE {
  DMITEM_ReadOnly = 1,        // writing fails
  DMITEM_IgnoreWrite = 2,     // writing succeeds and changes nothing (name checksums)
  DMITEM_NeedsExtension = 4,  // reading fails while the extension part size is 0
};

// The addresses that address items give: the devmode itself, the model option module's settings
// block (behind the fixed part), the extension's part (behind the settings block).
enum DevmodeAddress : WORD {
  DMADDR_Devmode = 0,
  DMADDR_SettingsBlock = 1,
  DMADDR_Extension = 2,
};

// Bytes a field of that kind occupies; `size` as in the list.
constexpr DWORD DM_FieldBytes(DevmodeItemKind kind, DWORD size) {
  switch (kind) {
    case DevmodeItemKind::U8: return 1;
    case DevmodeItemKind::I16:
    case DevmodeItemKind::U16: return 2;
    case DevmodeItemKind::U32: return 4;
    case DevmodeItemKind::Record:
    case DevmodeItemKind::AnsiText: return size;
    case DevmodeItemKind::WideText: return 2 * size;
    case DevmodeItemKind::Address: return 0;
  }
  return 0;
}

// X(name, id, bytes) for the private header and every private block, in offset-table order. The
// header's items are placed from the start of the devmode (its 128 bytes begin at 220).
// clang-format off
#define DM_BLOCKS(X) \
  X(PageSetup, 0x20000, 96)      /* paper, page layout, resolution and colour selection */ \
  X(PageLayout, 0x30000, 112)    /* scaling, binding, N-up options and a text-font record */ \
  X(Quality, 0x40000, 12)        /* colour selection, render option and image level */ \
  X(ColourMatching, 0x50000, 180) /* colour-matching settings, read and written only whole */ \
  X(Finishing, 0x60000, 12)      /* the finishing word and staple options */ \
  X(JobFile, 0x70000, 268)       /* the job-file (overlay) mode, file name and header texts */ \
  X(Watermark, 0x80000, 228)     /* watermark name, text, font, colour and position */ \
  X(PaperSources, 0x90000, 56)   /* special-page source selections and media type */ \
  X(Tray, 0xA0000, 4)            /* the tray selection */ \
  X(SettingsName, 0xB0000, 64)   /* the settings name */ \
  X(StoredJob, 0xC0000, 36)      /* stored-job mode and name */
// clang-format on

// X(name, id, block, offset, kind, size, flags): size is the bytes of a record or the capacity of
// a text, else 0. Where a reader takes a different view of a field, the row says so.
// clang-format off
#define DM_ITEMS(X) \
  /* Private header: offsets from the start of the devmode. */ \
  X(PrivateVersion, 0x10001, PrivateHeader, 244, U32, 0, DMITEM_ReadOnly) \
  X(FormFlags, 0x10002, PrivateHeader, 240, I16, 0, 0) \
  X(DevmodeAddress, 0x10003, PrivateHeader, DMADDR_Devmode, Address, 0, DMITEM_ReadOnly) \
  X(SettingsBlockSize, 0x10004, PrivateHeader, 250, I16, 0, 0) \
  X(SettingsBlockAddress, 0x10005, PrivateHeader, DMADDR_SettingsBlock, Address, 0, DMITEM_ReadOnly) \
  X(ExtensionSize, 0x10006, PrivateHeader, 322, I16, 0, DMITEM_NeedsExtension) \
  X(ExtensionAddress, 0x10007, PrivateHeader, DMADDR_Extension, Address, 0, \
    DMITEM_ReadOnly | DMITEM_NeedsExtension) \
  X(PdlId, 0x10008, PrivateHeader, 252, U16, 0, 0) \
  X(LanguageId, 0x10009, PrivateHeader, 254, I16, 0, 0) \
  X(ModelId, 0x1000A, PrivateHeader, 256, I16, 0, 0) \
  X(ModelName, 0x1000B, PrivateHeader, 258, WideText, 32, 0) \
  /* Bit 0x2: the job goes through the DDI filter, and the page transform is then left alone. */ \
  X(DeviceFlags, 0x20001, PageSetup, 0, U32, 0, 0) \
  /* Bit 0x1 print, 0x4 store in a mailbox, 0x10 secure print (5: print and store). */ \
  X(OutputMode, 0x20002, PageSetup, 4, I16, 0, 0) \
  /* Bit 0x1 two-sided, 0x2 the output paper differs from the document's. */ \
  X(PageOptionFlags, 0x20010, PageSetup, 8, U32, 0, 0) \
  X(PagesPerSheet, 0x20011, PageSetup, 12, U8, 0, 0) \
  /* 2 two-sided (booklet), 3 N-up; the readings are named below. */ \
  X(PageArrangement, 0x20012, PageSetup, 13, U8, 0, 0) \
  X(DocumentPaperKind, 0x20021, PageSetup, 16, I16, 0, 0) \
  X(DocumentPaperId, 0x20022, PageSetup, 18, I16, 0, 0) \
  X(DocumentPaperSize, 0x20023, PageSetup, 20, Record, 8, 0)       /* width, length */ \
  X(DocumentPrintableArea, 0x20024, PageSetup, 28, Record, 16, 0)  /* left, top, right, bottom */ \
  X(DocumentPaperChecksum, 0x20025, PageSetup, 44, U16, 0, DMITEM_IgnoreWrite) \
  X(OutputPaperKind, 0x20031, PageSetup, 48, I16, 0, 0) \
  X(OutputPaperId, 0x20032, PageSetup, 50, I16, 0, 0) \
  X(OutputPaperSize, 0x20033, PageSetup, 52, Record, 8, 0) \
  X(OutputPrintableArea, 0x20034, PageSetup, 60, Record, 16, 0) \
  X(OutputPaperChecksum, 0x20035, PageSetup, 76, U16, 0, DMITEM_IgnoreWrite) \
  /* How pages render: bit 11 font substitution, 0x10000 journaling allowed, 0x20000 passthrough, \
     0x200000 enlarged sources, bit 23 no driver ICM, bit 24 force to black, bits 30 and 31 carried \
     into the module's settings; the quality rules also keep bits 0x2000 and 0x4000 here. */ \
  X(RenderingFlags, 0x20040, PageSetup, 80, U32, 0, 0) \
  /* Dots per inch; the gray/halftone object takes it as its halftone mode. */ \
  X(Resolution, 0x20041, PageSetup, 84, I16, 0, 0) \
  X(ScaledResolution, 0x20042, PageSetup, 86, I16, 0, 0) \
  X(ColourMode, 0x20043, PageSetup, 88, U8, 0, 0) \
  /* 0 vector path, 1 raster path. Forms are allowed on the vector path only. */ \
  X(RenderPath, 0x20044, PageSetup, 89, U8, 0, 0) \
  X(RenderBitsPerPixel, 0x20045, PageSetup, 90, U8, 0, 0) \
  /* 1, 8 or 24. At 1 the raster renderers mark everything that is not white black. */ \
  X(OutputBitsPerPixel, 0x20046, PageSetup, 91, U8, 0, 0) \
  X(ScalePercent, 0x30001, PageLayout, 0, I16, 0, 0) \
  /* The option bytes at 2 and 7 and most values from 16 on are interpreted by the model option \
     module's data only; the driver keeps and checks them. */ \
  X(LayoutOption2, 0x30002, PageLayout, 2, U8, 0, 0) \
  X(BindingEdge, 0x30003, PageLayout, 3, U8, 0, 0) \
  X(BindingMargin, 0x30004, PageLayout, 4, U8, 0, 0) \
  X(NupSelector, 0x30005, PageLayout, 5, U8, 0, 0) \
  /* The page order of two and four pages a sheet, turned with the orientation. */ \
  X(NupOrder, 0x30006, PageLayout, 6, U8, 0, 0) \
  X(LayoutOption7, 0x30007, PageLayout, 7, U8, 0, 0) \
  X(OutputBins, 0x30008, PageLayout, 8, U8, 0, 0) \
  X(LayoutFlags, 0x30010, PageLayout, 12, U32, 0, 0) \
  X(LayoutOption16, 0x30011, PageLayout, 16, U8, 0, 0) \
  X(BookletOption, 0x30012, PageLayout, 17, U8, 0, 0) \
  X(QualityLevel, 0x30013, PageLayout, 18, I16, 0, 0) \
  X(LayoutOption20, 0x30020, PageLayout, 20, U8, 0, 0) \
  X(LayoutOption22, 0x30021, PageLayout, 22, I16, 0, 0) \
  X(LayoutOption24, 0x30022, PageLayout, 24, I16, 0, 0) \
  X(LayoutOption26, 0x30023, PageLayout, 26, I16, 0, 0) \
  X(LayoutOption28, 0x30024, PageLayout, 28, U32, 0, 0) \
  X(TextFont, 0x30025, PageLayout, 32, Record, 80, 0) \
  X(ColourSelection, 0x40001, Quality, 0, I16, 0, 0) \
  /* The bytes at 2, 3, 4 and 7, like those of the layout block, are the option module's. */ \
  X(QualityOption2, 0x40002, Quality, 2, U8, 0, 0) \
  X(QualityOption3, 0x40003, Quality, 3, U8, 0, 0) \
  X(QualityOption4, 0x40004, Quality, 4, U8, 0, 0) \
  X(RenderOption, 0x40005, Quality, 5, U8, 0, 0) \
  /* 1: the printer halftones images itself; 0 at the finest resolution. */ \
  X(DeviceHalftoning, 0x40006, Quality, 6, U8, 0, 0) \
  X(QualityOption7, 0x40007, Quality, 7, U8, 0, 0) \
  /* 0, 50, 100, 150 or 200; the vector path turns it into an output density. */ \
  X(ImageProcessingLevel, 0x40008, Quality, 8, U8, 0, 0) \
  X(ColourMatchingSettings, 0x50001, ColourMatching, 0, Record, 180, 0) \
  X(FinishingFlags, 0x60001, Finishing, 0, U32, 0, 0) \
  X(StaplePosition, 0x60002, Finishing, 4, U8, 0, 0) \
  X(BindingCode, 0x60003, Finishing, 5, U8, 0, 0) \
  X(FinishingOption6, 0x60004, Finishing, 6, U8, 0, 0) \
  X(BinsInUse, 0x60006, Finishing, 7, U8, 0, 0) \
  X(FinishingOption8, 0x60007, Finishing, 8, I16, 0, 0) \
  /* Bit 0: the document's printable rectangle is raised. */ \
  X(JobFileFlags, 0x70001, JobFile, 0, U32, 0, 0) \
  /* 1 register the job as an overlay file, 2 print over an overlay; the settings merge calls it \
     the form mode. */ \
  X(JobFileMode, 0x70002, JobFile, 4, U8, 0, 0) \
  /* 1: the named file is not made the overlay of the first entry. */ \
  X(JobFileNoDefault, 0x70003, JobFile, 5, U8, 0, 0) \
  X(JobFileOption6, 0x70004, JobFile, 6, U8, 0, 0) \
  X(JobFileOption8, 0x70005, JobFile, 8, I16, 0, 0) \
  X(JobFileName, 0x70006, JobFile, 10, AnsiText, 128, 0) \
  X(JobFileText1, 0x70007, JobFile, 138, AnsiText, 64, 0) \
  X(JobFileText2, 0x70008, JobFile, 202, AnsiText, 64, 0) \
  X(WatermarkFlags, 0x80001, Watermark, 0, U32, 0, 0) \
  X(WatermarkName, 0x80002, Watermark, 4, WideText, 32, 0) \
  X(WatermarkText, 0x80003, Watermark, 68, WideText, 32, 0) \
  X(WatermarkFont, 0x80004, Watermark, 132, Record, 80, 0) \
  X(WatermarkColour, 0x80005, Watermark, 212, U32, 0, 0)    /* 0x00BBGGRR */ \
  X(WatermarkPosition, 0x80006, Watermark, 216, Record, 8, 0) \
  X(WatermarkTurn, 0x80007, Watermark, 224, I16, 0, 0)      /* tenths of a degree */ \
  /* The watermark font record's fields one by one. */ \
  X(WatermarkFontHeight, 0x80010, Watermark, 132, U32, 0, 0) \
  X(WatermarkFontAngle, 0x80011, Watermark, 136, U32, 0, 0) \
  X(WatermarkFontWeight, 0x80012, Watermark, 140, U32, 0, 0) \
  X(WatermarkFontStyle, 0x80013, Watermark, 144, U8, 0, 0) \
  X(WatermarkFontFace, 0x80014, Watermark, 146, WideText, 32, 0) \
  X(SourceFlags, 0x90001, PaperSources, 0, U32, 0, 0) \
  X(SpecialPages, 0x90002, PaperSources, 4, U8, 0, 0) \
  X(FirstSourceId, 0x90003, PaperSources, 6, I16, 0, 0) \
  X(SecondSourceId, 0x90004, PaperSources, 8, I16, 0, 0) \
  X(ThirdSourceId, 0x90005, PaperSources, 10, I16, 0, 0) \
  X(InterleaveSourceId, 0x90006, PaperSources, 14, I16, 0, 0) \
  X(SourceText, 0x90007, PaperSources, 16, WideText, 18, 0) \
  X(SourceMode, 0x90008, PaperSources, 52, U8, 0, 0) \
  X(MediaType, 0x90009, PaperSources, 12, I16, 0, 0) \
  X(TraySelection, 0xA0001, Tray, 0, I16, 0, 0) \
  X(SettingsName, 0xB0001, SettingsName, 0, WideText, 32, 0) \
  X(StoredJobMode, 0xC0001, StoredJob, 0, U8, 0, 0) \
  X(StoredJobName, 0xC0002, StoredJob, 1, AnsiText, 34, 0)
// clang-format on

// X(name, id): ids that a property number stands for although no field holds them; reading and
// writing them fail.
#define DM_ITEMS_WITHOUT_FIELD(X) X(FinishingUnplaced, 0x60005)

// X(number, name): the older property numbers, each standing for one item; several items have two.
// clang-format off
#define DM_PROPERTY_NUMBERS(X) \
  X(100, DeviceFlags) X(102, OutputMode) X(110, PageOptionFlags) X(123, PagesPerSheet) X(303, PagesPerSheet) \
  X(124, PageArrangement) X(304, PageArrangement) X(111, DocumentPaperKind) X(112, DocumentPaperId) \
  X(114, DocumentPaperSize) X(115, DocumentPrintableArea) X(116, OutputPaperKind) X(117, OutputPaperId) \
  X(119, OutputPaperSize) X(120, OutputPrintableArea) X(220, RenderingFlags) X(224, Resolution) \
  X(225, ScaledResolution) X(222, ColourMode) X(321, ColourMode) X(226, RenderPath) X(322, RenderPath) \
  X(227, RenderBitsPerPixel) X(323, RenderBitsPerPixel) X(228, OutputBitsPerPixel) X(324, OutputBitsPerPixel) \
  X(125, ScalePercent) X(129, LayoutOption2) X(300, LayoutOption2) X(121, BindingEdge) X(301, BindingEdge) \
  X(122, BindingMargin) X(302, BindingMargin) X(126, NupSelector) X(305, NupSelector) X(127, NupOrder) \
  X(306, NupOrder) X(128, LayoutOption7) X(307, LayoutOption7) X(144, OutputBins) X(308, OutputBins) \
  X(130, LayoutFlags) X(131, LayoutOption16) X(309, LayoutOption16) X(132, BookletOption) \
  X(310, BookletOption) X(133, QualityLevel) X(140, LayoutOption20) X(311, LayoutOption20) \
  X(141, LayoutOption22) X(142, LayoutOption24) X(143, LayoutOption26) \
  X(221, ColourSelection) X(232, QualityOption2) X(328, QualityOption2) X(229, QualityOption3) \
  X(325, QualityOption3) X(230, QualityOption4) X(326, QualityOption4) X(231, RenderOption) \
  X(327, RenderOption) X(233, DeviceHalftoning) X(329, DeviceHalftoning) X(234, QualityOption7) \
  X(330, QualityOption7) X(235, ImageProcessingLevel) X(331, ImageProcessingLevel) \
  X(250, ColourMatchingSettings) \
  X(190, FinishingFlags) X(191, StaplePosition) X(315, StaplePosition) X(193, BindingCode) X(316, BindingCode) \
  X(194, FinishingOption6) X(317, FinishingOption6) X(195, FinishingUnplaced) X(196, BinsInUse) \
  X(318, BinsInUse) X(197, FinishingOption8) \
  X(170, JobFileFlags) X(171, JobFileMode) X(312, JobFileMode) X(172, JobFileNoDefault) X(313, JobFileNoDefault) \
  X(173, JobFileOption6) X(314, JobFileOption6) X(174, JobFileOption8) X(176, JobFileName) X(177, JobFileText1) \
  X(178, JobFileText2) \
  X(150, WatermarkFlags) X(154, WatermarkName) X(155, WatermarkText) X(156, WatermarkFont) \
  X(157, WatermarkColour) X(158, WatermarkPosition) X(159, WatermarkTurn) \
  X(200, SourceFlags) X(201, SpecialPages) X(319, SpecialPages) X(202, FirstSourceId) X(203, SecondSourceId) \
  X(204, ThirdSourceId) X(205, InterleaveSourceId) X(206, SourceText) X(207, SourceMode) X(320, SourceMode) \
  X(208, MediaType) \
  X(270, TraySelection) X(101, SettingsName) X(261, StoredJobMode) X(332, StoredJobMode) X(262, StoredJobName)
// clang-format on

enum class DevmodeBlock : DWORD {
  PrivateHeader = 0x10000,
#define DM_BLOCK_ENUM(name, id, bytes) name = id,
  DM_BLOCKS(DM_BLOCK_ENUM)
#undef DM_BLOCK_ENUM
};

enum class DevmodeItem : DWORD {
#define DM_ITEM_ENUM(name, id, block, offset, kind, size, flags) name = id,
  DM_ITEMS(DM_ITEM_ENUM)
#undef DM_ITEM_ENUM
#define DM_UNPLACED_ENUM(name, id) name = id,
      DM_ITEMS_WITHOUT_FIELD(DM_UNPLACED_ENUM)
#undef DM_UNPLACED_ENUM
};

// The property numbers by name, DMPROP_<item>_<number>: the older ids the property calls also take.
enum DevmodeProperty : DWORD {
#define DM_PROPERTY_ENUM(number, name) DMPROP_##name##_##number = number,
  DM_PROPERTY_NUMBERS(DM_PROPERTY_ENUM)
#undef DM_PROPERTY_ENUM
};

// The id the devmode property calls take.
constexpr DWORD DM_Id(DevmodeItem item) { return static_cast<DWORD>(item); }
constexpr DWORD DM_Id(DevmodeBlock block) { return static_cast<DWORD>(block); }

// The block an item lies in.
constexpr DevmodeBlock DM_BlockOf(DevmodeItem item) { return static_cast<DevmodeBlock>(DM_Id(item) & 0xFF0000u); }

// Where an item lies inside its block (header items: inside the devmode), or for an address item
// which address it gives; 0 for an id without a field.
constexpr WORD DM_ItemOffset(DevmodeItem item) {
  switch (item) {
// clang-format off
#define DM_ITEM_OFFSET(name, id, block, offset, kind, size, flags) \
  case DevmodeItem::name: return offset;
    // clang-format on
    DM_ITEMS(DM_ITEM_OFFSET)
#undef DM_ITEM_OFFSET
    default: return 0;
  }
}

// Readings of the page arrangement byte.
inline constexpr BYTE kArrangementBooklet = 2;  // printed two-sided
inline constexpr BYTE kArrangementNup = 3;
constexpr bool DM_ArrangementIsTwoSided(DWORD arrangement) { return arrangement == kArrangementBooklet; }

// The output bits per pixel read as the black-marking switch of the raster renderers.
constexpr bool DM_OutputMarksBlack(DWORD outputBitsPerPixel) { return outputBitsPerPixel == 1; }

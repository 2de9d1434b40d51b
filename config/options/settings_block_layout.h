// The module settings block (0x620 bytes inside every driver devmode) as one table of field
// descriptors. The block is a stored format: its layout, the tagged-stream writer and reader
// and the validation all walk this table, so they cannot drift apart.
//
// A field's type is the stream's type code, which also fixes the width in the block (1: s16,
// 2: u8, 3: u32, 6 and 8: u16). Arrays carry a count above 1. Sec3Values is the tag-3 record of
// the module part. Every other module reads these fields through this table: see
// block_field_read.h, and unplaced_fields.h for the fields other modules read that have no place
// in the block.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

struct SettingsField {
  BYTE section;   // stream section tag (3 for Sec3Values)
  BYTE id;        // field id within the section
  BYTE typeCode;  // 1, 2, 3, 6 or 8
  WORD offset;    // byte offset inside the block
  WORD count;     // elements; 1 for a scalar
};

// Width in bytes of one value of a type code the module writes; 0 for any other code.
constexpr DWORD SettingsTypeWidth(BYTE typeCode) {
  switch (typeCode) {
    case 1:
    case 6:
    case 8: return 2;
    case 2: return 1;
    case 3: return 4;
    default: return 0;
  }
}

constexpr bool SettingsFieldIsArray(const SettingsField& f) { return f.count > 1; }
constexpr bool SettingsTypeIsSigned(BYTE typeCode) { return typeCode == 1; }

inline constexpr DWORD kSettingsBlockSize = 0x620;

// Each field by what it holds, or by its stream record (SecSFieldN: field id N of section S)
// where that record's name is the one the module's documents know it by; such a field's comment
// says what it holds. The section and id inside each descriptor are the stored format's numbers.
namespace settings_field {

inline constexpr SettingsField Sec1Field1{
    1, 1, 3, 0, 1};  // a 32-bit value carried from older generations (their section-1 id 4); nothing tests or reads it
inline constexpr SettingsField Sec1Field2{1, 2, 1, 4, 1};    // 0, 1 or 2 (older generations' section-1 id 3)
inline constexpr SettingsField Sec1Field28{1, 28, 1, 6, 1};  // 0 to 3: the per-model item 0x83 (1, 2, 3 send 1, 5, 3)
inline constexpr SettingsField Sec1Field29{
    1, 29, 1, 8, 1};  // 0 to 3: the code of the per-model item 0x81 (1: 5, 2: 6, 3: 7, else 10)
inline constexpr SettingsField Sec1Field32{1, 32, 1, 10,
                                           1};  // 1 to 7, 4 by default: the value the per-model item 0x85 sends twice
inline constexpr SettingsField Sec1Field33{1, 33, 1, 12, 1};  // the per-model item 0x8D sends it plus 3
inline constexpr SettingsField Sec1Field39{1, 39, 1, 14,
                                           1};  // 0, 1 or 2: the code of the per-model item 0x90 (1: 2, 2: 3, else 1)
inline constexpr SettingsField Sec1Field12{
    1, 12, 1, 16, 1};  // the first value of section 1 of every older generation; nothing tests or reads it
inline constexpr SettingsField ResolutionMode{
    1, 13, 3, 20,
    1};  // bit 0 clear: 600 by 600 dpi; bit 1 (read as a byte by the job header): 2400 by 600, two bits per pixel
inline constexpr SettingsField Sec1Field14{
    1, 14, 1, 24, 1};  // a 16-bit value carried from older generations; nothing tests or reads it
inline constexpr SettingsField ImageFlags{
    1, 15, 3, 28,
    1};  // bit 0x100; bit 0x200 CAD mode; bit 0x800 monochrome images through the gray-palette writer where the model
         // profile allows it (the defaults set it per model); the parser adds 0x4000 and 0x8000
inline constexpr SettingsField ImageSetting{1, 16, 1, 32, 1};
inline constexpr SettingsField Sec1Field17{
    1, 17, 2, 34, 1};  // one of 0, 1, 2, 4, 8, 9, 11 to 18, 20, 21: the triple of the per-model item 0x6B
inline constexpr SettingsField Sec1Field18{
    1, 18, 2, 35, 1};  // 0 to 4, 1 by default: the triple of the per-model item 0x6F, the code of item 0x4F
inline constexpr SettingsField Sec1Field19{
    1, 19, 2, 36, 1};  // bits per pixel, 1, 3, 4, 8 or 24: 24 by default on a colour printer, else 1
inline constexpr SettingsField Sec1Field20{1, 20, 1, 38, 1};  // 0 or 1, carried with the colour settings
inline constexpr SettingsField Sec1Field21{1, 21, 2, 40, 1};  // 0 to 5, carried with the colour settings
inline constexpr SettingsField Sec1Field22{1, 22, 2, 41, 1};  // 0 or 1
inline constexpr SettingsField Sec1Field23{1, 23, 2, 42, 1};  // 1 to 5, 2 by default
inline constexpr SettingsField PresetCode{1, 24, 2, 43,
                                          1};  // 0 or 11..15: also the halftone screen selector of the page writer
inline constexpr SettingsField MailboxNumbers{2, 1, 2, 44,
                                              100};  // box numbers, one a byte; the first is the mailbox-number byte
inline constexpr SettingsField MailboxCount{2, 2, 1, 144, 1};  // box numbers in use
inline constexpr SettingsField DestinationNumber{
    2, 3, 1, 146, 1};  // passed on with the job for the 0x100 output mode, with DestinationName
inline constexpr SettingsField DestinationName{2, 4, 8, 148, 25};  // 25 wide characters with the terminator
inline constexpr SettingsField SettingsFlags{
    4, 1, 3, 200, 1};  // 0x100000 and 0x200000 the form mode, 0x800000, 0x8000 mailbox mode, 0x2000000 secure print
inline constexpr SettingsField LineControl{4, 2, 1, 204, 1};
inline constexpr SettingsField MixedSizeMode{
    4, 3, 1, 206, 1};  // 1 = mixed paper sizes, also the auxiliary paper of the media items and the staple remap
inline constexpr SettingsField MixedSizeCriterion{4, 4, 3, 208, 1};
inline constexpr SettingsField MixedSizeBinding{4, 5, 3, 212, 1};
inline constexpr SettingsField Sec4Field6{
    4, 6, 1, 216, 1};  // paper-source word of the sheets of the form mode, 7 (automatic) by default: SheetSource
inline constexpr SettingsField MediaType0{4, 7, 1, 218, 1};
inline constexpr SettingsField Sec4Field8{4, 8, 2, 220, 1};  // 0 or 1, 1 by default in the 0x409 locale
inline constexpr SettingsField TrimFlags{4, 9, 2, 221, 1};   // bit 0 trimming on, bit 1 position given
inline constexpr SettingsField TrimPosition{4, 10, 1, 222, 1};
inline constexpr SettingsField Sec4Field11{4, 11, 1, 224, 1};   // 0 or 1
inline constexpr SettingsField OutputBin{4, 12, 2, 226, 1};     // 1 upper, 2 lower, 4 and up the optional bins
inline constexpr SettingsField SecureNumber{4, 13, 1, 228, 1};  // 0..9999; a secret
inline constexpr SettingsField PrintFace{4, 14, 2, 230, 1};     // 1 face down, 2 face up
inline constexpr SettingsField Sec4Field18{
    4, 18, 1, 232, 1};  // 0 or 1, 1 by default on the models whose flag word does not start with 0x400000
inline constexpr SettingsField Refine{4, 19, 1, 234, 1};  // 1 on, 2 off
inline constexpr SettingsField Sec4Field21{
    4, 21, 1, 236, 1};  // image shift, front X: -508 to 508 in the device's shift unit (kImageShiftFields)
inline constexpr SettingsField Sec4Field22{4, 22, 1, 238, 1};     // image shift, front Y
inline constexpr SettingsField Sec4Field23{4, 23, 1, 240, 1};     // image shift, back X
inline constexpr SettingsField Sec4Field24{4, 24, 1, 242, 1};     // image shift, back Y
inline constexpr SettingsField SetCount{4, 27, 1, 244, 1};        // 1..9999
inline constexpr SettingsField PerfectBinding{4, 28, 1, 246, 1};  // 1 = on: the packets and the job header read it here
inline constexpr SettingsField CoverLaidOut{4, 29, 1, 248, 1};    // 1 outside, 2 inside, 3 both
inline constexpr SettingsField Sec4Field30{
    4, 30, 1, 250, 1};  // 0 to 3, cleared with the perfect-binding fields on a printer without a binder
inline constexpr SettingsField CoverSheetSource{4, 31, 1, 252, 1};
inline constexpr SettingsField CoverSpine{4, 32, 1, 254, 1};  // 2 = image on the spine
inline constexpr SettingsField CoverSheetSize{4, 33, 1, 256, 1};
inline constexpr SettingsField FinishedPaperSize{4, 34, 1, 258, 1};
inline constexpr SettingsField BodyPaperSize{4, 35, 1, 260, 1};
inline constexpr SettingsField Sec4Field36{
    4, 36, 3, 264, 1};  // perfect-binding option bits 0x1 to 0x8 (0x4 clear in the 0x409 locale, 0x8 on by default)
inline constexpr SettingsField TrimAngleSide{4, 37, 1, 268, 1};
inline constexpr SettingsField TrimAngleTop{4, 38, 1, 270, 1};
inline constexpr SettingsField TrimAngleBottom{4, 39, 1, 272, 1};
inline constexpr SettingsField GutterFlags{4, 40, 2, 274,
                                           1};  // bit 2 on, 3 default, 4 per sheet, 5 total; 0x80 drives the fix-up
inline constexpr SettingsField GutterValue{4, 41, 1, 276, 1};
inline constexpr SettingsField Sec4Field15{4, 15, 1, 278, 1};  // 0 or 1, kept by the merge only on models 5 and 8
inline constexpr SettingsField OffsetOn{4, 16, 1, 280, 1};
inline constexpr SettingsField Sec4Field17{4, 17, 1, 282,
                                           1};  // finisher choice bits below 0x1000 (4 to 2048 on models 2007 and 2008)
inline constexpr SettingsField Sec4Field25{4, 25, 1, 284, 1};  // 0 or 1
inline constexpr SettingsField Sec4Field26{4, 26, 1, 286, 1};  // 0 or 1
inline constexpr SettingsField PageOrder{4, 42, 1, 288, 1};    // 0, 1 reverse, 3 forward
inline constexpr SettingsField Sec4Field45{4, 45, 1, 290, 1};  // 0 to 4
inline constexpr SettingsField Sec4Field46{4, 46, 2, 292, 1};  // 0 to 3: the group of the per-model item 0x7A
inline constexpr SettingsField PlainPaperMode{4, 47, 2, 293, 1};
inline constexpr SettingsField CoatedPaperMode{4, 48, 2, 294, 1};
inline constexpr SettingsField PrintSpLevel{4, 56, 1, 296, 1};
inline constexpr SettingsField PrintSpeedLevel{4, 57, 1, 298, 1};   // 0..4
inline constexpr SettingsField PrintSpeedLevel2{4, 58, 1, 300, 1};  // 0..5
inline constexpr SettingsField Sec4Field49{4, 49, 2, 302,
                                           1};  // 0 or 1: the code of the per-model item 0x78 (0: 1, 1: 2)
inline constexpr SettingsField FoldMode{4, 50, 3, 304,
                                        1};  // fold switches; bit 1 the staple rotation (the staple-remap flag)
inline constexpr SettingsField PrintPositionAdjust{4, 51, 1, 308, 1};
inline constexpr SettingsField CoverHeightAdjust{4, 52, 1, 310, 1};
inline constexpr SettingsField CoverWidthAdjust{4, 53, 1, 312, 1};
inline constexpr SettingsField TrimPositionAdjust{4, 54, 1, 314, 1};
inline constexpr SettingsField FoldKind{4, 55, 3, 316, 1};  // 1, 2, 4, 8
// The secure-print user name and password that go with output mode 0x10, then a 0-or-1 word (1
// by default) and a wide text of 33 characters that the module carries and nothing reads.
inline constexpr SettingsField SecureUser{5, 1, 8, 320, 33};
inline constexpr SettingsField SecurePassword{5, 2, 8, 386, 16};  // a secret
inline constexpr SettingsField Sec5Field3{5, 3, 1, 418, 1};
inline constexpr SettingsField Sec5Field4{5, 4, 8, 420, 33};
inline constexpr SettingsField MediaFlags{6, 1, 3, 488,
                                          1};  // bit 1 sheets by media type (and the page's media and source from the
                                               // block), 4 manual second side, 8 and 9 tab lines
inline constexpr SettingsField MediaType1{6, 2, 1, 492, 1};
inline constexpr SettingsField MediaType2{6, 3, 1, 494, 1};
inline constexpr SettingsField MediaType3{6, 4, 1, 496, 1};
inline constexpr SettingsField TransparencyMediaType{6, 5, 1, 498, 1};
inline constexpr SettingsField InterleaveMediaType{6, 6, 1, 500, 1};
inline constexpr SettingsField MediaType4{6, 7, 1, 502, 1};
inline constexpr SettingsField MediaType5{6, 8, 1, 504, 1};
inline constexpr SettingsField Sec6Field9{6, 9, 1, 506, 1};  // a media type, 2 by default
inline constexpr SettingsField InsertFlags{6, 10, 6, 508,
                                           1};  // bit 0 front cover, 1 back cover, 2 group A, 3 group B, 4 tab stock
inline constexpr SettingsField Sec6Field11{6, 11, 6, 510, 1};  // 0 or 1, 1 by default in the 0x409 locale
inline constexpr SettingsField Sec6Field12{6, 12, 6, 512, 1};  // 0 or 1, 1 by default in the 0x409 locale
inline constexpr SettingsField TabShift{6, 13, 2, 514, 1};
inline constexpr SettingsField TabInsertShift{6, 14, 2, 515, 1};
inline constexpr SettingsField FrontCoverMode{6, 15, 2, 516, 1};  // 0..3
inline constexpr SettingsField BackCoverMode{6, 16, 2, 517, 1};   // 0..3
inline constexpr SettingsField FrontCoverSource{6, 17, 1, 518, 1};
inline constexpr SettingsField BackCoverSource{6, 18, 1, 520, 1};
inline constexpr SettingsField Sec6Field19{6, 19, 1, 522,
                                           1};  // a media type, taken from MediaType4 when MediaFlags has 0x40
inline constexpr SettingsField Sec6Field20{6, 20, 1, 524,
                                           1};  // a media type, taken from MediaType4 when MediaFlags has 0x80
inline constexpr SettingsField InsertTypeA{6, 21, 2, 526, 1};
inline constexpr SettingsField InsertTypeB{6, 22, 2, 527, 1};
inline constexpr SettingsField TabType{6, 23, 2, 528, 1};
inline constexpr SettingsField TabSource{6, 24, 1, 530, 1};
inline constexpr SettingsField InsertSourceA{6, 25, 1, 532, 1};
inline constexpr SettingsField InsertSourceB{6, 26, 1, 534, 1};
inline constexpr SettingsField TabCount{6, 27, 2, 536, 1};      // 0..100
inline constexpr SettingsField InsertCountA{6, 28, 2, 537, 1};  // 0..100
inline constexpr SettingsField InsertCountB{6, 29, 2, 538, 1};  // 0..100
inline constexpr SettingsField InsertPages{6, 30, 3, 540,
                                           100};  // bits 0-9 tab page, 10-19 group A page, 20-29 group B page
inline constexpr SettingsField Sec6Field31{
    6, 31, 2, 940, 1};  // sent after the mode byte of the inserted-sheet and brand-media items, 5 by default
inline constexpr SettingsField Sec6Field32{6, 32, 2, 941,
                                           1};  // an 8-bit value carried with section 6; nothing tests or reads it
inline constexpr SettingsField InsertPaperSize{6, 33, 1, 942, 1};
inline constexpr SettingsField TabMediaKind{6, 34, 1, 944, 1};
inline constexpr SettingsField MediaBrand1{
    6, 35, 1, 946, 1};  // brand-media ids paired with MediaType1..4, in the order of the section
inline constexpr SettingsField MediaBrand2{6, 36, 1, 948, 1};
inline constexpr SettingsField MediaBrand3{6, 37, 1, 950, 1};
inline constexpr SettingsField BrandMediaId{6, 38, 1, 952, 1};  // brand-media id of the page media
inline constexpr SettingsField TabBrandId{6, 39, 1, 954, 1};
inline constexpr SettingsField MediaBrand4{6, 40, 1, 956, 1};
inline constexpr SettingsField InterleaveMediaBrand{6, 41, 1, 958, 1};
inline constexpr SettingsField Sec6Field42{6, 42, 1, 960,
                                           1};  // brand-media id paired with TransparencyMediaType: TicketBrandMedia
inline constexpr SettingsField TabPaperSize{6, 43, 1, 962, 1};  // 1 Letter, 9 A4
inline constexpr SettingsField TabMediumPaper{6, 44, 1, 964, 1};
inline constexpr SettingsField Sec6Field45{
    6, 45, 1, 966, 1};  // brand-media id paired with InterleaveMediaType when sheets are chosen by media type
// How a job of the job-file modes uses the printer's forms. In overlay mode (2) FormUseKind 0
// prints over overlays sent from job files here; 1 and 2 have the printer compose the page with a
// form it keeps (1 by name text, 2 by form name; 1 is also the box-store switch of the items),
// and with 1 the overlay escapes are refused. In registration mode (1) DocNameMode 0 records the
// job here, into its job file; 1 sends it to the printer to be kept as the form DocNameText
// (DEVICE=FORM, form blocks, the name as the job's). Both are 0 by default.
inline constexpr SettingsField FormUseKind{7, 1, 1, 968, 1};
inline constexpr SettingsField DocNameMode{7, 2, 1, 970, 1};
inline constexpr SettingsField BoxStoreMode{7, 3, 1, 972, 1};  // also the composite pages: 1 front, 2 back
inline constexpr SettingsField BoxNumber{7, 4, 3, 976, 1};     // also the composite id
inline constexpr SettingsField DocNameText{7, 5, 8, 980, 65};  // typed name, also the box name
inline constexpr SettingsField Sec7Field6{
    7, 6, 6, 1110,
    1};  // Sec7Field6 to Sec7Field13: eight 16-bit words carried with the form use; nothing tests or reads them
inline constexpr SettingsField Sec7Field7{7, 7, 6, 1112, 1};
inline constexpr SettingsField Sec7Field8{7, 8, 6, 1114, 1};
inline constexpr SettingsField Sec7Field9{7, 9, 6, 1116, 1};
inline constexpr SettingsField Sec7Field10{7, 10, 6, 1118, 1};
inline constexpr SettingsField Sec7Field11{7, 11, 6, 1120, 1};
inline constexpr SettingsField Sec7Field12{7, 12, 6, 1122, 1};
inline constexpr SettingsField Sec7Field13{7, 13, 6, 1124, 1};
inline constexpr SettingsField CompositeFormName{7, 14, 8, 1126, 65};
inline constexpr SettingsField Sec7Field15{7, 15, 3, 1256,
                                           1};  // bit 0x1 or 0x2, by locale (0x1 for 0x409) when neither is set
inline constexpr SettingsField LoginMode{
    8, 1, 2, 1260, 1};  // 0 follow the printer, 2 always (the job carries LoginUserId and LoginPassword), other never
inline constexpr SettingsField LoginOption{8, 2, 2, 1261, 1};  // the second login byte of the identity record
inline constexpr SettingsField LoginUserId{8, 3, 8, 1262, 16};
inline constexpr SettingsField LoginPassword{8, 4, 8, 1294, 16};     // a secret
inline constexpr SettingsField Sec8Field5{8, 5, 2, 1326, 1};         // 0 or 1
inline constexpr SettingsField Sec8Field6{8, 6, 3, 1328, 1};         // 0 to 16
inline constexpr SettingsField Sec8Field7{8, 7, 8, 1332, 16};        // a wide text of 16 characters with the terminator
inline constexpr SettingsField Sec8Field8{8, 8, 8, 1364, 16};        // a wide text of 16 characters with the terminator
inline constexpr SettingsField PaperSaveCheckOff{8, 9, 2, 1396, 1};  // non-zero: no paper-save line
inline constexpr SettingsField Sec8Field10{8, 10, 2, 1397, 1};       // 0 or 1, 1 by default
inline constexpr SettingsField Sec8Field11{8, 11, 2, 1398, 1};       // 0 to 15
inline constexpr SettingsField ChapterPages{8, 12, 1, 1400, 30};     // 0 ends the list
inline constexpr SettingsField SubsetPages{8, 13, 1, 1460, 30};      // 0 ends the list
inline constexpr SettingsField BodyCustomWidth{8, 14, 1, 1520, 1};
inline constexpr SettingsField BodyCustomHeight{8, 15, 1, 1522, 1};
inline constexpr SettingsField FinishedCustomWidth{8, 16, 1, 1524, 1};
inline constexpr SettingsField FinishedCustomHeight{8, 17, 1, 1526, 1};
inline constexpr SettingsField CoverCustomWidth{8, 18, 1, 1528, 1};
inline constexpr SettingsField CoverCustomHeight{8, 19, 1, 1530, 1};
inline constexpr SettingsField Sec10Field1{10, 1, 1, 1532, 1};  // 0 to 9, or 16
inline constexpr SettingsField Sec10Field2{10, 2, 1, 1534, 1};  // a 16-bit value nothing tests or reads
inline constexpr SettingsField Sec3Values{3, 3, 3, 1536, 8};

// Fields the job control, the job header and the tickets read under names of their own: their
// readings and the module's (defaults, validation, merge) give them the same width, neighbours
// and values.
// The paper source of the sheets of the form mode: the flag word's 0x100000 chooses the form
// mode, and its 0x800000 the media type (MediaType0) in place of this source.
inline constexpr const SettingsField& SheetSource = Sec4Field6;
// The medium comment's media type and its brand-media word, taken from the block when bit 1 of
// MediaFlags (sheets by media type) is set.
inline constexpr const SettingsField& TicketMediaType = TransparencyMediaType;
inline constexpr const SettingsField& TicketBrandMedia = Sec6Field42;
// With mixed paper sizes the staple position is turned for the size the sheets are matched to
// (MixedSizeCriterion, 16 Legal) and the binding corner (MixedSizeBinding, 1 top left); bit 1
// of FoldMode turns it as for Legal.
inline constexpr const SettingsField& StapleRemapMode = MixedSizeMode;
// Front X, front Y, back X, back Y.
inline constexpr const SettingsField* kImageShiftFields[] = {&Sec4Field21, &Sec4Field22, &Sec4Field23, &Sec4Field24};

// Every field in block order, which is also the stream's writing order; Sec3Values last.
inline constexpr SettingsField kSettingsFields[] = {
    Sec1Field1,
    Sec1Field2,
    Sec1Field28,
    Sec1Field29,
    Sec1Field32,
    Sec1Field33,
    Sec1Field39,
    Sec1Field12,
    ResolutionMode,
    Sec1Field14,
    ImageFlags,
    ImageSetting,
    Sec1Field17,
    Sec1Field18,
    Sec1Field19,
    Sec1Field20,
    Sec1Field21,
    Sec1Field22,
    Sec1Field23,
    PresetCode,
    MailboxNumbers,
    MailboxCount,
    DestinationNumber,
    DestinationName,
    SettingsFlags,
    LineControl,
    MixedSizeMode,
    MixedSizeCriterion,
    MixedSizeBinding,
    Sec4Field6,
    MediaType0,
    Sec4Field8,
    TrimFlags,
    TrimPosition,
    Sec4Field11,
    OutputBin,
    SecureNumber,
    PrintFace,
    Sec4Field18,
    Refine,
    Sec4Field21,
    Sec4Field22,
    Sec4Field23,
    Sec4Field24,
    SetCount,
    PerfectBinding,
    CoverLaidOut,
    Sec4Field30,
    CoverSheetSource,
    CoverSpine,
    CoverSheetSize,
    FinishedPaperSize,
    BodyPaperSize,
    Sec4Field36,
    TrimAngleSide,
    TrimAngleTop,
    TrimAngleBottom,
    GutterFlags,
    GutterValue,
    Sec4Field15,
    OffsetOn,
    Sec4Field17,
    Sec4Field25,
    Sec4Field26,
    PageOrder,
    Sec4Field45,
    Sec4Field46,
    PlainPaperMode,
    CoatedPaperMode,
    PrintSpLevel,
    PrintSpeedLevel,
    PrintSpeedLevel2,
    Sec4Field49,
    FoldMode,
    PrintPositionAdjust,
    CoverHeightAdjust,
    CoverWidthAdjust,
    TrimPositionAdjust,
    FoldKind,
    SecureUser,
    SecurePassword,
    Sec5Field3,
    Sec5Field4,
    MediaFlags,
    MediaType1,
    MediaType2,
    MediaType3,
    TransparencyMediaType,
    InterleaveMediaType,
    MediaType4,
    MediaType5,
    Sec6Field9,
    InsertFlags,
    Sec6Field11,
    Sec6Field12,
    TabShift,
    TabInsertShift,
    FrontCoverMode,
    BackCoverMode,
    FrontCoverSource,
    BackCoverSource,
    Sec6Field19,
    Sec6Field20,
    InsertTypeA,
    InsertTypeB,
    TabType,
    TabSource,
    InsertSourceA,
    InsertSourceB,
    TabCount,
    InsertCountA,
    InsertCountB,
    InsertPages,
    Sec6Field31,
    Sec6Field32,
    InsertPaperSize,
    TabMediaKind,
    MediaBrand1,
    MediaBrand2,
    MediaBrand3,
    BrandMediaId,
    TabBrandId,
    MediaBrand4,
    InterleaveMediaBrand,
    Sec6Field42,
    TabPaperSize,
    TabMediumPaper,
    Sec6Field45,
    FormUseKind,
    DocNameMode,
    BoxStoreMode,
    BoxNumber,
    DocNameText,
    Sec7Field6,
    Sec7Field7,
    Sec7Field8,
    Sec7Field9,
    Sec7Field10,
    Sec7Field11,
    Sec7Field12,
    Sec7Field13,
    CompositeFormName,
    Sec7Field15,
    LoginMode,
    LoginOption,
    LoginUserId,
    LoginPassword,
    Sec8Field5,
    Sec8Field6,
    Sec8Field7,
    Sec8Field8,
    PaperSaveCheckOff,
    Sec8Field10,
    Sec8Field11,
    ChapterPages,
    SubsetPages,
    BodyCustomWidth,
    BodyCustomHeight,
    FinishedCustomWidth,
    FinishedCustomHeight,
    CoverCustomWidth,
    CoverCustomHeight,
    Sec10Field1,
    Sec10Field2,
    Sec3Values,
};
}  // namespace settings_field
using settings_field::kSettingsFields;

inline constexpr std::size_t kSettingsFieldCount = sizeof(kSettingsFields) / sizeof(kSettingsFields[0]);

// Sections in writing order; the tag-3 record follows them.
inline constexpr BYTE kSettingsSectionTags[] = {1, 2, 4, 5, 6, 7, 8, 10};

// Fields of one section: a run of kSettingsFields.
struct SettingsSectionRange {
  std::size_t first;
  std::size_t count;
};

constexpr SettingsSectionRange SettingsSection(BYTE tag) {
  std::size_t first = kSettingsFieldCount;
  std::size_t n = 0;
  for (std::size_t i = 0; i < kSettingsFieldCount; ++i) {
    if (kSettingsFields[i].section == tag) {
      if (n == 0) first = i;
      ++n;
    }
  }
  return {first, n};
}

// Index of every field by (section tag, field id), -1 where the section defines no such id:
// the reader looks up each record it meets in constant time.
inline constexpr int kMaxSettingsSectionTag = 10;
inline constexpr int kMaxSettingsFieldId = 63;
struct SettingsFieldIndex {
  short at[kMaxSettingsSectionTag + 1][kMaxSettingsFieldId + 1];
};
constexpr SettingsFieldIndex MakeSettingsFieldIndex() {
  SettingsFieldIndex index{};
  for (auto& row : index.at)
    for (short& cell : row) cell = -1;
  for (std::size_t i = 0; i < kSettingsFieldCount; ++i)
    index.at[kSettingsFields[i].section][kSettingsFields[i].id] = static_cast<short>(i);
  return index;
}
inline constexpr SettingsFieldIndex kSettingsFieldIndex = MakeSettingsFieldIndex();

// The field of a section by its id, or null.
constexpr const SettingsField* FindSettingsField(BYTE section, BYTE id) {
  if (section > kMaxSettingsSectionTag || id > kMaxSettingsFieldId) return nullptr;
  const short i = kSettingsFieldIndex.at[section][id];
  return i < 0 ? nullptr : &kSettingsFields[i];
}

namespace settings_layout_check {
// Natural alignment, no overlap, sections on multiples of four, block order = table order, and
// the block exactly filled up to its last field's section end.
constexpr bool LayoutIsSound() {
  DWORD end = 0;
  BYTE section = 0;
  for (const SettingsField& f : kSettingsFields) {
    const DWORD w = SettingsTypeWidth(f.typeCode);
    if (w == 0 || f.count == 0 || f.offset % w != 0 || f.offset < end) return false;
    if (f.section != section) {
      if (f.offset % 4 != 0) return false;
      section = f.section;
    }
    end = f.offset + w * f.count;
  }
  return end == kSettingsBlockSize;
}
constexpr bool IdsAreUnique() {
  for (std::size_t i = 0; i < kSettingsFieldCount; ++i)
    for (std::size_t j = i + 1; j < kSettingsFieldCount; ++j)
      if (kSettingsFields[i].section == kSettingsFields[j].section && kSettingsFields[i].id == kSettingsFields[j].id)
        return false;
  return true;
}
// Descriptor bytes and value bytes of the whole module part, as the writer produces them.
constexpr DWORD DescriptorBytes() {
  DWORD n = 2 + 1;  // part tag and type, end byte
  for (BYTE tag : kSettingsSectionTags) {
    n += 3;  // tag, type 100, end byte
    const SettingsSectionRange r = SettingsSection(tag);
    for (std::size_t i = r.first; i < r.first + r.count; ++i) n += SettingsFieldIsArray(kSettingsFields[i]) ? 3 : 2;
  }
  return n + 3;  // tag 3, type 3, length 8
}
constexpr DWORD ValueBytes() {
  DWORD n = 0;
  for (const SettingsField& f : kSettingsFields) n += SettingsTypeWidth(f.typeCode) * f.count;
  return n;
}
}  // namespace settings_layout_check

static_assert(settings_layout_check::LayoutIsSound());
static_assert(settings_layout_check::IdsAreUnique());
static_assert(FindSettingsField(4, 20) == nullptr &&
              FindSettingsField(4, 58)->offset == settings_field::PrintSpeedLevel2.offset);
static_assert(SettingsSection(1).count == 20 && SettingsSection(2).count == 4 && SettingsSection(4).count == 55 &&
              SettingsSection(5).count == 4 && SettingsSection(6).count == 45 && SettingsSection(7).count == 15 &&
              SettingsSection(8).count == 19 && SettingsSection(10).count == 2 && SettingsSection(3).count == 1);
static_assert(settings_layout_check::DescriptorBytes() == 372);
static_assert(settings_layout_check::ValueBytes() == 1546);

// Little-endian access to one element of a field, widened by the field's signedness, and
// stored cut to the field's width. Callers pass the block's base address.
LONG GetSettingsField(const BYTE* block, const SettingsField& field, std::size_t index = 0);
void SetSettingsField(BYTE* block, const SettingsField& field, LONG value, std::size_t index = 0);

// Wide-string fields (type 8 arrays): the characters as they stand, for bounded copies.
const BYTE* SettingsFieldBytes(const BYTE* block, const SettingsField& field);
BYTE* SettingsFieldBytes(BYTE* block, const SettingsField& field);
DWORD SettingsFieldSize(const SettingsField& field);

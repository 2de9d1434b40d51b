// The parsed printer description: four sections of fixed fields with heap arrays hanging from them.
// Built once per file by the parser, then shared read-only by every configuration object of the
// process through the description cache. Every array, nested array and copied ANSI string belongs
// to the description and is released with QMD_FreeDescription.
//
// Texts are UTF-16, converted from the file in the code page of the description's language.
// Fields filled from a keyword table hold 0xFFFF when the file's word is not in the table.
#pragma once

#include "contracts/config/description_properties.h"
#include "plat/basetypes.h"

inline constexpr WORD QMD_MISSING_WORD = 0xFFFF;

// A counted list. `flag` holds the list's flag or availability state where the list has one.
// `items` holds count + 1 zeroed elements (none when count is 0); the extra element carries the
// end mark of the lists that have one.
template <class T>
struct QmdList {
  DWORD flag;
  WORD count;
  T* items;
};

// Availability states (AvailabilityKeywords).
inline constexpr DWORD QMD_STATE_DISABLE = 0;
inline constexpr DWORD QMD_STATE_OFF = 1;
inline constexpr DWORD QMD_STATE_ON = 2;

struct QmdPair {
  DWORD a;
  DWORD b;
};
struct QmdBox {
  DWORD left;
  DWORD top;
  DWORD right;
  DWORD bottom;
};

struct QmdNameEntry {
  WCHAR name[64];
};

// ---- General section (block 0x103) ----
struct QmdLanguageRecord {
  DWORD kind;  // PdlKindKeywords
  DWORD level;
  WCHAR name[64];
};

struct GeneralSection {
  WORD printerModelId;             // 0x1000001
  DWORD descriptionVersion;        // 0x1000002, major in the high half
  DWORD headerStamp;               // 0x1000003, header offset 44
  DWORD languageId;                // 0x1000004, Windows locale id
  WCHAR modelText1[64];            // 0x1010005
  WCHAR modelName[64];             // 0x1010006
  WCHAR modelText2[64];            // 0x1010007
  WCHAR modelText3[64];            // 0x1010008
  WCHAR longTexts[6][128];         // 0x1010011 .. 0x1010016
  QmdLanguageRecord languages[3];  // 0x1010021 .. 0x1010023: first and third are PDLs/job languages
  WCHAR texts[5][64];              // 0x1010031 .. 0x1010035
};

// ---- Device section (block 0x11D) ----
struct StorageEntry {
  WCHAR name[64];
  WORD storageKind;  // StorageKeywords
  DWORD capacity;    // low 16 bits of the number
};

struct MemoryEntry {
  WCHAR name[64];
  DWORD base;    // 0x12D [0x31]
  DWORD rangeA;  // 0x12E [0x31]
  DWORD rangeB;  // 0x12E [0x30]
};

struct AutoSwitchEntry {
  WCHAR name[64];
  WORD mode;  // AutoSwitchKeywords; end mark 0xFFFF
};

struct DefaultFontRecord {
  WCHAR name[64];
  WORD number;
  WCHAR secondName[64];
  WORD fontId;
};

struct FontEntry {
  WCHAR name[64];
  WORD encoding;        // FontEncodingKeywords
  WORD charsetVersion;  // CharsetVersionKeywords
  WORD fontId;
};

struct ColourModeSpace {
  WORD a;
  WORD b;
  WORD colorSpace;  // ColorSpaceKeywords
};

struct ColorModeEntry {
  WCHAR name[64];
  WORD colorMode;             // ColorModeKeywords
  ColourModeSpace spaces[2];  // 0x1B0, 0x1B1
};

// Block 0x13C: the first number is the default resolution, the second the shift that scales it
// into the devmode's scaled resolution; the unit word says what the numbers count.
struct BaseResolution {
  WORD defaultResolution;
  WORD resolutionShift;
  WORD unit;  // UnitKeywords
};

struct ResolutionEntry {
  WCHAR name[64];
  WORD dotsPerInch;
  WORD resolutionValue;  // ResolutionKeywords, negative values kept in 16 bits
};

struct QualityEntry {
  WCHAR name[64];
  WORD quality;     // QualityKeywords
  WORD colorSpace;  // ColorSpaceKeywords
};

struct StaplePositionEntry {
  WCHAR name[64];
  WORD position;  // StaplePositionKeywords; end mark 0xFFFF
};

struct FoldEntry {
  WORD fold;  // FoldKeywords; end mark 0xFFFF
  DWORD number;
};

// The eleven finishing features, in the order of their keywords.
enum QmdFinishingFeature : int {
  QMD_FIN_DUPLEX = 0,  // 0x143
  QMD_FIN_144,
  QMD_FIN_145,
  QMD_FIN_146,
  QMD_FIN_147,
  QMD_FIN_HANDLING,  // 0x148
  QMD_FIN_14A,
  QMD_FIN_14B,
  QMD_FIN_STAPLE,  // 0x14E
  QMD_FIN_FOLD,    // 0x152
  QMD_FIN_155,
  QMD_FIN_COUNT
};

struct FinishingSet {
  DWORD states[QMD_FIN_COUNT];
  WORD handlingMode;                             // 0x148{0x149{[2]}} HandlingKeywords
  DWORD numbers14C[2];                           // 0x14B{0x14C{[0x31]}}, 0x14B{0x14C{[0x30]}}
  DWORD flag14D;                                 // 0x14B{0x14D{[2]}}
  DWORD stapleNumber;                            // 0x14E{0x14F{[0x31]}}
  QmdList<StaplePositionEntry> staplePositions;  // 0x14E{0x150}, end mark
  QmdList<FoldEntry> folds;                      // 0x152 count [3], items in 0x153, end mark
  DWORD number156;                               // 0x155{0x156{[0x31]}}
};

struct MediaEntry {
  WCHAR name[64];
  WORD mediaType;  // MediaKeywords
};

// Paper geometry under 0x15C, sixteen numbers in the order of the file:
//  0x15D size: paper width and length (tenths of a millimetre)
//  0x15E box: minimum margins left, top, right, bottom (tenths of a millimetre)
//  0x15F, 0x160: two further pairs of the file
//  0x161 size: printable width and height in the description's dots
//  0x162 box: margins left, top, right, bottom in the description's dots
struct PaperGeometry {
  QmdPair size;
  QmdBox margins;
  QmdPair pair2;
  QmdPair pair3;
  QmdPair printableSize;
  QmdBox printableMargins;
};

struct PaperEntry {
  WORD paper;  // PaperKeywords
  WCHAR name[64];
  PaperGeometry geometry;
  DWORD options[6];                // 0x163{[2] .. [7]}: paper option words
  DWORD finishingSwitch;           // 0x164{0x142{[2]}}
  DWORD finishing[QMD_FIN_COUNT];  // 0x164{0x142{0x143 .. 0x155 [2]}}
  QmdList<MediaEntry> media;       // 0x1A5{0x171}
};

// Custom-size record (list 0x165): ten numbers, tenths of a millimetre.
struct PaperSizeBox {
  QmdPair base;       // 0x167
  QmdBox minMargins;  // 0x168
  QmdPair minSize;    // 0x169: minimum width and length
  QmdPair maxSize;    // 0x16A: maximum width and length
};

struct SourceEntry {
  WCHAR name[64];
  WORD bin;              // BinKeywords
  QmdList<WORD> papers;  // supported papers, end mark 0xFFFF
};

struct BinPaperEntry {
  WORD paper;
  DWORD finishing[QMD_FIN_COUNT];
};

struct BinEntry {
  WCHAR name[64];
  WORD destination;  // DestinationKeywords
  QmdList<BinPaperEntry> papers;
};

struct SwitchEntry {
  WCHAR name[64];
  WORD value;
};

struct HalftoneEntry {
  WCHAR name[64];
  WORD halftone;  // HalftoneKeywords
  WORD colorSpace;
};

struct HalftoneMode {
  WORD halftone;
  WORD colorSpace;
  QmdList<HalftoneEntry> sets[3];  // counts [3], [4], [5]; items in 0x17D, 0x17E, 0x17F
};

struct ObjectEntry {
  WCHAR name[64];
  WORD objectKind;  // ObjectKeywords
};

// ---- Option units (block 0x189; property section 4) ----
struct OptionUnit1Entry {
  WCHAR name[64];
  WORD number;
  DWORD value;
};

struct FontUnit {
  WCHAR name[64];
  WORD unitId;
  QmdList<FontEntry> fonts;  // 0x18E
};

struct PaperUnit {
  WCHAR name[64];
  QmdList<BinPaperEntry> papers;  // 0x159
};

struct FeederUnit {
  WCHAR name[64];
  QmdList<SourceEntry> sources;  // 0x16B
};

struct FinisherUnit {
  WCHAR name[64];
  QmdList<BinEntry> bins;  // 0x16E
  DWORD finishingState;    // 0x142{[2]}
  FinishingSet finishing;
};

struct OptionUnitSection {
  QmdList<OptionUnit1Entry> list18A;
  QmdList<FontUnit> fontUnits;          // 0x18C
  QmdList<PaperUnit> paperUnits;        // 0x18F
  QmdList<FeederUnit> feederUnits;      // 0x191
  QmdList<FinisherUnit> finisherUnits;  // 0x193
  QmdList<QmdNameEntry> nameUnits;      // 0x195
  QmdList<StorageEntry> storageUnits;   // 0x196
  QmdList<MemoryEntry> memoryUnits;     // 0x197
};

// Papers that the model option module treats alike (its paper classes): a group kind and the
// paper ids of the group.
struct PaperGroupEntry {
  WORD kind;             // [2] number
  QmdList<WORD> papers;  // 0x159: count [2], items 0x15B{[2] PaperKeywords}, end mark 0xFFFF
};

// A family of paper groups (list 0x1B4, item 0x1B5): its own group list 0x1B2.
struct PaperFamilyEntry {
  QmdList<PaperGroupEntry> groups;
};

// Item 0x1BD of list 0x1BC: a numbered value the model option module takes as a default.
struct ValueRecordEntry {
  SHORT kind;  // [2] number
  LONG value;  // [3] number
};

// What the model option module reads of the printer beyond the sections above; a description
// without these blocks leaves every field 0 (no groups, no font set, every state DISABLE).
struct ModuleDescription {
  QmdList<PaperGroupEntry> paperGroups;     // 0x1B2: count [2], item 0x1B3
  QmdList<PaperFamilyEntry> paperFamilies;  // 0x1B4: count [2], item 0x1B5{0x1B2}
  WORD fontSetLetter;                       // 0x1B6{[1]}: first byte of the value, the resident-font set
  DWORD boxNameState;                       // 0x1B7{[2] AvailabilityKeywords}: the printer keeps box names
  DWORD collationState;                     // 0x1B8{[2]}: ON collates by default
  DWORD secondBinGroupState;                // 0x1B9{[2]}: ON turns on the second optional bin group
  DWORD offsetStackingState;                // 0x1BA{[2]}: OFF or ON offsets jobs by default
  DWORD sourceOptionState;                  // 0x1BB{[2]}: not DISABLE sets the source option of block 0x90000
  QmdList<ValueRecordEntry> valueRecords;   // 0x1BC: count [2], item 0x1BD
  DWORD extraSourceState;                   // 0x1BE{[2]}: not DISABLE: the printer has source 500
};

struct DeviceSection {
  WORD printerClass;                      // 0x2000011 PrinterClassKeywords
  WORD classNumber;                       // 0x2000012
  DWORD flag11F;                          // 0x2000021
  DWORD pair120[2];                       // 0x2010022 (0x2000023, 0x2000024)
  WORD number121;                         // 0x2000025
  DWORD flag122;                          // 0x2000031
  WORD numbers122[3];                     // 0x2010032 (0x2000033 .. 0x2000035)
  DWORD colorState;                       // 0x2000001: the printer's colour capability
  QmdList<QmdNameEntry> names;            // 0x127
  QmdList<StorageEntry> storage;          // 0x129
  QmdList<MemoryEntry> memory;            // 0x12B
  WCHAR memoryOptionName[64];             // 0x2010081
  WORD memoryOptionKind;                  // 0x2000082
  QmdList<AutoSwitchEntry> autoSwitches;  // 0x130, end mark
  DWORD deviceFontFlag;                   // 0x20000A1
  DefaultFontRecord defaultFont;          // 0x20100A2
  QmdList<FontEntry> fonts;               // 0x134 (no flag)
  QmdList<WORD> colorSpaces;              // 0x137
  WORD colorProfile;                      // 0x20000B4
  WORD colorScope;                        // 0x20000B5
  QmdList<ColorModeEntry> colorModes;     // 0x1AC
  WORD defaultColourMode;                 // 0x1AC{0x1AD}: 0 when the description names none
  BaseResolution baseResolution;          // 0x20100C1
  QmdList<ResolutionEntry> resolutions;   // 0x13B (no flag)
  QmdList<QualityEntry> qualities;        // 0x13E
  QmdList<LayoutEntry> layouts;           // 0x140, end mark
  DWORD finishingState;                   // 0x20000F1
  FinishingSet finishing;                 // 0x20100F2
  DWORD state157;                         // 0x2000101
  DWORD flags158[2];                      // 0x2000102, 0x2000103
  WORD defaultPaper;                      // 0x2000111
  QmdList<PaperEntry> papers;             // 0x159 (no flag)
  QmdList<PaperSizeBox> customSizes;      // 0x165
  WORD defaultSource;                     // 0x2000131
  QmdList<SourceEntry> sources;           // 0x16B (no flag)
  WORD defaultBin;                        // 0x2000141
  QmdList<BinEntry> bins;                 // 0x16E (no flag)
  QmdList<MediaEntry> media;              // 0x171
  QmdList<SwitchEntry> switchesA;         // 0x173
  QmdList<SwitchEntry> switchesB;         // 0x175
  QmdList<SwitchEntry> switchesC;         // 0x177
  QmdList<HalftoneEntry> halftones;       // 0x179
  QmdList<HalftoneMode> halftoneModes;    // 0x17B
  QmdList<ObjectEntry> objects;           // 0x180
  DWORD misc182[7];                       // 0x2000002 .. 0x2000008: copies, 0x183, face, flags 0x185 .. 0x188
  DWORD state19D;                         // 0x20001C1
  DWORD states19E[5];                     // 0x20101C2: 0x19E, 0x19F, 0x1A0, 0x1A1, 0x1AA
  OptionUnitSection units;
  ModuleDescription module;  // 0x1B2 .. 0x1BE
};

// ---- Supplement section (block 0x198) ----
struct SupplementSection {
  WCHAR texts[5][64];  // 0x3010011 .. 0x3010015
  DWORD flag199;       // 0x3000001
  char ansiText[64];   // 0x3010002, stored unconverted
  DWORD flag19B;       // 0x3000003
  DWORD flag19C;       // 0x3000004
  DWORD tag1A2;        // 0x3000005
  DWORD tag1A3;        // 0x3000006
  DWORD number1A4;     // 0x3000007: TrueType font count
};

// ---- Configuration file reference (block 0x1A6) ----
inline constexpr DWORD QMD_CONFIG_BINFILE = 4;

struct ConfigFileRef {
  char* firstName;  // 0x1A8{[1]}, heap copy or NULL
  DWORD kind;       // 0x1AB{[2]} DataEncodingKeywords
  DWORD number;     // 0x1AB{[3]}
  char* fileName;   // 0x1AB{[1]}, heap copy or NULL
};

struct PrinterDescription {
  DWORD size;  // sizeof(PrinterDescription), set by the loader
  GeneralSection general;
  DeviceSection device;
  SupplementSection supplement;
  ConfigFileRef configFile;
};

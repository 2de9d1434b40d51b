// The PDL module's private per-device state. The core allocates it zero-filled right behind the
// PDEV's fixed part and keeps its address in the services block; every module function finds it
// from the PDEV. It is one struct of per-concern parts so that each writer touches only its own.
#pragma once

#include "pdl/pclxl/state/overlay_state.h"
#include "model/profiles/model_profile.h"
#include "model/profiles/profile_view.h"
#include "pdl/pclxl/state/xl_graphics_state.h"
#include "pdl/pclxl/state/job_control_state.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "plat/basetypes.h"

struct PDEV;
struct HeapInterface;

inline constexpr DWORD kPdlOutBufferSize = 4096;
inline constexpr DWORD kPdlFinishingEntries = 5;
inline constexpr DWORD kPdlIdentityChars = 33;
inline constexpr DWORD kPdlDestinationChars = 25;
inline constexpr DWORD kPdlMailboxEntries = 100;
inline constexpr DWORD kPdlMailboxNameBytes = 64;
inline constexpr DWORD kPdlFontNameBytes = 256;
inline constexpr DWORD kPdlJobTemplateBytes = 80;
inline constexpr DWORD kPdlMediaTypeNameBytes = 32;

// headerFlags bits.
inline constexpr WORD kPdlHeaderBareStream = 0x0001;
inline constexpr WORD kPdlHeaderBlockFraming = 0x2000;

// outFlags bits.
inline constexpr DWORD kPdlOutFailed = 0x0002;

// Values read from the printer description and the profile that decide the stream's dialect.
struct PdlDeviceInfo {
  HeapInterface* heap;  // interface 0 of the driver services; every allocation goes here
  DWORD descItem12;
  DWORD jobLanguageKind;  // selects the job-control dialect
  DWORD descItem10;
  DWORD descItem11;
  DWORD printerModelId;
  WORD headerFlags;      // kPdlHeader*
  WORD profileWord;      // taken from the general block with a bare stream
  DWORD* deviceFontIds;  // the description's device-font ids, then a 0 (heap)
  DWORD deviceFontCount;
};

// One page geometry block in device pixels (filled by the device-information code).
struct PdlPageGeometry {
  LONG physicalWidth;
  LONG physicalHeight;
  RECTL printable[2];  // the second one is the rectangle the clip-to-page uses
  LONG marginLeft;
  LONG marginTop;
  LONG marginRight;
  LONG marginBottom;
  LONG resolution;     // the dots per inch the block was computed for (0 = unknown)
  LONG unturnedWidth;  // the physical size before a landscape turn
  LONG unturnedHeight;
  DWORD fromDevmode;  // 1: from the devmode's size and the printer's margins; 0: a form record
};

// One entry of the finishing summary recorded by the text formatter.
struct PdlFinishingEntry {
  BYTE kind;  // 0 = free entry
  BYTE position;
  WORD code;
};

// The 4096-byte block buffer of the output stream.
struct PdlOutputStream {
  BYTE* outBuffer;  // the reserve for a block packet header, then the payload
  BYTE* outCursor;  // free part of the payload, counted without the reserve
  DWORD outCount;   // payload bytes pending
  DWORD outFlags;   // kPdlOut*; the failure bit is never cleared
  PdlFinishingEntry finishing[kPdlFinishingEntries];
};

// Modes chosen when the device is enabled or reset.
struct PdlDeviceModes {
  DWORD isColor;
  DWORD singleCopyMode;
  DWORD overlayEnabled;
  DWORD overlayActive;  // an overlay is being recorded
  BYTE formMode;
  DWORD formSubMode;
  DWORD resolutionValue;
  WORD defaultSource;
  WORD paperSourceA;  // DMPROP_DocumentPaperKind_111
  WORD paperSourceB;  // DMPROP_OutputPaperKind_116
  WORD tickets16A;
  WORD tickets16B;
  WORD cassetteValue;  // media-cassette values
  WORD cassetteMode;
  DWORD sourceLockedFlag;
  DWORD profileGlyphMode;
  DWORD imageConverted;
  DWORD glyphFlag;
  DWORD overlayPageFlag;
  DWORD colorMode;  // 0 gray, 1 RGB
  DWORD pageHeaderMode;
  BYTE pageHeaderState;
  DWORD mediaTypeToggle;
  DWORD ttDownloadMode;  // 0, 1 or 2
  DWORD finishingFlags;  // the devmode finishing flags, read at enable
};

// The identity dialogs, by their index in the accepted and cancelled words.
inline constexpr DWORD kDialogSecure = 0, kDialogLogin = 1, kDialogMailbox = 2, kDialogDestination = 3;

// Who the job is for: secure print, login, mailbox and destination.
struct PdlJobIdentity {
  WCHAR secureUser[kPdlIdentityChars + 1];
  WCHAR secureUser2[kPdlIdentityChars + 1];
  WCHAR securePassword[kPdlIdentityChars + 1];
  WCHAR loginUser[kPdlIdentityChars + 1];
  WCHAR loginPassword[kPdlIdentityChars + 1];
  CHAR mailboxName[kPdlMailboxNameBytes];
  BYTE mailboxList[kPdlMailboxEntries];
  WORD mailboxCount;
  WORD destinationNumber;
  WCHAR destinationName[kPdlDestinationChars + 1];
  WORD dialogAccepted[4];
  WORD dialogCancelled[4];
};

// Counters of the job, kept across a device reset.
struct PdlJobCounters {
  DWORD copiesSent;
  DWORD pagesInJob;  // pages started in the job
  DWORD sheets;
  DWORD sheetsBack;
  DWORD pageRecordCount;
  BYTE jobTemplate[kPdlJobTemplateBytes];
  DWORD jobTemplateWords[3];
};

// Pen and brush sources as last sent.
struct PdlSourceCache {
  LONG kind;
  LONG value;
  BYTE rgb[3];
  LONG patternId;
};

// The values last sent, so that unchanged ones are not sent again.
struct PdlGraphicsCache {
  PdlSourceCache pen;    // kind 7 null, 8 RGB, 22 pattern, other = the caller's gray kind
  PdlSourceCache brush;  // kind 5 null, 8 RGB, 10 gray, 22 pattern
  DWORD nullBrushSent;   // forces the next gray or RGB brush out
  WORD penPatternWord;   // 0xFFFF = no pattern
  WORD brushPatternWord;
  BYTE clipMode;    // 3 = unknown
  DWORD clipState;  // 3 = path clip
  CHAR fontName[kPdlFontNameBytes];
  WORD fontSymbolSet;  // 0xFFFF = unknown
  FLOAT fontCharSize;  // -1.0 = unknown
  WORD charAngle;      // 0xFFF1 = unknown
  LONG currentPatternId;
  LONG ropCache;  // last ROP3 sent, -1 = unknown
  FLOAT miterLimit;
  DWORD lineWords[4];
  RECTL clipRect;
  RECTL pathBounds;
};

// What a page carries while it is open.
struct PdlPageState {
  DWORD pageIndex;      // 1 while a page is open
  DWORD nupLayoutWord;  // kept at 0
  DWORD duplexPending;
  LONG cursor[8];  // cursor caches and text positions, -1 = unknown
  FLOAT textScale[3];
  DWORD modeWords[2];
  LONG penKindPage;
  LONG brushKindPage;
  LONG fillKind;
  LONG transferModes[2];
  LONG spareWords[2];
  DWORD pageFlags[4];
  DWORD brushBitmapDefined;  // a 1-bit bitmap brush pattern is defined on the page
  CHAR mediaTypeName[kPdlMediaTypeNameBytes];
};

// Raster and image state that this module resets between jobs.
struct PdlRasterState {
  BYTE* scratch[2];
  DWORD scratchSize[2];
  LONG lastRasterId;
  BYTE deviceHalftoning;  // 1: the printer halftones images itself
  DWORD counters[2];
};

// Colour objects of the driver services held for the job.
struct PdlColourObjects {
  PVOID colorTranslation;  // interface 11
  PVOID colorMatching;     // interface 3
  PVOID lutConversion;     // interface 2, on colour devices
};

// The byte transfer the rendering layer applies through the core: identity tables, so data pass
// unchanged, kept where the layer expects the entry points.
struct PdlLutTransforms {
  DWORD (*pixel)(DWORD color);
  void (*triples)(BYTE* buffer, DWORD count);
  void (*bytes)(BYTE* buffer, DWORD count);
  const BYTE* table;  // 256 bytes
};

struct PdlModuleState {
  PdlDeviceInfo device;
  ModelProfile profile;
  PdlJobNameFields names;
  PdlPageGeometry geometry[2];  // document paper, output paper
  PdlOutputStream output;
  PdlDeviceModes modes;
  PdlJobIdentity identity;
  PdlJobCounters counters;
  PdlRasterState raster;
  PdlGraphicsCache gfx;
  PdlColourObjects colors;
  PdlPageState page;
  PdlPageFields pageFields;      // the model operations' page set-up fields
  PdlJobControl job;             // identity, consumer, page records and counters of the job
  PdlJobPacketBuffer jobPacket;  // the bare stream's packet buffer
  PdlVectorCaches vector;        // line, fill, clip and pattern-colour caches of the vector primitives
  PdlTextState text;             // current font, character angle and character-definition state
  PdlLutTransforms lut;          // set at enable
  PdlOverlayState overlay;       // the overlay object and its job state
  ProfileView profileView;       // what the model profiles read of this state; filled at enable
};

// The state of a device: the address the core stored in the services block.
PdlModuleState* PDL_State(PDEV* pdev);

// Moves a point of the page by the N-up cell the page is placed in.
inline void PDL_NupPlacement(PDEV* pdev, LONG* x, LONG* y) {
  const PdlPageFields& p = PDL_State(pdev)->pageFields;
  *x += p.placementOffsetX;
  *y += p.placementOffsetY;
}

// The driver services block: the head of every PDEV and the one door through which the PDL
// module, the rendering layer, the colour code and the service objects reach the core. Every
// service takes the block (which is the PDEV) as its first argument.
#pragma once

// The slot tables below keep their slot numbers in one aligned column.
// clang-format off
#include "plat/basetypes.h"
#include "plat/ddi.h"

// Lays out the block through which code outside the core calls back into it: a signature, a size,
// a pointer to the PDL state, 98 service pointers and 74 default handlers. A caller reads an entry
// from the table inside the block and passes the same PDEV back, so one pointer serves as both
// lookup base and call context. The services share the state of that PDEV, and some calls belong
// together, such as the push and pop of the call record. Callers depend on the position and
// signature of an entry, so both must stay in step with whoever fills the table.
struct PDEV;
// Declarations without a body are enough here, since the table only passes pointers to these
// types. PDEV has to stay incomplete: it embeds DriverServices by value, so its header includes
// this one and the reverse include would be circular.
struct DdiCallRecord;
struct BRUSHOBJ;
struct LINEATTRS;
struct SURFOBJ;
struct CLIPOBJ;
struct XLATEOBJ;

// "KYDD", first character in the lowest byte.
inline constexpr DWORD PDEV_SIGNATURE = 0x4444594B;

// Counts slots 0 to 97. Adding an entry to the table means raising this number too, or the
// assertion at the end of the header stops the build.
inline constexpr DWORD SVC_SERVICE_COUNT = 98;
// Valid indexes into the default handlers are 0 to 73. This counts graphics slots and is
// independent of the 98 services.
inline constexpr DWORD SVC_DEFAULT_HANDLER_COUNT = 74;
// Changing this count moves every later field of the block, including the service table, so all
// code that uses the layout has to be rebuilt together.
inline constexpr DWORD SVC_RESERVED_WORDS = 10;

// The 98 services in slot order. Names of the members follow the services' names; where a
// service is named for the renderer entry or the devmode item it reaches, the member says what
// it reaches, and its comment gives the service.
struct DriverServiceTable {
  // The buffer size is in bytes here, whereas slots 49 and 71 take a count of characters. A buffer
  // of 32 WCHARs is 64 here and 32 there.
  BOOL (*pfnGetDevmodeProperty)(PDEV*, DWORD dwId, PVOID pvBuffer, DWORD cbBuffer);           // 0
  // Keeps its place in the table although it takes nothing but the device; dropping it would move
  // each later service down by one slot.
  BOOL (*pfnTrue)(PDEV*);                                                                      // 1
  const DWORD* (*pfnGetMonoPalette)(PDEV*);                                                    // 2
  ULONG_PTR (*pfnGetRendererBandState)(PDEV*, ULONG_PTR value);                                // 3: SVC_RendererCall30
  ULONG (*pfnGetBitsPerPixel)(PDEV*);                                                          // 4
  BOOL (*pfnGetCallBounds)(PDEV*, RECTL* prcl);                                                // 5
  BOOL (*pfnGetCallOpaqueBounds)(PDEV*, RECTL* prcl);                                          // 6
  ULONG (*pfnGetCallMeasure)(PDEV*);                                                           // 7
  ULONG (*pfnGetCallClass)(PDEV*);                                                             // 8
  LONG (*pfnGetCopies)(PDEV*);                                                                 // 9
  HMODULE (*pfnGetModuleHandle)(PDEV*);                                                        // 10
  ULONG (*pfnGetModelNameCrc)(PDEV*);                                                          // 11
  ULONG (*pfnGetCallIndex)(PDEV*);                                                             // 12
  // Hands out a pointer to a record, not a copy, and the record's callIndex can change with slot
  // 53. Code that needs the values from before a push should read them before it.
  DdiCallRecord* (*pfnGetCallRecord)(PDEV*);                                                   // 13
  ULONG (*pfnGetStateFlags)(PDEV*);                                                            // 14
  PVOID (*pfnGetDevmode)(PDEV*);                                                               // 15
  LPCWSTR (*pfnGetDocumentName)(PDEV*);                                                        // 16
  LPCWSTR (*pfnGetDriverPath)(PDEV*);                                                          // 17
  FLONG (*pfnGetFillMode)(PDEV*);                                                              // 18
  LPCWSTR (*pfnGetPrinterName)(PDEV*);                                                         // 19
  ULONG (*pfnGetRenderPath)(PDEV*);                                                            // 20
  ULONG (*pfnGetRenderOption)(PDEV*);                                                 // 21: SVC_GetDevmodeProperty40005
  PVOID (*pfnGetJobInfo)(PDEV*, DWORD dwLevel);                                                // 22
  DWORD (*pfnGetJobId)(PDEV*);                                                                 // 23
  LINEATTRS* (*pfnGetLineAttrs)(PDEV*);                                                        // 24
  LPCWSTR (*pfnGetModelName)(PDEV*);                                                           // 25
  ULONG (*pfnGetTopCallIndex)(PDEV*);                                                          // 26
  ULONG (*pfnGetPageCount)(PDEV*);                                                             // 27
  ULONG (*pfnGetPathPass)(PDEV*);                                                              // 28
  HMODULE (*pfnGetModuleHandle2)(PDEV*);                                                       // 29
  // The PDEV keeps nine printer-info pointers, six for driver info and three for job info, so a
  // level that fits this service may be out of range for slot 32 or slot 22.
  PVOID (*pfnGetPrinterInfo)(PDEV*, DWORD dwLevel);                                            // 30
  LPCWSTR (*pfnGetDataFilePath)(PDEV*);                                                        // 31
  PVOID (*pfnGetDriverInfo)(PDEV*, DWORD dwLevel);                                             // 32
  LPCWSTR (*pfnGetDriverDirectory)(PDEV*);                                                     // 33
  HANDLE (*pfnGetPrinterHandle)(PDEV*);                                                        // 34
  DWORD (*pfnGetModelId)(PDEV*);                                                               // 35
  ULONG (*pfnGetDevmodeResolution)(PDEV*);                                                     // 36
  PVOID (*pfnGetPrivateSettings)(PDEV*);                                                       // 37
  PVOID (*pfnGetRealizedBrush)(PDEV*, BRUSHOBJ* pbo);                                          // 38
  ULONG (*pfnGetOutputBitsPerPixel)(PDEV*);                                                    // 39
  ULONG_PTR (*pfnQueryRendererMemory)(PDEV*, ULONG_PTR value);                                 // 40: SVC_RendererCall33
  ULONG_PTR (*pfnGetRendererTileSize)(PDEV*, ULONG_PTR value);                                 // 41: SVC_RendererCall34
  LPCWSTR (*pfnGetUserName)(PDEV*);                                                            // 42
  BOOL (*pfnIsColourJob)(PDEV*);                                                               // 43
  ULONG (*pfnGetColourState)(PDEV*);                                                           // 44
  ULONG (*pfnQueryRendererColourCallback)(PDEV*);                                              // 45: SVC_RendererCall31
  HMODULE (*pfnLoadDriverLibrary)(PDEV*, LPCWSTR pszFileName);                                 // 46
  HMODULE (*pfnLoadDriverLibraryEx)(PDEV*, LPCWSTR pszName, DWORD dwMode);                     // 47
  ULONG_PTR (*pfnUnusedResourceCall)(PDEV*, ULONG_PTR a, ULONG_PTR b, ULONG_PTR c);            // 48: SVC_ResourceCall6
  INT (*pfnLoadResourceString)(PDEV*, UINT uId, LPWSTR pszBuffer, INT cchBuffer);              // 49
  BOOL (*pfnQueryInterface)(PDEV*, ULONG ulNumber, PVOID* ppObject);                           // 50
  ULONG (*pfnClearStateFlags)(PDEV*, ULONG flMask);                                            // 51
  // Takes the pointer that slot 53 returned. DDIREC_POP_NOTHING is the address -1, not null, so a
  // null test does not recognise it; it marks a pop that restores nothing.
  BOOL (*pfnDdiRecPop)(PDEV*, DdiCallRecord* pSaved);                                          // 52
  // dwPath is DDIREC_PATH_VECTOR (0) or DDIREC_PATH_RASTER (1). What follows it is variadic, so
  // the compiler converts nothing to the type expected: in a 64-bit build a plain 0 is passed as a
  // 32-bit int where a pointer-sized argument may be read, and needs a cast. Keep the returned
  // pointer for the matching call of slot 52.
  DdiCallRecord* (*pfnDdiRecPush)(PDEV*, DWORD iDdi, DWORD dwPath, ...);                       // 53
  BOOL (*pfnSetCopies)(PDEV*, LONG lCopies);                                                   // 54
  ULONG (*pfnSetStateFlags)(PDEV*, ULONG flMask);                                              // 55
  BOOL (*pfnSetModeWords)(PDEV*, ULONG ulValue, ULONG flFlags);                                // 56
  // pColourRecord is untyped here, but the vector blits pass a ColourTranslationRecord, declared
  // below. The number of entries comes back separately through pcEntries, because the returned
  // pointer carries no length.
  DWORD* (*pfnGetTranslatePalette)(PDEV*, PVOID pColourRecord, ULONG iFormat, FLONG flRequest,
                                   ULONG* pcEntries);                                          // 57
  // Does nothing, yet has to stay: without it slots 59 to 97 would each move down by one, and a
  // caller built for the old order would reach the wrong service.
  void (*pfnNoOpAfterPalette)(PDEV*);                                                          // 58: no operation
  // Reports two different quantities: pcbNeeded is in bytes and pcItems in list elements. For
  // paper records of 180 bytes, three elements take 540 bytes.
  BOOL (*pfnQueryDescriptionList)(PDEV*, DWORD dwKind, DWORD dwSelector, PVOID pvBuffer,
                                  DWORD cbBuffer, DWORD* pcbNeeded, DWORD* pcItems);           // 59
  BOOL (*pfnGetDescriptionValue)(PDEV*, DWORD dwKind, PVOID pvBuffer, DWORD cbBuffer,
                                 DWORD* pcbNeeded);                                            // 60
  BOOL (*pfnGetDescriptionFlag)(PDEV*, DWORD dwKind, DWORD* pdwFlag);                          // 61
  // Values travel as ULONG_PTR so that one signature can carry either a number or a pointer,
  // depending on dwId. The caller must therefore supply a full pointer-sized variable, since a
  // DWORD would be overrun in a 64-bit build.
  BOOL (*pfnGetFontSlotValue)(PDEV*, DWORD dwId, PVOID pSlot, ULONG_PTR* pValue);              // 62
  BOOL (*pfnGetFontCacheValue)(PDEV*, DWORD dwId, ULONG_PTR* pValue);                          // 63
  BOOL (*pfnGetFontValue)(PDEV*, DWORD dwId, PVOID pFont, ULONG_PTR* pValue);                  // 64
  BOOL (*pfnSetFontValue)(PDEV*, DWORD dwId, PVOID pFont, ULONG_PTR value);                    // 65
  PVOID (*pfnDlcGetSlot)(PDEV*, ULONG iSlot);                                                  // 66
  BOOL (*pfnDlcFits)(PDEV*, ULONG cb);                                                         // 67
  void (*pfnDlcAddCacheMemory)(PDEV*, ULONG cb);                                               // 68
  BOOL (*pfnGetDeviceOptionProperty)(PDEV*, ULONG_PTR item, PVOID pvOut, ULONG_PTR width);     // 69
  PVOID (*pfnGetDeviceOptionBlock)(PDEV*);                                                     // 70
  BOOL (*pfnGetFontSubstitute)(PDEV*, LPCWSTR pszFace, LPWSTR pszBuffer, DWORD cchBuffer);     // 71
  BOOL (*pfnFlushDocBuffer)(PDEV*);                                                            // 72
  // The explicit byte count lets the data contain zero bytes. Slot 75 takes only a pointer to a
  // string, which ends at its first zero, so binary data belongs here.
  BOOL (*pfnWrite)(PDEV*, const void* pvBytes, DWORD cb);                                      // 73
  BOOL (*pfnWriteByte)(PDEV*, BYTE b);                                                         // 74
  BOOL (*pfnWriteString)(PDEV*, LPCSTR psz);                                                   // 75
  ULONG (*pfnGetRendererPlanes)(PDEV*);                                                        // 76: SVC_RendererCall25
  ULONG_PTR (*pfnGetRendererInkBounds)(PDEV*, ULONG_PTR a, ULONG_PTR b, ULONG_PTR c);          // 77: SVC_RendererCall27
  ULONG_PTR (*pfnGetRendererAuxSurfaceInfo)(PDEV*, ULONG_PTR value);                           // 78: SVC_RendererCall32
  ULONG_PTR (*pfnEraseRendererSurface)(PDEV*, ULONG_PTR a, ULONG_PTR b);                       // 79: SVC_RendererCall29
  // The count is 32 bits wide and so cannot represent a total of 4 GiB or more.
  DWORD (*pfnGetBytesWritten)(PDEV*);                                                          // 80
  // Each array travels with its own count: cItems belongs to pItems and cWords to pWords.
  ULONG_PTR (*pfnOpenUiFocalDot)(PDEV*, ULONG_PTR a, ULONG_PTR b, PVOID pItems, DWORD cItems,
                                 const DWORD* pWords, DWORD cWords, ULONG_PTR c);              // 81
  BOOL (*pfnSetOutputFlags)(PDEV*, DWORD dwOperation, DWORD dwValue);                          // 82
  BOOL (*pfnSetResolution)(PDEV*, DWORD dwOperation, DWORD dwValue);                           // 83
  BOOL (*pfnSetOutputFile)(PDEV*, DWORD dwCode, ULONG_PTR ignored, LPCWSTR pszPath);           // 84
  // Unlike slot 71, the buffer size is passed by pointer, so the caller needs a variable for it.
  // The two ignored arguments still have to be passed to keep the later ones in position.
  BOOL (*pfnGetOutputFile)(PDEV*, DWORD* pdwCode, ULONG_PTR ignored1, ULONG_PTR ignored2,
                           LPWSTR pszBuffer, DWORD* pcchBuffer);                               // 85
  PVOID (*pfnRefreshPaperList)(PDEV*);                                                         // 86
  // Holds slot 87 in the same way as slot 58, so that the services from 88 on keep their numbers.
  void (*pfnNoOpAfterPaperList)(PDEV*);                                                        // 87: no operation
  BOOL (*pfnSetCapsPoint)(PDEV*, const POINTL* pptl);                                          // 88
  BOOL (*pfnIsSameClip)(PDEV*);                                                                // 89
  ULONG_PTR (*pfnSetRendererShiftPoints)(PDEV*, ULONG_PTR value);                              // 90: SVC_RendererCall37
  ULONG_PTR (*pfnSetRendererPageRotation)(PDEV*, ULONG_PTR value);                             // 91: SVC_RendererCall36
  ULONG (*pfnGetJobFlags)(PDEV*);                                                              // 92
  DWORD (*pfnGetLastError)(PDEV*);                                                             // 93
  void (*pfnSetLastError)(PDEV*, DWORD dwCode);                                                // 94
  void (*pfnRestoreLastError)(PDEV*);                                                          // 95
  void (*pfnClearLastError)(PDEV*);                                                            // 96
  // The one service that takes a second PDEV. Both devices must be valid at the time of the call.
  void (*pfnCopyLastError)(PDEV*, PDEV* pdevOther);                                            // 97
};

// 256 entries cover each value of an 8-bit pixel index, 0 to 255. As DWORDs they take 1024 bytes,
// the size of the PaletteWork array in the PDEV.
inline constexpr ULONG SVC_MAX_PALETTE_ENTRIES = 256;

// The colour-translation record slot 57 receives from the vector blits.
struct ColourTranslationRecord {
  // The bits are separate, so test them with a mask: a value of 0x3 has both set. The
  // pointer-sized type leaves no padding before the two pointers, which makes the record 24 bytes
  // in a 64-bit build.
  ULONG_PTR flFlags;          // 0x1: build a palette, 0x2: the table object's table will do
  XLATEOBJ* pxlo;             // translation object
  // Kept apart from pxlo because the object that supplies the table need not be the one that
  // describes the translation.
  XLATEOBJ* pxloTable;        // object whose pulXlate serves as the table
};

// The block at the head of the PDEV.
struct DriverServices {
  // Being first in the block, and the block first in the PDEV, this is the word at the device
  // pointer itself. PDEV_HasSignatures accepts a device only if this word and the tail signature
  // both match.
  DWORD dwSignature;                             // PDEV_SIGNATURE
  ULONG_PTR reserved[SVC_RESERVED_WORDS];        // word 1: the filter module's PDEV handle
  // Covers this block alone, not the whole PDEV. With 8-byte pointers it comes to 1480 bytes, of
  // which the services take 784 and the default handlers 592.
  DWORD cbSize;                                  // sizeof(DriverServices)
  // The state lies in the same allocation as the PDEV, at the address PDEV_PdlStateAddress
  // computes, so it must not be freed on its own.
  PVOID pPdlState;                               // the PDL module's state behind the fixed part
  // Embedded by value, so each device has its own copy of the table and a call needs no further
  // pointer to reach it.
  DriverServiceTable svc;                        // slots 0..97
  // Indexed by graphics slot number, not by service number. The entries have the generic type PFN
  // and must be cast to the handler's real signature before a call.
  PFN apfnDefault[SVC_DEFAULT_HANDLER_COUNT];    // defaults by graphics slot number
};

// Catches an entry added or removed without changing the count, but not two entries swapped or a
// changed signature, since the size stays the same. With 8-byte pointers it checks for 98 * 8 =
// 784 bytes.
static_assert(sizeof(DriverServiceTable) == SVC_SERVICE_COUNT * sizeof(PFN),
              "the service table is one entry point per slot");
// clang-format on

// What the model profile code reads of the PDL module that enabled its device, as plain data: the
// module's state, the model profile, the page and name fields, the device's private heap and the
// printer model id; and where its entries write.
//
// The PDL module keeps one ProfileView in its state and fills it when it enables the device, as
// soon as it holds the device's heap object and model id, before any profile entry runs; the
// device carries it (PDEV::pProfileView) until it is disabled. The pointers lead into the module's
// state, whose fields the module and the profile entries keep writing as the job goes on, so every
// reader sees them as they are at that moment; the model id does not change after enable. A test
// builds one as a literal.
#pragma once

#include "contracts/services/service_objects.h"
#include "model/profiles/model_profile.h"
#include "plat/basetypes.h"

struct PDEV;
struct PdlModuleState;

// Page fields of the PDL module state that the page set-up entries read and write; the PDL
// module keeps one of these in its state.
struct PdlPageFields {
  DWORD nupLayout;     // 0 = no N-up, else layout 1..26
  DWORD sizeModeFlag;  // the layout-mode word
  DWORD pageNumber;    // page counter of the job
  USHORT lastFrontOrientation;
  LONG originLeft;  // page origin in device units before the binding shift
  LONG originTop;
  LONG pageOriginX;  // page origin after the shift
  LONG pageOriginY;
  LONG nupCellOffsetX;
  LONG nupCellOffsetY;
  USHORT mediaId;       // media code of the current sheet; 0x16 = tab stock
  USHORT brandMediaId;  // brand-media id of the current sheet; 0 = none
  SHORT paperSourceId;  // the model's paper-source number
  SHORT paperSizeId;    // platform paper number
  DWORD shiftTrimFlag;
  LONG placementOffsetX;  // the page offsets the N-up placement adds to the page origin
  LONG placementOffsetY;
};

// Name fields of the PDL module state that the job and document name lines read.
inline constexpr int kEscapeNameChars = 33;
inline constexpr int kEscapeJobNameChars = 32;
struct PdlJobNameFields {
  const CHAR* documentNameCopy;                  // ANSI copy made at job start; null when the job has none
  CHAR escapeName[kEscapeNameChars + 1];         // escape name record, private escape 0x3003
  DWORD escapeNameWantsDocument;                 // 1: the record asks for the document name instead
  WCHAR escapeJobName[kEscapeJobNameChars + 1];  // second text of private escape 0x3001
};

// Where the profile entries write outside a job-section run: the PDL module's output stream, in
// PCL XL elements (composed with the typed emitter) and in PJL lines (the module's formatter: %s,
// %d, %ld; a line feed of the format goes out as CR LF).
struct ProfileSink {
  BOOL (*writeData)(PDEV* device, const void* data, DWORD length);
  BOOL (*printText)(PDEV* device, const char* format, ...);
};

struct ProfileView {
  PdlModuleState* state;    // opaque here; handed back to the module's own readers
  ModelProfile* profile;    // built, copied on a device reset and freed in place by the profile entries
  PdlPageFields* page;      // the page set-up fields of the page being set up
  PdlJobNameFields* names;  // the job's name fields
  // The device's private heap object (allocation flag 8 = zero-filled); null once the module
  // has released it at disable.
  HeapInterface* heap;
  DWORD modelId;              // the printer model id the module took at enable
  const ProfileSink* output;  // the module's output stream
};

// The heap object's zero-fill flag.
inline constexpr DWORD kProfileHeapZeroFill = 8;

// The device's view; null while no PDL module has enabled the device.
const ProfileView* PRF_View(PDEV* device);

PdlModuleState* PRF_State(PDEV* device);
ModelProfile* PRF_Profile(PDEV* device);
PdlPageFields* PRF_Page(PDEV* device);
PdlJobNameFields* PRF_Names(PDEV* device);
DWORD PRF_ModelId(PDEV* device);

const ProfileSink& PRF_Output(PDEV* device);

// A zero-filled block of the device's private heap; null on failure or without a heap.
void* PRF_Alloc(PDEV* device, SIZE_T bytes);
void PRF_Free(PDEV* device, void* block);  // a null block is ignored

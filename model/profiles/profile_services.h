// What the model profile code asks of the PDL module: its lookups over the model's tables. The
// core's values it reads through the driver services block at the head of the device
// (profile_device.h), the module's state and output through the device's ProfileView, the
// platform directly.
//
// The PDL module fills a ProfileServices table and sets it in each device it enables with
// PRF_SetServices; the table is constant afterwards. The device and the PDL module state
// stay opaque here: the profile code reaches their members only through this table.
#pragma once

#include "model/profiles/model_profile.h"
#include "model/profiles/profile_view.h"
#include "plat/basetypes.h"

struct PDEV;
struct PdlModuleState;

struct ProfileServices {
  // The PDL module's paper, media and paper-source operations over the model's tables: the
  // operations ask the module, so a job's packets, its header and its page stream agree.
  // The job-attribute size code of a paper id (0xFFFE when none; 19 and the paper's size in
  // tenths of a millimetre for a custom paper the model names no size for).
  void (*MapPaperSize)(PDEV* device, WORD paperId, WORD* code, LONG size[2]);
  // The size code of the job's user-defined page when it matches a size the model names.
  BOOL (*MatchPageSizeCode)(PDEV* device, WORD* code);
  BYTE (*LookupSourceCode)(PDEV* device, WORD sourceId);  // the source's tray code; 7 when none
  BYTE (*LookupBinCode)(PDEV* device, WORD sourceId);     // the same code; 11 when none
  // The two media codes of a medium: codes[0] the brand-media id, codes[1] the media id itself
  // when a brand is given, else the model's medium code for it (0xFE when none).
  void (*LookupMediaCode)(PDEV* device, WORD mediaId, WORD brandMediaId, WORD codes[2]);
  SHORT (*ClampOffset)(SHORT value, LONG limit);  // to -100..100 when the limit is 100, else -50..50
  BOOL (*UsesSpecialMedia)(PDEV* device);         // a sheet of the job takes media 4, 14, 15 or 22
  BOOL (*IsTabStock)(PDEV* device, WORD mediaCode, WORD brandMediaId);

  // The page as the device draws it, width and height in device dots, upright; FALSE when the
  // page size is not known yet.
  BOOL (*GetPageExtentDots)(PDEV* device, LONG extents[2]);
  // The page-header state of the page being started: the count entry 102 answered (0: none) and
  // the kind (1 on the first pages of the job, 2 later, 0 without a count).
  void (*GetPageKind)(PDEV* device, DWORD* count, BYTE* kind);
  DWORD (*GetDevmodeIcmMethod)(PDEV* device);  // dmICMMethod of the current devmode; 1
  SHORT (*GetDevmodeDuplex)(PDEV* device);     // dmDuplex of the current devmode; 1
};

// The device's table, held in the device: set when the PDL module enables it, read by every
// profile entry from the device it is handed.
void PRF_SetServices(PDEV* device, const ProfileServices* services);
const ProfileServices* PRF_Services(PDEV* device);

// The driver configuration interface: the method table through which the driver core asks the
// configuration object for everything configuration. It sits at the start of the object; its
// first word is its offset there (0), and every method takes the table pointer first.
#pragma once

#include "plat/basetypes.h"

// Lets the driver core reach configuration through function pointers, without naming the functions
// behind them. Paper and source lists, cached tables, devmodes and device options each have slots
// that hand out a pointer, report a size or fill a caller's buffer. Single values inside a devmode
// or the option data go through property slots, which take that data and an item id. Callers and
// the configuration object must agree on slot order, because a slot is found only by its position.
struct DEVMODEW;
struct FORM_INFO_1W;
struct PaperRecord;
struct PaperSourceRecord;
struct PrinterDescription;
struct DriverConfigInterface;

using DCI = DriverConfigInterface;

// Kinds of sub-objects (slot 1).
enum ConfigSubObjectKind : DWORD {
  CFGSUB_ResourceAccessor = 1,
  CFGSUB_FontSubstBuilder = 2,
  CFGSUB_ConfigFile = 4,
};

// Kinds of CFG_GetDevmode (slot 27).
enum ConfigDevmodeKind : DWORD {
  // These numbers differ in meaning from HostGetObjectKind: 2 is the default devmode here, while
  // HOSTGET_DevmodeOrCurrent is also 2. Don't pass one enum's value to the other interface.
  CFGDM_BuiltDefault = 1,
  CFGDM_Default = 2,
  CFGDM_Current = 3,
};

// Slot n lies at n times the pointer size, as the offset word is pointer-sized too: with 8-byte
// pointers GetDevmode, slot 27, is at byte 216. Inserting or reordering a member shifts the slots
// behind it for callers built with the old order.
struct DriverConfigInterface {
  // A method subtracts this word from the table pointer to find its object. That lets one body
  // serve this table and the host interface, whose offset differs.
  DWORD_PTR offset;  // byte offset of this table inside its configuration object: 0
  BOOL (*CreateSubObject)(DCI*, DWORD kind, void** object);                               // 1
  PCWSTR (*GetDefaultSettingsName)(DCI*);                                                 // 2
  PCWSTR (*GetInfoBlock)(DCI*);                                                           // 3
  void* (*GetExtensionTable)(DCI*);                                                       // 4
  HANDLE (*GetPrinterHandle)(DCI*);                                                       // 5
  void (*ReadUserLocale)(DCI*);                                                           // 6
  HMODULE (*GetResourceModule)(DCI*);                                                     // 7
  PCWSTR (*GetResourceModuleName)(DCI*);                                                  // 8
  BOOL (*TestHostFeature)(DCI*, DWORD mask);                                              // 9
  PCWSTR (*GetHostModuleName)(DCI*);                                                      // 10
  DWORD (*CallModuleSlot30)(DCI*, PCWSTR fontName);                                       // 11
  PaperRecord* (*GetPaperList)(DCI*, DWORD rebuild);                                      // 12
  DWORD (*GetPaperListSize)(DCI*, DWORD rebuild);                                         // 13
  // No capacity is passed, so the caller must provide room for the whole list beforehand.
  BOOL (*CopyPaperList)(DCI*, void* buffer, DWORD rebuild);                               // 14
  PaperSourceRecord* (*GetSourceList)(DCI*, DWORD rebuild);                               // 15
  DWORD (*GetSourceListSize)(DCI*, DWORD rebuild);                                        // 16
  BOOL (*CopySourceList)(DCI*, void* buffer, DWORD rebuild);                              // 17
  BYTE* (*GetCachedTable)(DCI*, DWORD kind, DWORD variant, DWORD rebuild);                // 18
  DWORD (*GetCachedTableSize)(DCI*, DWORD kind, DWORD variant, DWORD rebuild);            // 19
  BOOL (*CopyCachedTable)(DCI*, DWORD kind, void* buffer, DWORD variant, DWORD rebuild);  // 20
  BOOL (*WriteFontSubstTable)(DCI*, const BYTE* table);                                   // 21
  PrinterDescription* (*GetDescription)(DCI*);                                            // 22
  // The result is pointer-sized because some ids yield addresses: 0x20100E3 is section 2, form 1,
  // item 0xE3, the address of the layout records.
  ULONG_PTR (*GetDescProperty)(DCI*, DWORD id);                                           // 23
  BOOL (*GetDescList)(DCI*, DWORD kind, DWORD selector, void* buffer, DWORD size, DWORD* needed,
                      DWORD* count);                                                        // 24
  BOOL (*GetDescInfo)(DCI*, DWORD kind, void* buffer, DWORD size, DWORD* needed);           // 25
  BOOL (*GetDescFeature)(DCI*, DWORD flag, DWORD* value);                                   // 26
  DEVMODEW* (*GetDevmode)(DCI*, DWORD kind);                                                // 27
  DWORD (*GetDevmodeSize)(DCI*);                                                            // 28
  BOOL (*CopyDevmode)(DCI*, void* buffer, DWORD kind);                                      // 29
  BOOL (*MergeDevmode)(DCI*, DEVMODEW* a, DEVMODEW* b, DWORD mode);                         // 30
  DWORD (*GetExportDevmodeSize)(DCI*);                                                      // 31
  BOOL (*ImportDevmode)(DCI*, DEVMODEW* source, DEVMODEW* buffer);                          // 32
  BOOL (*ExportDevmode)(DCI*, DEVMODEW* devmode, void* buffer);                             // 33
  BYTE* (*GetDeviceOptions)(DCI*);                                                          // 34
  DWORD (*GetDeviceOptionsSize)(DCI*);                                                      // 35
  BOOL (*CopyDeviceOptions)(DCI*, void* buffer);                                            // 36
  BOOL (*WriteDeviceOptions)(DCI*, const BYTE* data);                                       // 37
  // blockId is a DevmodeBlock value. For item 0x20022, DM_BlockOf masks with 0xFF0000 and gives
  // 0x20000, the page setup block, where the field lies at offset 18.
  BYTE* (*FindDevmodeBlock)(DCI*, DEVMODEW* devmode, DWORD blockId);                        // 38
  // Takes a DevmodeItem id or an older property number: 0x20041 and 224 both name Resolution, a
  // 2-byte field.
  BOOL (*GetDevmodeProperty)(DCI*, DEVMODEW* devmode, DWORD id, void* buffer, DWORD size);  // 39
  // Success doesn't prove a change: the paper checksum items accept a write and ignore it, while
  // read-only items fail.
  BOOL (*SetDevmodeProperty)(DCI*, DEVMODEW* devmode, DWORD id, void* value, DWORD size);   // 40
  BOOL (*GetDeviceOptionProperty)(DCI*, void* data, DWORD item, void* out, DWORD width);    // 41
  // The value travels in a DWORD, not through a pointer as in the getter, so at most four bytes
  // can be set.
  BOOL (*SetDeviceOptionItem)(DCI*, void* data, DWORD item, DWORD value, DWORD width);      // 42
  DWORD (*DeviceCapabilities)(DCI*, PCWSTR deviceName, DWORD capability, PVOID output,
                              DEVMODEW* devmode);                      // 43
  BOOL (*SaveUserPaper)(DCI*);                                         // 44
  BOOL (*WriteUserPaper)(DCI*, DWORD width, DWORD length);             // 45
  DWORD (*ReadPreConfigStatus)(DCI*, DWORD kind, DWORD defaultValue);  // 46
  BOOL (*WritePreConfigStatus)(DCI*, DWORD kind, DWORD value);         // 47
  DWORD (*GetLastError)(DCI*);                                         // 48
  void (*SetLastError)(DCI*, DWORD code);                              // 49
  void (*StoreLastError)(DCI*);                                        // 50
  void (*RestoreLastError)(DCI*);                                      // 51
  void (*ClearLastError)(DCI*);                                        // 52
  void (*CopyLastError)(DCI*, DCI* other);                             // 53
  PCWSTR (*GetInfoString)(DCI*);                                       // 54
  BOOL (*GetConfigFileName)(DCI*, PCWSTR fileName, PWSTR outName, PWSTR outDirectory,
                            DWORD nameSize);  // 55
  BOOL (*ConvertDevmode)(DCI*, DWORD_PTR unused, DEVMODEW* source, void* buffer, DWORD* size,
                         DWORD mode);                          // 56
  // Slot numbers belong to one table: GetForms is 57 here but 27 in the host interface.
  FORM_INFO_1W* (*GetForms)(DCI*, DWORD* size, DWORD* count);  // 57
};

inline constexpr DWORD kDriverConfigMethodCount = 57;
// With 8-byte pointers this is 8 + 57 * 8 = 464 bytes. It catches a slot added without raising the
// count, but not two slots swapped, since the size stays the same.
static_assert(sizeof(DriverConfigInterface) == sizeof(DWORD_PTR) + kDriverConfigMethodCount * sizeof(void*),
              "the interface is the offset word followed by its entry points, nothing else");

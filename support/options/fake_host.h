// A configuration object reduced to what the model option module reaches through its host
// interface: one driver devmode with every private block, a printer description given as
// property values, a device options record, string resources and the library defaults the
// module chains to. Properties are read and written with the configuration library's rules.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "contracts/config/host_interface.h"
#include "config/qmd/qmd_description.h"
#include "plat/basetypes.h"

namespace options_test {

inline constexpr DWORD kDevmodeFixedSize = 1416;  // header and all eleven blocks
inline constexpr DWORD kDevmodeSize = kDevmodeFixedSize + 0x620;
inline constexpr DWORD kOptionsRecordSize = 36 + 0x638;

// What the tests choose of the printer description; the fake hands out a parsed description
// built from it.
struct FakeDescription {
  WORD modelId = 2047;
  WORD pdlKind = 0x200;
  DWORD colourState = 2;
  DWORD languageId = 0x409;
  WORD defaultColourMode = 0;
  std::u16string modelName = u"Kyrel Test Model";
  DWORD finishing[11] = {};
  WORD fontSetLetter = 0;
  DWORD boxNameState = 0;
  DWORD extraSourceState = 0;
  DWORD collationState = 0;
  DWORD secondBinGroupState = 0;
  DWORD offsetStackingState = 0;
  DWORD sourceOptionState = 0;
  std::vector<std::pair<SHORT, LONG>> valueRecords;  // {kind, value}
  bool operator==(const FakeDescription&) const = default;
};

class FakeHost {
 public:
  FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  HostInterface* host() { return &object_.iface; }
  static FakeHost* From(HostInterface* host);

  // A fresh devmode: zero public part, private header (model id from the description), block
  // offsets of all eleven blocks, zero blocks and settings block.
  void ResetDevmode();
  DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(devmode_.data()); }
  BYTE* devmodeBytes() { return devmode_.data(); }
  BYTE* settingsBlock() { return devmode_.data() + kDevmodeFixedSize; }
  BYTE* block(DWORD blockId);  // 0x20000 .. 0xC0000

  // Reads an item as the module would, for checks (0 when it fails).
  LONG Property(DWORD id, DWORD size);
  std::vector<BYTE> PropertyBytes(DWORD id, DWORD size);

  FakeDescription description;
  bool hasDescription = true;
  bool hasSettingsBlock = true;

  std::vector<BYTE> options;   // device options record: 36-byte header, module part at 36
  bool hasOptions = true;
  WORD deviceSetting207 = 0;
  bool deviceSetting207Readable = true;

  std::map<UINT, std::u16string> strings;
  // Printer-data values the module wrote, by name.
  std::map<std::u16string, std::vector<BYTE>> printerData;
  BOOL mergePublicResult = TRUE;
  int mergePublicCalls = 0;

  struct PropertyWrite {
    DWORD id;
    DWORD size;
  };
  std::vector<PropertyWrite> writes;

 private:
  struct Object {
    DWORD_PTR tag;
    HostInterface iface;
    FakeHost* owner;
  };
  Object object_{};
  std::vector<BYTE> devmode_;
  PrinterDescription parsed_{};
  FakeDescription parsedFrom_{};
  std::vector<ValueRecordEntry> parsedRecords_;
  bool parsedValid_ = false;

 public:
  const PrinterDescription* ParsedDescription();
};

}  // namespace options_test

/*
 * Creates and refreshes the module's private block, a byte record whose fields are reached by
 * offset and width. Creation clears the block, sets the common defaults and applies the model's
 * initial rows; refresh first checks that the stored options belong to the present model, then
 * renews the version and the three rule words. Both take the model id and PDL kind from
 * MDL_GetPrinterFacts.
 */
#include "config/options/private_block.h"

#include <cstring>

#include "config/options/devmode_property.h"
#include "config/options/host_calls.h"
#include "config/options/little_endian.h"
#include "config/options/model_rules.h"
#include "config/options/module_functions.h"
#include "config/options/printer_facts.h"
#include "config/options/private_block_layout.h"
using namespace private_field;

DWORD GetPrivateField(const BYTE* block, const PrivateField& field, std::size_t index) {
  // The index counts elements, not bytes: element 3 of a 2-byte field at offset 100 is read at
  // 106. It is not compared with the field's count, so callers must keep it in range.
  const BYTE* p = block + field.offset + field.width * index;
  switch (field.width) {
    case 1: return p[0];
    case 2: return LoadLe16(p);
    default: return LoadLe32(p);
  }
}

void SetPrivateField(BYTE* block, const PrivateField& field, DWORD value, std::size_t index) {
  StoreLe(block + field.offset + field.width * index, value, field.width);
}

namespace {

// Every model's block starts from these; its own rows (the model data) set the rest.
constexpr DWORD kDefaultDeviceClassWord = 0x2;
constexpr int kInitialOptionBit = 1;

}  // namespace

void MDL_ComputeCapabilities(BYTE* block, LONG model, WORD pdlKind, DWORD localeWord) {
  // Read before the new word is stored, because two of its bits are merged in below. With an old
  // word of 0x3 and a rule result of 0x20, the new word is 0x23, or 0x22 on a Japanese locale.
  const DWORD oldCap = GetPrivateField(block, CapabilityWord);
  CapabilityWords w = MDL_RefreshRuleWords(block, model, pdlKind);
  if (localeWord == kLocaleJapanese) {
    w.capability &= ~0x1u;
  } else if (oldCap & 0x1) {
    w.capability |= 0x1;
  }
  if (oldCap & 0x2) w.capability |= 0x2;
  SetPrivateField(block, CapabilityWord, w.capability);
  SetPrivateField(block, FeatureWord, w.feature);
  SetPrivateField(block, ExtraWord, w.extra);
}

void MDL_FillInitialPrivateBlock(BYTE* block, LONG model, WORD pdlKind) {
  std::memset(block, 0, kPrivateBlockSize);
  SetPrivateField(block, BlockVersion, kPrivateBlockVersion);
  SetPrivateField(block, DeviceClassWord, kDefaultDeviceClassWord);
  MDL_SetSingleBit(block + OptionBitSet.offset, kInitialOptionBit);
  // Runs last, so that the model's rows work on a cleared block with the defaults in place and can
  // override them.
  MDL_ApplyInitialRules(block, model, pdlKind);
}

BOOL MDL_InitPrivateBlock(HostInterface* host, BYTE* deviceOptions) {
  PrinterFacts facts;
  MDL_GetPrinterFacts(host, &facts);
  BYTE* block = static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_ModulePrivateBlock, deviceOptions));
  if (deviceOptions != nullptr) {
    StoreLe32(deviceOptions + kOptionsHeaderSignature,
              (static_cast<DWORD>(static_cast<WORD>(facts.modelId)) << 16) | kPrivateBlockSignatureLow);
    StoreLe16(deviceOptions + kOptionsHeaderModuleSize, kPrivateBlockSize);
  }
  if (block != nullptr) MDL_FillInitialPrivateBlock(block, facts.modelId, facts.pdlKind);
  return TRUE;
}

BOOL MDL_RefreshPrivateBlock(HostInterface* host, BYTE* storedOptions, DWORD layoutKind) {
  if (layoutKind == 1) return FALSE;
  PrinterFacts facts;
  MDL_GetPrinterFacts(host, &facts);
  DWORD signature = 0;
  if (!HostGetDeviceOptionProperty(host, storedOptions, 0x102, &signature, 4)) return FALSE;
  // The high half must be the present model's id, so options stored for another model are refused.
  // The cast matters for negative ids: without it 0x8001 would widen to 0xFFFF8001 and never
  // match.
  if ((signature >> 16) != static_cast<WORD>(facts.modelId) || (signature & 0xFFFF) != kPrivateBlockSignatureLow)
    return FALSE;
  BYTE* block = static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_ModulePrivateBlock, storedOptions));
  if (block == nullptr) return FALSE;
  SetPrivateField(block, BlockVersion, kPrivateBlockVersion);
  MDL_ComputeCapabilities(block, facts.modelId, facts.pdlKind, facts.localeWord);
  return TRUE;
}

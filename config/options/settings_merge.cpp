/*
 * Merges one devmode's settings into another, then resets values that the model, its options or
 * other settings rule out. MDL_MergeSettings builds a heap context holding both devmodes and their
 * settings blocks, and every step reads and writes through it. Output paper goes first because it
 * rewrites both devmodes, which later steps read. Output mode and model rules follow, and a failed
 * model rule skips everything after it. Form steps copy the settings fields before judging them,
 * and the account table is loaded only once finishing has succeeded.
 */
#include "config/options/settings_merge.h"

#include <cstring>

#include "config/qmd/qmd_description.h"
#include "config/options/devmode_property.h"
#include "config/options/host_calls.h"
#include "config/options/model_id_sets.h"
#include "contracts/config/devmode_items.h"
#include "model_data/model_id_set_data.h"
#include "config/options/module_functions.h"
#include "config/options/printer_facts.h"
#include "config/options/private_block_layout.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_merge_access.h"
#include "plat/heap.h"
using namespace private_field;

using namespace settings_field;

namespace {

// In DEVMODEW, 32 wide characters and two words come before this one: 64 + 2 + 2 = 68.
inline constexpr DWORD kPublicDmSize = 68;         // u16: bytes of the public part
inline constexpr DWORD kPublicDmDriverExtra = 70;  // u16: bytes of the private part

// Document paper properties and the output paper properties they are copied to.
struct PaperProp {
  // The size is in bytes and must not exceed 16, the room MDL_MergeOutputPaper gives each value.
  DWORD from, to, size;
};
constexpr PaperProp kPaperProps[] = {
    {DM_Id(DevmodeItem::DocumentPaperKind), DM_Id(DevmodeItem::OutputPaperKind), 2},
    {DM_Id(DevmodeItem::DocumentPaperId), DM_Id(DevmodeItem::OutputPaperId), 2},
    {DM_Id(DevmodeItem::DocumentPaperSize), DM_Id(DevmodeItem::OutputPaperSize), 8},
    {DM_Id(DevmodeItem::DocumentPrintableArea), DM_Id(DevmodeItem::OutputPrintableArea), 16}};

LONG ModelOf(const DEVMODEW* devmode) { return MergeModelOf(devmode); }
bool OutputPaperOption(SettingsMergeContext* c, void* record, bool* readable = nullptr) {
  return MergeOutputPaperIsTwo(c, record, readable);
}
DWORD PrivateWord(const SettingsMergeContext* c, const PrivateField& field) { return MergePrivateWord(c, field); }
DWORD DescriptionFeature(const SettingsMergeContext* c, DWORD feature) { return MergeDescriptionFeature(c, feature); }

// Copies all f.count elements as they are; text that needs a guaranteed end goes through
// CopyBoundedText.
void CopyField(SettingsMergeContext* c, const SettingsField& f) {
  for (std::size_t i = 0; i < f.count; ++i)
    SetSettingsField(c->destinationSettings, f, GetSettingsField(c->sourceSettings, f, i), i);
}

// A wide text field copied within `bound` characters, always terminated.
void CopyBoundedText(SettingsMergeContext* c, const SettingsField& f, std::size_t bound) {
  // The bound counts the terminator, so 33 keeps at most 32 characters, and fewer if the field
  // itself is shorter. After the first zero the loop goes on writing zeros to the field's end, so
  // no old text stays behind in the destination.
  const std::size_t limit = bound < f.count ? bound : f.count;
  bool ended = false;
  for (std::size_t i = 0; i < f.count; ++i) {
    LONG ch = ended || i + 1 >= limit ? 0 : GetSettingsField(c->sourceSettings, f, i);
    if (ch == 0) ended = true;
    SetSettingsField(c->destinationSettings, f, ch, i);
  }
}

// Modes the options do not permit fall back to 1 in the destination; the source is left alone.
void OutputModeRules(SettingsMergeContext* c) {
  DEVMODEW* d = c->destination;
  const DWORD wordB = PrivateWord(c, OptionWordB);
  const DWORD wordC = PrivateWord(c, OptionWordC);
  auto mode = [&] { return MDL_GetDevPropWord(c->host, d, DM_Id(DevmodeItem::OutputMode), 2) & 0xFFFF; };
  auto set = [&](DWORD v) { MDL_SetDevPropWord(c->host, d, DM_Id(DevmodeItem::OutputMode), v, 2); };
  if (DescriptionFeature(c, 13) == 1 && !(wordC & 8) && !(wordB & 8) && mode() == 4) set(1);
  if (!(wordB & 8)) {
    DWORD m = mode();
    // Assigning m inside the call keeps it in step with the property, so the tests below see the
    // new mode.
    if (DescriptionFeature(c, 26) == 1 && m == 5) set(m = 1);
    if (DescriptionFeature(c, 27) == 1 && m == 0x10) set(m = 1);
    if (DescriptionFeature(c, 24) == 1 && m == 0x40) set(1);
  }
  // Read again because the rules above may have changed it. Here 0x20 is tested as a bit, not as a
  // whole value: 0x20 becomes 1, and 0x24 becomes 5.
  const DWORD m = mode();
  if ((m & 0x20) && OutputPaperOption(c, c->deviceOptions)) set((m & ~0x20u) | 1);
}

// FALSE when the option the rule needs cannot be read.
BOOL ModelRules(SettingsMergeContext* c) {
  const LONG model = ModelOf(c->source);
  DEVMODEW* d = c->destination;
  auto staple = [&] { return MDL_GetDevPropWord(c->host, d, DM_Id(DevmodeItem::SpecialPages), 1) & 0xFF; };
  auto clear = [&] { MDL_SetDevPropWord(c->host, d, DM_Id(DevmodeItem::SpecialPages), 0, 1); };
  // The sets are tried in order and only the first that holds the model applies, so a model in two
  // sets follows the earlier rule.
  if (ModelIn(model, model_sets::kStapleMode3NeedsPaperOption)) {
    if (OutputPaperOption(c, c->deviceOptions) && staple() == 3) clear();
  } else if (ModelIn(model, model_sets::kStapleModes34NeedOneSide)) {
    bool readable = false;
    // This rule alone asks with a null record and checks whether the answer could be read; FALSE
    // here makes the whole merge fail.
    const bool two = OutputPaperOption(c, nullptr, &readable);
    if (!readable) return FALSE;
    const DWORD s = staple();
    if (two && (s == 3 || s == 4)) clear();
  } else if (ModelIn(model, model_sets::kStapleMode4NeedsDuplexUnit)) {
    const bool two = OutputPaperOption(c, c->deviceOptions);
    // Value 4 survives only with bit 0 of OptionWordB on and the paper option not two.
    if (staple() == 4 && (!(PrivateWord(c, OptionWordB) & 1) || two)) clear();
  }
  return TRUE;
}

}  // namespace

// Does nothing unless the paper option is two. Changes go to source and destination alike, so
// later steps see the same values whichever one they read.
BOOL MDL_MergeOutputPaper(SettingsMergeContext* c) {
  if (!OutputPaperOption(c, c->deviceOptions)) return TRUE;
  HostInterface* h = c->host;
  const DWORD flags = MDL_GetDevPropWord(h, c->source, DM_Id(DevmodeItem::PageOptionFlags), 4);
  if (flags & 2) {
    BYTE values[4][16] = {};
    // All four values are read before anything is written, into a zeroed buffer.
    for (DWORD i = 0; i < 4; ++i) MDL_GetDevProp(h, c->source, kPaperProps[i].from, values[i], kPaperProps[i].size);
    // The destination takes the source's whole flag word, less bit 2: source flags 7 give 5 in
    // both. Clearing the bit marks the document paper as already carried over.
    for (DEVMODEW* dm : {c->destination, c->source})
      MDL_SetDevPropWord(h, dm, DM_Id(DevmodeItem::PageOptionFlags), flags & ~2u, 4);
    for (DEVMODEW* dm : {c->destination, c->source})
      for (DWORD i = 0; i < 4; ++i) MDL_SetDevProp(h, dm, kPaperProps[i].to, 0, values[i], kPaperProps[i].size);
    for (DEVMODEW* dm : {c->destination, c->source})
      MDL_SetDevPropWord(h, dm, DM_Id(DevmodeItem::ScalePercent), 100, 2);
  }
  const DWORD scaling = MDL_GetDevPropWord(h, c->source, DM_Id(DevmodeItem::PageArrangement), 1) & 0xFF;
  // This applies whether or not the flag above was set: arrangements 1 and 3 go back to 0 at 100
  // percent scale.
  if (scaling == 1 || scaling == 3) {
    for (DEVMODEW* dm : {c->destination, c->source}) {
      MDL_SetDevPropWord(h, dm, DM_Id(DevmodeItem::PageArrangement), 0, 1);
      MDL_SetDevPropWord(h, dm, DM_Id(DevmodeItem::ScalePercent), 100, 2);
    }
  }
  return TRUE;
}

BOOL MDL_FormKind2Supported(SettingsMergeContext* c) {
  const LONG m = ModelOf(c->destination);
  if (ModelIn(m, model_sets::kFormKind2)) return TRUE;
  return ModelIn(m, model_sets::kFormKindsByAccountSwitch) && PrivateWord(c, AccountSwitch) == 1;
}

BOOL MDL_FormKind1Supported(SettingsMergeContext* c) {
  const LONG m = ModelOf(c->destination);
  if (ModelIn(m, model_sets::kFormKind1)) return TRUE;
  // Returning here means a model in the capability set is judged by that bit alone and never
  // reaches the account switch. A CapabilityWord of 6 passes, 3 does not.
  if (ModelIn(m, model_sets::kFormKind1ByCapability)) return (PrivateWord(c, CapabilityWord) & 4) != 0;
  return ModelIn(m, model_sets::kFormKindsByAccountSwitch) && PrivateWord(c, AccountSwitch) == 1;
}

// Without both settings blocks nothing is copied and the devmode's job file mode is not checked
// either. Otherwise the fields are copied first, and the checks below read the destination's
// copies.
BOOL MDL_ReconcileFormMode(SettingsMergeContext* c) {
  if (c->sourceSettings == nullptr || c->destinationSettings == nullptr) return TRUE;
  for (const SettingsField& f : {FormUseKind, DocNameMode, BoxStoreMode, BoxNumber}) CopyField(c, f);
  CopyBoundedText(c, DocNameText, 65);
  for (const SettingsField& f : {Sec7Field6, Sec7Field7, Sec7Field8, Sec7Field9, Sec7Field10, Sec7Field11, Sec7Field12,
                                 Sec7Field13, Sec7Field15})
    CopyField(c, f);
  CopyBoundedText(c, CompositeFormName, 65);

  HostInterface* h = c->host;
  DEVMODEW* d = c->destination;
  BYTE* s = c->destinationSettings;
  const DWORD allowed = MDL_GetDevPropWord(h, d, DM_Id(DevmodeItem::RenderPath), 1) & 0xFF;
  const DWORD form = MDL_GetDevPropWord(h, d, DM_Id(DevmodeItem::JobFileMode), 1) & 0xFF;
  auto clear = [&] { MDL_SetDevPropWord(h, d, DM_Id(DevmodeItem::JobFileMode), 0, 1); };
  auto outputMode = [&] { return MDL_GetDevPropWord(h, d, DM_Id(DevmodeItem::OutputMode), 2); };
  const LONG field1 = GetSettingsField(s, FormUseKind);
  const LONG field2 = GetSettingsField(s, DocNameMode);
  // Job file mode 1 is checked against DocNameMode and mode 2 against FormUseKind. Any rule that
  // fails sets the job file mode to 0.
  if (form == 1) {
    if (field2 == 0 && allowed == 1) clear();
    if (field2 == 1) {
      if (!MDL_FormKind1Supported(c)) clear();
      // The mask 0x14 covers output mode bits 0x04 and 0x10, while the matching test under job
      // file mode 2 looks at 0x04 only.
      if (outputMode() & 0x14) clear();
    }
  } else if (form == 2) {
    if (field1 == 0 && allowed == 1) clear();
    if (field1 == 1) {
      if (!MDL_FormKind1Supported(c)) clear();
      if (outputMode() & 0x4) clear();
    }
    if (field1 == 2) {
      if (allowed == 1) clear();
      if (!MDL_FormKind2Supported(c)) clear();
    }
  }
  // The devmode was judged above by the kinds as copied; now kinds the model does not support are
  // zeroed in the settings block as well.
  if (GetSettingsField(s, FormUseKind) == 2 && !MDL_FormKind2Supported(c)) SetSettingsField(s, FormUseKind, 0);
  if (GetSettingsField(s, FormUseKind) == 1 && !MDL_FormKind1Supported(c)) SetSettingsField(s, FormUseKind, 0);
  if (GetSettingsField(s, DocNameMode) == 1 && !MDL_FormKind1Supported(c)) SetSettingsField(s, DocNameMode, 0);
  const LONG field15 = GetSettingsField(s, Sec7Field15);
  // One of the two low bits must be on. If neither is, US English gets 1 and any other language,
  // or no description, gets 2; a value of 8 becomes 9 or 10.
  if (!(field15 & 3)) {
    const auto* desc = static_cast<const PrinterDescription*>(c->description);
    const bool english = desc != nullptr && desc->general.languageId == kLocaleEnglishUs;
    SetSettingsField(s, Sec7Field15, field15 | (english ? 1 : 2));
  }
  return TRUE;
}

BOOL MDL_CopySection8(SettingsMergeContext* c) {
  if (c->sourceSettings == nullptr || c->destinationSettings == nullptr) return TRUE;
  // The whole section, alignment bytes included, is one run of the block.
  const DWORD from = LoginMode.offset;
  // The end is the last field's offset plus its width times its count. A field placed between
  // LoginMode and CoverCustomHeight is copied without a change here; one placed outside them is
  // not.
  const DWORD to = CoverCustomHeight.offset + SettingsTypeWidth(CoverCustomHeight.typeCode) * CoverCustomHeight.count;
  for (DWORD i = from; i < to; ++i) c->destinationSettings[i] = c->sourceSettings[i];
  return TRUE;
}

BOOL MDL_CopySection5(SettingsMergeContext* c) {
  if (c->sourceSettings == nullptr || c->destinationSettings == nullptr) return TRUE;
  CopyBoundedText(c, SecureUser, 33);
  // At most 15 characters are kept, as the bound includes the terminator.
  CopyBoundedText(c, SecurePassword, 16);
  CopyField(c, Sec5Field3);
  CopyBoundedText(c, Sec5Field4, 33);
  return TRUE;
}

BOOL MDL_CopySection2(SettingsMergeContext* c) {
  if (c->sourceSettings == nullptr || c->destinationSettings == nullptr) return TRUE;
  for (const SettingsField& f : {MailboxNumbers, MailboxCount, DestinationName, DestinationNumber}) CopyField(c, f);
  return TRUE;
}

// Returns FALSE for a null argument, a failed allocation, a source that is too short, or a failed
// model or finishing rule. In the last two cases the destination may already be partly changed, so
// a caller cannot take FALSE to mean it is untouched.
BOOL MDL_MergeSettings(HostInterface* host, DEVMODEW* source, DEVMODEW* destination, DWORD mode) {
  if (host == nullptr || source == nullptr || destination == nullptr) return FALSE;
  auto* privateBlock = static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_ModulePrivateBlock, nullptr));
  const void* description = HostGetObject(host, HOSTOBJ_PrinterDescription, nullptr);
  auto* c =
      static_cast<SettingsMergeContext*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SettingsMergeContext)));
  if (c == nullptr) return FALSE;
  // The rules rewrite some source values on their way to the destination; the source may be an
  // application's buffer or a cached devmode, so they work on a private copy of it.
  const DWORD sourceBytes =
      static_cast<DWORD>(DevmodeU16(source, kPublicDmSize)) + DevmodeU16(source, kPublicDmDriverExtra);
  // A source too short to hold the private header takes the same exit as a failed allocation. The
  // size comes from the devmode's own two length words, for example 220 + 1000 = 1220 bytes.
  auto* scratch = sourceBytes >= devmode_offset::kPrivateHeaderEnd
                      ? static_cast<DEVMODEW*>(HeapAlloc(GetProcessHeap(), 0, sourceBytes))
                      : nullptr;
  if (scratch == nullptr) {
    HeapFree(GetProcessHeap(), 0, c);
    return FALSE;
  }
  std::memcpy(scratch, source, sourceBytes);
  // From here on source means the copy, so the settings block requested below is the copy's and
  // the caller's buffer is not written.
  source = scratch;
  c->destination = destination;
  c->source = source;
  c->deviceOptions = static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_DeviceOptions, nullptr));
  c->host = host;
  c->description = description;
  c->destinationSettings = static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_ModuleSettingsBlock, destination));
  c->sourceSettings = static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_ModuleSettingsBlock, source));
  c->privateBlock = privateBlock;
  // Only the low 16 bits are kept, so the test for mode 1 further down sees 0x10001 as 1.
  c->mode = static_cast<WORD>(mode);

  BOOL result = TRUE;
  MDL_MergeOutputPaper(c);
  // Without a device options record the output mode is left as the destination has it.
  if (c->deviceOptions != nullptr) OutputModeRules(c);
  if (!ModelRules(c)) {
    result = FALSE;
  } else {
    MDL_ReconcileFormMode(c);
    MDL_ReconcileQuality(c);
    MDL_ReconcileLayout(c);
    MDL_ReconcileSourcesAndMedia(c);
    MDL_CopySection8(c);
    // In mode 1 the destination keeps its own values for sections 5 and 2.
    if (c->mode != 1) {
      MDL_CopySection5(c);
      MDL_CopySection2(c);
    }
    if (!MDL_ReconcileFinishing(c))
      result = FALSE;
    else
      MDL_LoadAccountTable(c);
  }
  // Failed rules also come through here, so both blocks are freed on every path that got past the
  // allocations.
  HeapFree(GetProcessHeap(), 0, scratch);
  HeapFree(GetProcessHeap(), 0, c);
  return result;
}

// The paper list: the description's papers, then the spooler forms that fit the printer, and the
// user-defined paper (id 256) at the size the user last chose.
#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_printer.h"
#include "config/object/config_tables.h"
#include "config/object/paper_forms.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"
#include "plat/codepage.h"

namespace {

// Record flag bits for the description paper's finishing availability words, in word order.
constexpr DWORD kFinishingBits[QMD_FIN_COUNT] = {0x400,    0x8000,   0x10000, 0x20000, 0x40000, 0x80000,
                                                 0x100000, 0x200000, 0x800,   0x3000,  0x4000};

// Keeps at most 31 characters so that the zero fill always leaves a terminator; fromChars bounds
// the read when the source has none.
void CopyName(WCHAR (&to)[32], const WCHAR* from, SIZE_T fromChars) {
  std::memset(to, 0, sizeof to);
  for (SIZE_T i = 0; i < 31 && i < fromChars && from[i] != 0; ++i) to[i] = from[i];
}

// The id is compared as a WORD, so ids above 0x7FFF, negative as SHORT, still match.
const PaperEntry* DescriptionPaper(const PrinterDescription* d, SHORT paperId) {
  for (WORD i = 0; i < d->device.papers.count; ++i)
    if (d->device.papers.items[i].paper == static_cast<WORD>(paperId)) return &d->device.papers.items[i];
  return nullptr;
}

// The default 255 stands for a missing udpEnable and gives FALSE. A stored 0 succeeds with a zero
// size, which the caller ignores; otherwise both dimensions must be non-zero.
BOOL DM_ReadUserPaper(ConfigObject* o, LONG* width, LONG* length) {
  DWORD enable = DM_ReadPrinterDword(o, u"udpEnable", 255);
  if (enable == 255) return FALSE;
  if (enable == 0) {
    *width = *length = 0;
    return TRUE;
  }
  *width = static_cast<LONG>(DM_ReadPrinterDword(o, u"udpWidth", 0));
  *length = static_cast<LONG>(DM_ReadPrinterDword(o, u"udpLength", 0));
  return *width != 0 && *length != 0;
}

// Patches the size into the finished list. The early returns leave userPaperState below 2, so
// DM_GetPaperList tries again on its next call; once a size is known the state becomes 2 even if
// the list has no record to patch.
void DM_ApplyUserPaper(ConfigObject* o) {
  LONG width = 0;
  LONG length = 0;
  if (o->userPaperSource == 2) {
    width = o->userPaperWidth;
    length = o->userPaperLength;
  } else if (!DM_ReadUserPaper(o, &width, &length)) {
    return;
  }
  if (width == 0 || length == 0) return;
  const DWORD count = o->paperListSize / sizeof(PaperRecord);
  PaperRecord* record = nullptr;
  for (DWORD i = 0; i < count && o->paperList[i].paperId != 0; ++i) {
    // Tests paperId rather than kind, because form records carry the user-defined kind as well.
    if (o->paperList[i].paperId == kUserDefinedPaperId) {
      record = &o->paperList[i];
      break;
    }
  }
  if (record != nullptr) {
    if (const PaperEntry* paper = DescriptionPaper(o->description, kUserDefinedPaperId)) {
      const QmdBox& m = paper->geometry.margins;
      record->width = width;
      record->length = length;
      // The area holds edges: with width 1000 and a right margin of 50, area[2] is 950.
      record->area[0] = static_cast<LONG>(m.left);
      record->area[1] = static_cast<LONG>(m.top);
      record->area[2] = width - static_cast<LONG>(m.right);
      record->area[3] = length - static_cast<LONG>(m.bottom);
    }
  }
  o->userPaperState = 2;
}

}  // namespace

// A null paper yields no flags, which is what form records get when the description has no paper
// 256. PAPERREC_OPTION2_ZERO works the other way round from the rest: it is set when the option is
// zero.
DWORD DM_PaperCapFlags(const PaperEntry* paper) {
  if (paper == nullptr) return 0;
  DWORD flags = 0;
  if (paper->options[0] != 0) flags |= PAPERREC_NOT_OUTPUT;
  if (paper->options[1] == 0) flags |= PAPERREC_OPTION2_ZERO;
  if (paper->finishingSwitch != QMD_STATE_DISABLE) {
    for (int i = 0; i < QMD_FIN_COUNT; ++i)
      if (paper->finishing[i] != 0) flags |= kFinishingBits[i];
  }
  return flags;
}

// Bitwise CRC with the reflected polynomial 0xA001, initial value 0 and no final inversion. The
// single byte 0x01 gives 0xC0C1, and empty input gives 0.
WORD DM_Crc16Arc(const BYTE* data, SIZE_T size) {
  WORD crc = 0;
  for (SIZE_T i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<WORD>((crc >> 1) ^ 0xA001) : static_cast<WORD>(crc >> 1);
  }
  return crc;
}

// Uses paperId only when no record is passed, looking it up in the cached list. A result of 0 can
// mean no list, no such paper, or an empty or unconvertible name. The CRC is taken over the ANSI
// form of the name, so it can differ between code pages.
WORD DM_PaperNameCrc(ConfigObject* o, const PaperRecord* record, SHORT paperId) {
  if (record == nullptr) {
    PaperRecord* list = DM_GetPaperList(o, 0);
    if (list == nullptr) return 0;
    const DWORD count = o->paperListSize / sizeof(PaperRecord);
    for (DWORD i = 0; i < count && list[i].kind > 0; ++i) {
      if (list[i].paperId == paperId) {
        record = &list[i];
        break;
      }
    }
    if (record == nullptr) return 0;
  }
  // One character more than the record's name, so a name filling its whole field is still
  // terminated.
  WCHAR name[33] = {};
  std::memcpy(name, record->name, sizeof record->name);
  char ansi[2 * 32 + 2] = {};
  int n = WideCharToMultiByte(GetACP(), 0, name, -1, ansi, sizeof ansi - 1, nullptr, nullptr);
  SIZE_T length = n > 0 ? std::strlen(ansi) : 0;
  return DM_Crc16Arc(reinterpret_cast<const BYTE*>(ansi), length);
}

// Returns a heap block that the caller owns, or null if the description, the forms or the memory
// cannot be had.
PaperRecord* DM_BuildPaperList(HostInterface* host, DWORD* size) {
  ConfigObject* o = CFG_FromHost(host);
  const PrinterDescription* d = CFG_GetDescriptionCached(o);
  if (d == nullptr) return nullptr;
  FormQualification forms{};
  if (!DM_QualifyForms(o, &forms)) return nullptr;
  const DWORD papers = d->device.papers.count;
  // One record more than is filled: 20 papers and 3 qualifying forms allocate 24, and the last is
  // not written here.
  const SIZE_T count = static_cast<SIZE_T>(papers) + forms.qualifying + 1;
  auto* list = static_cast<PaperRecord*>(CFG_Alloc(count * sizeof(PaperRecord)));
  if (list == nullptr) return nullptr;
  const PaperEntry* userPaper = nullptr;
  for (DWORD i = 0; i < papers; ++i) {
    const PaperEntry& paper = d->device.papers.items[i];
    PaperRecord& r = list[i];
    r.kind = static_cast<SHORT>(paper.paper);
    r.paperId = static_cast<SHORT>(paper.paper);
    CopyName(r.name, paper.name, 64);
    // Has to come after CopyName, since it may replace the description's name with the spooler's.
    if (paper.paper < 256) DM_NameFromBuiltInForm(o, &forms, paper.paper, &r);
    // Remembered because the form records take their capability flags from this paper.
    if (paper.paper == 256) userPaper = &paper;
    r.width = static_cast<LONG>(paper.geometry.size.a);
    r.length = static_cast<LONG>(paper.geometry.size.b);
    r.area[0] = static_cast<LONG>(paper.geometry.margins.left);
    r.area[1] = static_cast<LONG>(paper.geometry.margins.top);
    r.area[2] = r.width - static_cast<LONG>(paper.geometry.margins.right);
    r.area[3] = r.length - static_cast<LONG>(paper.geometry.margins.bottom);
    r.flags = DM_PaperCapFlags(&paper);
  }
  if (d->device.customSizes.count > 0) DM_AddFormPapers(o, &forms, list + papers, forms.qualifying, userPaper);
  if (size != nullptr) *size = static_cast<DWORD>(count * sizeof(PaperRecord));
  return list;
}

// Returns the cached list, which the object owns; a rebuild invalidates pointers obtained earlier.
PaperRecord* DM_GetPaperList(ConfigObject* o, DWORD rebuild) {
  if (CFG_GetDescriptionCached(o) == nullptr) return nullptr;
  if (rebuild != 0) {
    o->paperList.Reset();
    o->paperListSize = 0;
    o->userPaperState = 0;
    // The forms go too, because qualification leaves marks, turned sizes and replaced areas in
    // that buffer.
    o->forms.Reset();
    o->formsSize = 0;
    o->formsCount = 0;
  }
  if (o->paperList == nullptr) {
    auto build = CFG_ModuleSlot<PFN_HOST_BuildPaperList>(o, MDLFN_BuildPaperList);
    if (build == nullptr) return nullptr;
    DWORD size = 0;
    PaperRecord* list = build(&o->host, &size);
    if (list == nullptr) return nullptr;
    // The list is walked by its size; a size that does not hold whole records is refused.
    if (size < sizeof(PaperRecord) || size % sizeof(PaperRecord) != 0) {
      CFG_HeapFree(list);
      return nullptr;
    }
    // Stored before the user paper is applied, as DM_ApplyUserPaper walks the object's list.
    o->paperList.Reset(list);
    o->paperListSize = size;
  }
  if (o->userPaperState < 2) DM_ApplyUserPaper(o);
  return o->paperList;
}

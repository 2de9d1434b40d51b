/*
 * Sorts a devmode by reading it in stages, each proving enough bytes for the next.
 * DM_ClassifyDevmodeBytes picks the ANSI or wide layout from dmSize and compares the declared
 * total with the buffer; ClassifyPrivate then judges the private part through the offset table of
 * that layout. A private part that fails a check lowers the result to public-only instead of
 * refusing the devmode. The convert flag is settled last, and DM_DeclaredDevmodeSize expects the
 * kind and character set found here.
 */
#include "config/devmode/devmode_classify.h"

#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"

namespace {

// Positions of the classified fields, wide layout and ANSI layout.
struct ClassifyOffsets {
  // Byte positions from the start of the devmode, except minimumTotal: the total size must exceed
  // it, so that the last field read lies inside. In the ANSI layout that field ends at 228 + 2 =
  // 230, and the bound is 229.
  DWORD size, driverExtra, signature, formFlags, version, sectionBytes, moduleBytes, pdlId, extensionBytes, tagCount,
      moduleTags, extensionTags, minimumTotal;
};
constexpr ClassifyOffsets kWide = {68, 70, 220, 240, 244, 248, 250, 252, 322, 332, 334, 336, 339};
constexpr ClassifyOffsets kAnsi = {36, 38, 148, 168, 170, 174, 176, 178, 216, 224, 226, 228, 229};

inline constexpr DWORD kMinimumReadable = 72;  // through the wide dmDriverExtra

WORD ClassifyPrivate(const BYTE* p, const ClassifyOffsets& o, WORD charset, WORD referencePdlId, WORD objectCharset) {
  const DWORD dmSize = DM_LoadU16(p + o.size);
  const DWORD driverExtra = DM_LoadU16(p + o.driverExtra);
  // Must come before the reads below, which rely on this total.
  if (dmSize + driverExtra <= o.minimumTotal) return DMKIND_PublicOnly;
  static constexpr BYTE kSignature[6] = {'K', 'y', 'r', 'e', 'l', 0};
  if (std::memcmp(p + o.signature, kSignature, sizeof kSignature) != 0) return DMKIND_PublicOnly;
  if ((DM_LoadU16(p + o.formFlags) & 1) == 0) return DMKIND_PublicOnly;
  const LONG sectionBytes = DM_LoadI16(p + o.sectionBytes);
  const LONG moduleBytes = DM_LoadI16(p + o.moduleBytes);
  const LONG extensionBytes = DM_LoadI16(p + o.extensionBytes);
  // The sizes are read as signed, so 0x8000 and above count as negative and are refused.
  if (sectionBytes <= 0 || moduleBytes < 0 || extensionBytes < 0) return DMKIND_PublicOnly;
  const DWORD version = DM_LoadU32(p + o.version);
  if (version < 0x100 || version > 0x602) return DMKIND_PublicOnly;
  const bool samePdl = DM_LoadU16(p + o.pdlId) == referencePdlId;
  if (version < 0x600) {
    // Layouts before 0x600 must match the object's character set; for newer ones a mismatch is
    // left to the convert flag in the caller.
    if (charset != objectCharset) return DMKIND_PublicOnly;
    switch (version) {
      case 0x500: return samePdl ? DMKIND_Older500 : DMKIND_Older500OtherPdl;
      case 0x100:
      case 0x200:
      case 0x300:
      case 0x301:
      case 0x400: return DMKIND_OlderEarly;
      default: return DMKIND_PublicOnly;
    }
  }
  const DWORD tagCount = DM_LoadU16(p + o.tagCount);
  const DWORD moduleTags = DM_LoadU16(p + o.moduleTags);
  const DWORD extensionTags = DM_LoadU16(p + o.extensionTags);
  // At least one tag must belong to neither module nor extension: of 3 tags, 1 + 1 passes and 1 +
  // 2 does not.
  if (tagCount == 0 || moduleTags + extensionTags >= tagCount) return DMKIND_PublicOnly;
  const LONGLONG sum = static_cast<LONGLONG>(sectionBytes) + moduleBytes + tagCount + extensionBytes;
  // The parts must stay strictly below dmDriverExtra: 600 + 40 + 10 tags + 0 = 650 needs at least
  // 651.
  if (sum >= static_cast<LONGLONG>(driverExtra)) return DMKIND_PublicOnly;
  if (version == 0x602) return samePdl ? DMKIND_Exported : DMKIND_ExportedOtherPdl;
  // Versions 0x600 and 0x601 end here, without regard to the PDL id.
  return DMKIND_ExportedEarlier;
}

}  // namespace

WORD DM_ClassifyDevmodeBytes(const DevmodeClassifyInput& in, WORD* charsetOut, DWORD* convertFlag) {
  const BYTE* p = in.bytes;
  WORD kind = DMKIND_Unusable;
  WORD charset = 0;
  if (p != nullptr && in.bufferSize >= kMinimumReadable) {
    const ClassifyOffsets* offsets = nullptr;
    // ANSI is tried first; its dmSize follows a 32-byte device name, the wide one a 64-byte name.
    if (DM_LoadU16(p + kAnsi.size) == kAnsiDevmodePublicSize) {
      offsets = &kAnsi;
      charset = kCharsetAnsi;
    } else {
      WORD wideSize = DM_LoadU16(p + kWide.size);
      if (wideSize == dmpub::kPublicSize) {
        offsets = &kWide;
        charset = kCharsetWide;
      } else if (wideSize == 212 || wideSize == 188) {
        // These shorter wide sizes are never searched for a private part, whatever dmDriverExtra
        // says.
        kind = DMKIND_PublicOnly;
        charset = kCharsetWide;
        if (wideSize > in.bufferSize) kind = DMKIND_Unusable;
      }
    }
    if (offsets != nullptr) {
      const SIZE_T declared = static_cast<SIZE_T>(DM_LoadU16(p + offsets->size)) + DM_LoadU16(p + offsets->driverExtra);
      // A devmode claiming more bytes than the caller's buffer holds is refused outright.
      if (in.bufferSize != kDevmodeBufferSizeUnknown && declared > in.bufferSize) {
        kind = DMKIND_Unusable;
      } else if (in.bufferSize != kDevmodeBufferSizeUnknown && DM_LoadU16(p + offsets->size) > in.bufferSize) {
        kind = DMKIND_Unusable;
      } else {
        kind = ClassifyPrivate(p, *offsets, charset, in.referencePdlId, in.objectCharset);
      }
    }
  }
  if (kind == DMKIND_Unusable) charset = 0;

  if (convertFlag != nullptr) {
    const bool exported = kind == DMKIND_Exported || kind == DMKIND_ExportedOtherPdl || kind == DMKIND_ExportedEarlier;
    if (exported && charset != in.objectCharset) {
      // A devmode of another PDL is not converted, even if the caller has set the flag.
      if (kind == DMKIND_ExportedOtherPdl) {
        kind = DMKIND_Unusable;
      } else if (*convertFlag != 1) {
        // Without the caller's consent, bit 0x10 of this byte decides. ClassifyPrivate has already
        // required a total that covers it.
        if (p[218] & 0x10)
          *convertFlag = 1;
        else
          kind = DMKIND_Unusable;
      }
    } else {
      *convertFlag = 0;
    }
  }
  if (charsetOut != nullptr) *charsetOut = charset;
  return kind;
}

DWORD DM_DeclaredDevmodeSize(const BYTE* bytes, WORD kind, WORD charset) {
  if (bytes == nullptr || kind == DMKIND_Unusable) return 0;
  const DWORD sizeAt = charset == kCharsetAnsi ? 36 : 68;
  DWORD size = DM_LoadU16(bytes + sizeAt);
  // dmDriverExtra directly follows dmSize in both layouts. With 220 and 2000 an exported devmode
  // declares 2220 bytes, a public-only one 220.
  if (kind != DMKIND_PublicOnly) size += DM_LoadU16(bytes + sizeAt + 2);
  return size;
}

// The font layer: font files loaded through FreeType, their metrics as IFIMETRICS, glyph sets,
// and glyphs realised at a device transform as bitmaps and outline paths. One lock guards every
// FreeType call.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/eng_glyph_cache.h"
#include "platform/engine/eng_path.h"
#include "platform/engine/eng_xform.h"
#include "plat/engine.h"

namespace xleng {

std::mutex& FontLock();

struct FontFile;  // a loaded face (FreeType handle, file bytes, metrics, glyph set)
std::shared_ptr<FontFile> LoadFontFile(const std::string& path);
// The file a face name maps to under the font folder, or empty.
std::string FindFontFileForFace(const std::u16string& face, bool bold, bool italic);
// A file name (no folder) looked up under the font folder, or a path as given.
std::string ResolveFontFile(const char* name);

struct EngFont {
  FONTOBJ fo{};
  std::shared_ptr<FontFile> file;  // none for a printer's device font
  std::vector<BYTE> deviceMetrics;  // a device font's IFIMETRICS as the driver gave them
  XFORML xform{};  // font units (y down) to device pixels (y down)
  EngXform* xo = nullptr;
  FLONG sim = 0;
  std::shared_ptr<GlyphStrike> strike;  // none for a device font
  // The glyph realised at least as far as `need`; valid while the font lives.
  GlyphEntry* Glyph(HGLYPH hg, GlyphNeed need);
  ~EngFont();
};

EngFont* NewFont(std::shared_ptr<FontFile> file, const XFORML& xform, FLONG sim, LONG dpi);
// A printer font known only by its metrics (copied).
EngFont* NewDeviceFont(const IFIMETRICS* pifi, const XFORML& xform, LONG dpi);
EngFont* FontFromObject(FONTOBJ* pfo);
// The metrics of a font: its file's, or a device font's own.
const IFIMETRICS* MetricsOf(const EngFont& f);
void FreeFont(EngFont* f);

// Facts of a font file for the user-mode calls and the string builder.
const IFIMETRICS* FontMetrics(const FontFile& f);
ULONG FontGlyphIndex(const FontFile& f, ULONG ch);
ULONG FontGlyphCount(const FontFile& f);
const std::vector<BYTE>& FontBytes(const FontFile& f);
const FD_GLYPHSET* FontGlyphSet(const FontFile& f);
bool FontIsCff(const FontFile& f);

}  // namespace xleng

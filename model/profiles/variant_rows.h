// Operation variants that differ only in constants: one function per entry reads the variant's
// row, compiled from the model data (resources/modeldata/operation_rows.mdl) together with the
// variants' bindings.
#pragma once

#include <cstddef>

#include "model/profiles/op_bindings.h"
#include "plat/basetypes.h"

// A table a variant's row names, its rows one after the other.
struct VariantTable {
  const LONG* values;
  DWORD rows;
  DWORD width;
  const char16_t* const* texts = nullptr;  // a table of texts: each row's texts, UTF-16, ending in 0
  DWORD textWidth = 0;                     // the texts of a row

  // The value of a row's column; 0 outside the table.
  LONG At(DWORD row, DWORD column) const { return row < rows && column < width ? values[row * width + column] : 0; }
  // A row's text of a text column; an empty text outside the table or in a table without texts.
  const char16_t* Text(DWORD row, DWORD column = 0) const {
    return texts != nullptr && row < rows && column < textWidth ? texts[row * textWidth + column] : u"";
  }
};

// The constants of one variant, in the columns its data block names: the numeric columns in
// order, and the tables its table columns name, in order.
struct VariantRow {
  const LONG* values;
  DWORD count;
  const VariantTable* tables = nullptr;
  DWORD tableCount = 0;
  const char16_t* const* texts = nullptr;  // the text columns' texts, UTF-16, each ending in 0
  DWORD textCount = 0;

  // The value of a numeric column; 0 past the row's end.
  LONG At(DWORD column) const { return column < count ? values[column] : 0; }
  // A table column's table; an empty table past the row's end.
  VariantTable Table(DWORD column) const { return column < tableCount ? tables[column] : VariantTable{nullptr, 0, 0}; }
  // A text column's text; an empty text past the row's end.
  const char16_t* Text(DWORD column) const { return column < textCount ? texts[column] : u""; }
};

// Entry 99: the page origin, by the steps the row switches on (shift, mixedEdge, gates,
// fullMask, rotate, trim).
void PRF_WritePageOriginByRow(PDEV* device, VariantRow row);
// Entry 101: whether the page's paper source is one of the row's sources.
DWORD PRF_IsFormMatchSourceByRow(PDEV* device, VariantRow row);

// Entry 104 (the PJL JOB line) and entry 103 (the DOCNAME line): the name's byte limit and
// whether the configured source may give the document name.
void PRF_WriteJobNameByRow(PDEV* device, VariantRow row);
void PRF_WriteDocNameByRow(PDEV* device, VariantRow row);

// Entry of the sheet-insertion item: the item's form, the source table (0 the plain table, 1
// the plain table with the tab and inserter sources, 2 the second table, 3 the perfect binder's
// sources before the model's own, 4 the inserter source before the model's own), whether the
// special-page flags may ask for interleaved sheets, whether tab sheets are inserted, and whether
// a tab stock of the printer's own size keeps the sheets unshifted.
void PRF_WriteSheetInsertionByRow(PDEV* device, VariantRow row);
// Entry of the tab insertion: the item's form (the tab pages, or one tab-stock entry), the medium
// code of the tab pages' off form, and whether the tab-stock entry names the tab source by its
// own two codes rather than the model's bin code.
void PRF_WriteTabInsertionByRow(PDEV* device, VariantRow row);
// Entry of the tab-stock page item: the medium code of its off form.
void PRF_WriteTabStockPageByRow(PDEV* device, VariantRow row);

// Entry 78: the booklet line of the job ticket, the row's text its word for a booklet.
void PRF_WriteBookletByRow(PDEV* device, VariantRow row);

// Entry of the output kind: the row's pairs of output bin and the kind it sends; any other bin
// sends the kind that takes any output.
void PRF_WriteOutputKindByRow(PDEV* device, VariantRow row);

// Entry 27: the one-element kind list, by its kind and the kind of transparencies interleaved by
// media type.
void PRF_WriteListKindByRow(PDEV* device, VariantRow row);
// Entry 51: the row's groups of preset code and the three values it pairs with 0x0B, 0x0C and
// 0x0D; a code the row gives no values for sends no item.
void PRF_WritePresetPairsByRow(PDEV* device, VariantRow row);

// Entry 25: the media descriptor of a media type and paper, by the row's gate (whether the codes
// apply only to sheets chosen by media type), fallback media code, size code of a paper the map
// lacks, user-size rule and media-type codes.
void PRF_FillMediaDescriptorByRow(PDEV* device, VariantRow row, MediaCode* code, CustomSize* size, USHORT mediaType,
                                  USHORT paper);

// Entry 26: the job's medium (JobMediaDescriptor), by the media type the row hands the descriptor
// while transparencies are interleaved and otherwise, its special-job rule and its neutral codes.
void PRF_WriteJobMediaByRow(PDEV* device, VariantRow row);
// Entry 44: the interleaved sheets (PaperSource), by the media type of sheets not chosen by media
// type on a model that types its media.
void PRF_WriteInterleaveSheetsByRow(PDEV* device, VariantRow row);
// Entry 22: the sheet of a mixed-size job (MixedSizeSheet), by the unspecified sheet's media and
// size codes and whether the size comes from the settings' auxiliary paper or the page's.
void PRF_WriteMixedSizeSheetByRow(PDEV* device, VariantRow row);
// Entry 41: the toner-saving item (TonerSaving), by whether it is sent while property 325 is 0.
void PRF_WriteTonerSavingByRow(PDEV* device, VariantRow row, JobAttributePacket* packet);
// Entry 53: the image-flag code (ImageFlagCode), by the ImageFlags bit that makes it 1 rather than
// 3.
void PRF_WriteImageFlagCodeByRow(PDEV* device, VariantRow row, JobAttributePacket* packet);

// Entry 39: the stored-job item, by its form (plain or extended) and the record's fixed fields.
void PRF_WriteStoredJobByRow(PDEV* device, VariantRow row);
// Entry 75: the plain PJL media type line, by the row's table of media types and their words
// and the word of any other type.
void PRF_WritePlainMediaTypeByRow(PDEV* device, VariantRow row);
// Entries 80 to 83, the job-ticket lines of covers, inserted sheets, tab-stock insertion and
// secure print: by the source-name tables their rows name, the line forms and the lines each
// variant adds.
void PRF_WriteCoversByRow(PDEV* device, VariantRow row);
void PRF_WriteInsertionByRow(PDEV* device, VariantRow row);
void PRF_WriteTabInsertionLinesByRow(PDEV* device, VariantRow row);
void PRF_WriteSecurePrintByRow(PDEV* device, VariantRow row);

// Entry 12: the trimming item for the paper size, by whether it is left out during the first
// pass of a two-pass job.
void PRF_WriteTrimmingByRow(PDEV* device, VariantRow row, USHORT paperSize);
// Entries 37 and 38: the job identity and the document name, by the capability word bit they
// need and, for the name, whether its character-set code follows the system's language.
void PRF_WriteJobIdentityByRow(PDEV* device, VariantRow row, JobAttributePacket* packet);
void PRF_WriteDocumentNameByRow(PDEV* device, VariantRow row, JobAttributePacket* packet);

// The variants served by a row function, bound to their generated entry points.
extern const MopBinding kRowBindings[];
extern const size_t kRowBindingCount;

// Each of those variants with its entry and its row, in the order of the data.
struct VariantRowEntry {
  const char* variant;
  int entry;
  const VariantRow* row;
};
extern const VariantRowEntry kVariantRows[];
extern const size_t kVariantRowCount;

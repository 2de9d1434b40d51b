// Job and document name lines: the name is chosen from the typed name, the application's
// escape records, the devmode's stored name or the print job's document name.
#include "model/profiles/job_name_lines.h"

#include <algorithm>
#include <cstring>

#include "contracts/config/devmode_items.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/pjl_value.h"
#include "model/profiles/variant_rows.h"

namespace {

constexpr size_t kNameBufferBytes = kPjlValueBufferBytes;  // the longest name written is 255 bytes
constexpr size_t kTypedNameBytes = 64;
constexpr int kWideNameChars = 255;  // wide characters converted at most

struct NameVariant {
  size_t limit;
  bool documentSelectable;  // case 2 may take the document name
  bool jobName;             // entry 104: an empty typed name falls back to the document name
};

void SetName(char* name, const char* ansi, size_t length, size_t limit) {
  PRF_PjlValueFromAnsi(name, kNameBufferBytes, ansi, length, limit);
}

void SetWideName(char* name, const WCHAR* wide, int wideLimit, size_t limit) {
  WCHAR bounded[kNameBufferBytes];
  int n = 0;
  while (wide && n < wideLimit && n < static_cast<int>(kNameBufferBytes) - 1 && wide[n]) {
    bounded[n] = wide[n];
    ++n;
  }
  if (n > 0 && n == wideLimit && bounded[n - 1] >= 0xD800 && bounded[n - 1] <= 0xDBFF) --n;  // whole pairs only
  bounded[n] = 0;
  PRF_PjlValueFromWide(name, kNameBufferBytes, bounded, limit);
}

void SetStoredName(PDEV* device, char* name, size_t limit) {
  char stored[kStoredJobNameBytes] = {};
  PRF_DevmodeBytes(device, DMPROP_StoredJobName_262, stored, sizeof(stored));
  stored[sizeof(stored) - 1] = 0;
  SetName(name, stored, sizeof(stored), limit);
}

void SetDocumentCopyName(PDEV* device, char* name, size_t limit) {
  const PdlJobNameFields* fields = PRF_Names(device);
  const char* copy = fields ? fields->documentNameCopy : nullptr;
  SetName(name, copy ? copy : "", copy ? kNameBufferBytes - 1 : 0, limit);
}

void ChooseName(PDEV* device, const NameVariant& v, char* name) {
  const PdlJobNameFields* fields = PRF_Names(device);
  name[0] = 0;

  // Case 1: a name typed in the settings.
  if (PRF_DevmodeProperty(device, DMPROP_JobFileMode_312, 1) == 1 &&
      PRF_SettingsField(device, settings_field::DocNameMode) == 1) {
    WCHAR typed[kDocNameTextChars + 1] = {};
    ReadSettingsText(PRF_SettingsBlock(device), kSettingsBlockSize, settings_field::DocNameText, typed,
                     kDocNameTextChars + 1);
    SetWideName(name, typed, kDocNameTextChars, kTypedNameBytes);
    if (v.jobName && name[0] == 0) SetDocumentCopyName(device, name, kTypedNameBytes);
    return;
  }

  // Case 2: the configured source.
  const DWORD outputMode = PRF_DevmodeProperty(device, DMPROP_OutputMode_102, 2);
  if (outputMode & 0x4) {
    if (PRF_PrivateField(device, private_field::JobInfoSource) == 1) {
      if (v.documentSelectable && fields && fields->escapeNameWantsDocument == 1) {
        SetWideName(name, PRF_DocumentName(device), kWideNameChars, v.limit);
      } else if (fields) {
        SetName(name, fields->escapeName, kEscapeNameChars, v.limit);
      }
    } else if (v.documentSelectable && (PRF_DevmodeProperty(device, DMPROP_DeviceFlags_100, 4) & 0x20000000)) {
      SetWideName(name, PRF_DocumentName(device), kWideNameChars, v.limit);
    } else {
      SetStoredName(device, name, v.limit);
    }
    return;
  }

  // Case 3: the escape job name or the document name, else the stored name.
  const WCHAR* source = nullptr;
  if (outputMode & 0x10) {
    source = fields && fields->escapeJobName[0] ? fields->escapeJobName : nullptr;
  } else {
    source = PRF_DocumentName(device);
  }
  if (!source) {
    SetStoredName(device, name, v.limit);
  } else {
    SetWideName(name, source, (outputMode & 0x10) ? kEscapeJobNameChars : kWideNameChars, v.limit);
  }
}

void WriteJobName(PDEV* device, const NameVariant& v) {
  char name[kNameBufferBytes];
  ChooseName(device, v, name);
  PRF_Output(device).printText(device, "@PJL JOB NAME=\"%s%s", name, "\"\n");
}

void WriteDocName(PDEV* device, const NameVariant& v) {
  char name[kNameBufferBytes];
  ChooseName(device, v, name);
  PRF_Output(device).printText(device, "@PJL COMMENT KYRPJL SET %s\"%s%s", "DOCNAME=", name, "\"\n");
}

}  // namespace

namespace {

// The row's columns: the name's byte limit (never past the buffer) and the document-name switch.
enum NameColumn : DWORD { kNameLimit, kNameDocumentSelectable };

NameVariant VariantOf(VariantRow row, bool jobName) {
  const LONG limit = row.At(kNameLimit);
  const size_t capped = limit < 0 ? 0 : std::min(static_cast<size_t>(limit), kNameBufferBytes - 1);
  return {capped, row.At(kNameDocumentSelectable) != 0, jobName};
}

}  // namespace

void PRF_WriteJobNameByRow(PDEV* device, VariantRow row) { WriteJobName(device, VariantOf(row, true)); }
void PRF_WriteDocNameByRow(PDEV* device, VariantRow row) { WriteDocName(device, VariantOf(row, false)); }

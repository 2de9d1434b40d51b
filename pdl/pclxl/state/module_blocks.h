// The model option module's settings block and private block of the device's current devmode,
// read by the fields of the module's own layout tables (config/options): every read is
// bounds-checked against the block's size, and a field the layout has not placed reads 0.
#pragma once

#include "config/options/block_field_read.h"
#include "plat/basetypes.h"

struct PDEV;

// One element of a field as stored, zero-extended; a signed field's reader casts it.
DWORD PDL_SettingsValue(PDEV* pdev, const SettingsField& field, DWORD index = 0);
DWORD PDL_PrivateValue(PDEV* pdev, const PrivateField& field, DWORD index = 0);
// A text field copied into out (outChars characters with the terminator), bounded by the field
// and always terminated; the characters copied.
DWORD PDL_SettingsText(PDEV* pdev, const SettingsField& field, WCHAR* out, DWORD outChars);
DWORD PDL_PrivateText(PDEV* pdev, const PrivateField& field, WCHAR* out, DWORD outChars);

// The login the job takes from the private block (login mode 0): where the private block says so
// or where it holds the user's department account (option word C bit 0x10), whose id and code
// (the account texts the settings merge puts there) are the login user id and password.
bool PDL_LoginFromPrivateBlock(PDEV* pdev);
// Whether the job logs in: from the private block, or with the settings' own login (mode 2).
bool PDL_LoginInForce(PDEV* pdev);
// The stored login user id (password false) or password of the private block into out.
DWORD PDL_StoredLoginText(PDEV* pdev, bool password, WCHAR* out, DWORD outChars);

// Whether the private block's paper sources hold one of paper id -3, 4327 or 4328 before the
// first unused entry; `paperWanted` 0 accepts any of the three.
BOOL PDL_HasSourceKind(PDEV* pdev, SHORT paperWanted);

// The perfect-binding words the job header writes, in its order.
enum JobBindingWord : DWORD {
  kBindCoverLaidOut,  // 1 outside, 2 inside, 3 both
  kBindCoverSource,   // cover-sheet source id
  kBindSpineMode,     // 2 = image
  kBindCoverPaper,    // cover-sheet paper id
  kBindFinishedPaper,
  kBindMediumPaper,
  kBindMediumWidth,  // custom sizes, tenths of a millimetre
  kBindMediumHeight,
  kBindFinishedWidth,
  kBindFinishedHeight,
  kBindCoverWidth,
  kBindCoverHeight,
  kBindWordCount
};
const SettingsField& PDL_BindingField(JobBindingWord word);

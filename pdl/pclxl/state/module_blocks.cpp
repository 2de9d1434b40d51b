/*
 * Looks up module settings and login choices in two devmode blocks, the settings block and the
 * private block. The four read functions fetch the block again on each call and pass it with its
 * fixed size to the shared field readers, so no pointer is kept between calls. The login functions
 * build on them: the settings' login mode is weighed first, then bits of the private block.
 */
#include "pdl/pclxl/state/module_blocks.h"

#include "pdl/pclxl/state/pdl_core.h"

namespace {

// Indexed by JobBindingWord, so the order here must follow that enum: kBindMediumPaper is 5 and
// picks the sixth entry, BodyPaperSize. A new word needs its field at the same position.
constexpr const SettingsField* kBindingFields[kBindWordCount] = {
    &settings_field::CoverLaidOut,         &settings_field::CoverSheetSource,  &settings_field::CoverSpine,
    &settings_field::CoverSheetSize,       &settings_field::FinishedPaperSize, &settings_field::BodyPaperSize,
    &settings_field::BodyCustomWidth,      &settings_field::BodyCustomHeight,  &settings_field::FinishedCustomWidth,
    &settings_field::FinishedCustomHeight, &settings_field::CoverCustomWidth,  &settings_field::CoverCustomHeight,
};

}  // namespace

DWORD PDL_SettingsValue(PDEV* pdev, const SettingsField& field, DWORD index) {
  return ReadSettingsValue(PDL_GetSettingsBlock(pdev), kSettingsBlockSize, field, index);
}

DWORD PDL_PrivateValue(PDEV* pdev, const PrivateField& field, DWORD index) {
  return ReadPrivateValue(PDL_GetPrivateBlock(pdev), kPrivateBlockSize, field, index);
}

DWORD PDL_SettingsText(PDEV* pdev, const SettingsField& field, WCHAR* out, DWORD outChars) {
  return ReadSettingsText(PDL_GetSettingsBlock(pdev), kSettingsBlockSize, field, out, outChars);
}

DWORD PDL_PrivateText(PDEV* pdev, const PrivateField& field, WCHAR* out, DWORD outChars) {
  return ReadPrivateText(PDL_GetPrivateBlock(pdev), kPrivateBlockSize, field, out, outChars);
}

namespace {

constexpr DWORD kLoginByDefault = 0x10;     // of the private block's login option byte
constexpr DWORD kDepartmentAccount = 0x10;  // of the private block's option word C
constexpr DWORD kLoginFromSettings = 2;     // login mode

bool HoldsDepartmentAccount(PDEV* pdev) {
  return (PDL_PrivateValue(pdev, private_field::OptionWordC) & kDepartmentAccount) != 0;
}

}  // namespace

bool PDL_LoginFromPrivateBlock(PDEV* pdev) {
  // Any non-zero mode rules the private block out, so with mode 2 PDL_LoginInForce gets its answer
  // from its second test alone.
  if (PDL_SettingsValue(pdev, settings_field::LoginMode) != 0) return false;
  return (PDL_PrivateValue(pdev, private_field::LoginOptionByte) & kLoginByDefault) != 0 ||
         HoldsDepartmentAccount(pdev);
}

bool PDL_LoginInForce(PDEV* pdev) {
  return PDL_LoginFromPrivateBlock(pdev) || PDL_SettingsValue(pdev, settings_field::LoginMode) == kLoginFromSettings;
}

DWORD PDL_StoredLoginText(PDEV* pdev, bool password, WCHAR* out, DWORD outChars) {
  // The department account takes precedence over the stored login, even when the login option bit
  // is set too. The login mode is not looked at here.
  if (HoldsDepartmentAccount(pdev)) {
    return PDL_PrivateText(pdev, password ? private_field::AccountCodeText : private_field::AccountIdText, out,
                           outChars);
  }
  return PDL_PrivateText(pdev, password ? private_field::StoredLoginPassword : private_field::StoredLoginUser, out,
                         outChars);
}

BOOL PDL_HasSourceKind(PDEV* pdev, SHORT paperWanted) {
  return PrivateSourcesHavePaper(PDL_GetPrivateBlock(pdev), kPrivateBlockSize, paperWanted) ? TRUE : FALSE;
}

// A word outside the list reads 0: a field of no elements.
constexpr SettingsField kNoBindingField{0, 0, 1, kFieldUnplaced, 0};

const SettingsField& PDL_BindingField(JobBindingWord word) {
  // DWORD is unsigned, so this one comparison bounds the index; kBindWordCount itself already gets
  // the empty field.
  return word < kBindWordCount ? *kBindingFields[word] : kNoBindingField;
}

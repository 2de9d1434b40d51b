/*
 * Settles who sent a job, under which name and when, and passes the same facts to an outside
 * consumer as a byte record. PDL_SetJobIdentity writes its results into the module state's job
 * block, while PDL_SubmitJobIdentity works them out again from the same sources, builds the record
 * and keeps the consumer's answers in that block. The login user that PDL_LoadJobSecrets stores
 * becomes the record's login id, so the load has to come before the submit. PDL_WipeJobSecrets
 * clears the two passwords and leaves the user names.
 */
#include "pdl/pclxl/job/job_identity.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/function_cast.h"
#include "pdl/pclxl/job/job_counts.h"
#include "contracts/modules/job_identity_layout.h"
#include "pdl/pclxl/job/job_text.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "plat/security.h"
#include "plat/spooler.h"
#include "plat/sysinfo.h"

namespace {

// Bits of the output mode word. The name and owner choices test them as bits, but the mailbox step
// of the record and the secure password load compare the whole word, so a combined mode does not
// match there.
constexpr WORD kDestMailbox = 0x4;
constexpr WORD kDestSecure = 0x10;
constexpr WORD kDestBox = 0x100;
// These two are flag numbers for PDL_QueryPdevFlag, not masks.
constexpr DWORD kPdevFlagMailbox = 13;
constexpr DWORD kPdevFlagSecureJobName = 27;
constexpr DWORD kModelLongMailboxNames = 2047;

// Stores the low byte first whatever the alignment of the target: 0x12345678 becomes 78 56 34 12.
void PutLe(BYTE* at, DWORD value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(value >> (8 * i));
}

const JOB_INFO_2W* JobInfo(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetJobInfo;
  return get != nullptr ? static_cast<const JOB_INFO_2W*>(get(pdev, 2)) : nullptr;
}

// Rejects a record only when its year is below 1900 and its user is exactly UNKNOWN. The eight
// compared characters include the terminator, so UNKNOWN2 is a real name, and the loop stops at
// the first difference, so a shorter name is not read past its end. A null user name does not
// count as unknown.
bool JobInfoUsable(const JOB_INFO_2W* info) {
  if (info == nullptr) return false;
  static const WCHAR kUnknown[] = u"UNKNOWN";
  bool unknown = info->pUserName != nullptr;
  for (int i = 0; unknown && i < 8; ++i) unknown = info->pUserName[i] == kUnknown[i];
  return info->Submitted.wYear >= 1900 || !unknown;
}

// The document name as ANSI, cut to `limit` characters.
void DocumentName(PDEV* pdev, char* out, size_t outSize, size_t limit) {
  // Emptied first, so a missing service or name gives the caller an empty text.
  out[0] = 0;
  auto get = PDL_Svc(pdev).pfnGetDocumentName;
  const WCHAR* name = get != nullptr ? get(pdev) : nullptr;
  if (name == nullptr) return;
  char ansi[1024];
  PDL_WideToAnsi(name, ansi, sizeof(ansi));
  PDL_CopyAnsiCut(out, outSize, ansi, limit);
}

void SettingText(PDEV* pdev, DWORD setting, char* out, size_t outSize) {
  // One byte more than the setting may fill, so a value that uses all 256 bytes still ends in a
  // terminator.
  char text[257] = {};
  PDL_GetSetting(pdev, setting, text, 256);
  text[256] = 0;
  PDL_CopyAnsiCut(out, outSize, text, outSize - 1);
}

void SetBothNames(PdlJobControl& job, const char* text) {
  PDL_CopyAnsiCut(job.shortJobName, sizeof(job.shortJobName), text, 32);
  PDL_CopyAnsiCut(job.longJobName, sizeof(job.longJobName), text, 255);
}

}  // namespace

// Only a null spooler record makes this method fall back to the system; the placeholder test of
// JobInfoUsable is applied in PDL_SubmitJobIdentity.
void PDL_SetJobIdentity(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  PdlJobControl& job = s->job;
  const JOB_INFO_2W* info = JobInfo(pdev);
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);

  // 1: when the job was submitted.
  if (info != nullptr) {
    job.submitted = info->Submitted;
  } else {
    GetSystemTime(&job.submitted);
  }

  // 2-3: the owner.
  std::memset(job.ownerName, 0, sizeof(job.ownerName));
  // Source 2 is the stored user name and 1 the computer name. Any other value takes the spooler's
  // user, or the logged-on user when there is no job record.
  const DWORD source = PDL_PrivateValue(pdev, private_field::UserNameSource);
  WCHAR wide[kPdlIdentityChars + 1] = {};
  if (source == 2) {
    PDL_PrivateText(pdev, private_field::StoredUserName, wide, 32 + 1);
    PDL_WideToAnsi(wide, job.ownerName, sizeof(job.ownerName));
  } else if (source == 1) {
    DWORD size = kPdlIdentityChars;
    if (GetComputerNameW(wide, &size)) PDL_WideToAnsi(wide, job.ownerName, sizeof(job.ownerName));
  } else if (info != nullptr) {
    auto get = PDL_Svc(pdev).pfnGetUserName;
    if (const WCHAR* owner = get != nullptr ? get(pdev) : nullptr)
      PDL_WideToAnsi(owner, job.ownerName, sizeof(job.ownerName));
  } else {
    // The size counts the terminator, so at most 31 characters fit; a longer name makes the call
    // fail and the owner stays empty.
    DWORD size = 32;
    if (!GetUserNameA(job.ownerName, &size)) job.ownerName[0] = 0;
    job.ownerName[32] = 0;
  }
  // A secure job goes under its secure user whichever source was picked above. Clearing the field
  // first leaves no tail of a longer earlier name.
  if ((destination & kDestSecure) != 0) {
    std::memset(job.ownerName, 0, sizeof(job.ownerName));
    PDL_WideToAnsi(s->identity.secureUser, job.ownerName, sizeof(job.ownerName));
  }

  // 4-5: the job's name.
  char chosen[kJobLongNameBytes] = {};
  // Tells a chosen but empty name from no choice at all; in the second case the names already in
  // the job block stay.
  bool have = false;
  // The first matching branch decides, and one that finds no name does not fall through to the
  // next.
  if (PDL_QueryPdevFlag(pdev, kPdevFlagSecureJobName) != 0 && (destination & kDestSecure) != 0) {
    // An empty second secure text is a valid choice and empties the names; a filled one that
    // cannot be converted leaves them as they were.
    have = PDL_WideToAnsi(s->identity.secureUser2, chosen, sizeof(chosen)) > 0 || s->identity.secureUser2[0] == 0;
  } else if (PDL_QueryPdevFlag(pdev, kPdevFlagMailbox) != 0 && (destination & kDestMailbox) != 0) {
    // The limit applies to document names; the mailbox and stored names are cut by their own
    // buffers.
    const size_t limit = s->device.printerModelId == kModelLongMailboxNames ? 255 : 32;
    if (PDL_PrivateValue(pdev, private_field::JobInfoSource) == 1) {
      if (job.mailboxDocumentName == 1) {
        DocumentName(pdev, chosen, sizeof(chosen), limit);
      } else {
        PDL_CopyAnsiCut(chosen, sizeof(chosen), s->identity.mailboxName, sizeof(s->identity.mailboxName) - 1);
      }
    } else if ((PDL_GetSettingDword(pdev, DMPROP_DeviceFlags_100) & 0x20000000) != 0) {
      DocumentName(pdev, chosen, sizeof(chosen), limit);
    } else {
      SettingText(pdev, DMPROP_StoredJobName_262, chosen, sizeof(chosen));
    }
    have = true;
  } else if ((destination & kDestBox) != 0 && ((job.holdFlags & 1) == 0 && job.holdNamePresent != 0)) {
    // Reached when bit 0 of the hold flags is clear and a hold name is present; other box jobs go
    // to the next branch.
    PDL_WideToAnsi(job.holdName, chosen, sizeof(chosen));
    have = true;
  } else if ((destination & kDestBox) != 0) {
    // Named after the document when asked to, and when no hold name was given.
    if (job.documentNameA != nullptr) {
      PDL_CopyAnsiCut(chosen, sizeof(chosen), job.documentNameA, 255);
      have = true;
    }
  } else if (PDL_GetSettingByte(pdev, DMPROP_JobFileMode_312) == 1 &&
             PDL_SettingsValue(pdev, settings_field::DocNameMode) == 1) {
    // With both modes at 1, a text from the settings block stands in for the document name.
    WCHAR form[settings_field::DocNameText.count] = {};
    PDL_SettingsText(pdev, settings_field::DocNameText, form, settings_field::DocNameText.count);
    PDL_WideToAnsi(form, chosen, sizeof(chosen));
    have = true;
  } else if (job.documentNameA != nullptr) {
    PDL_CopyAnsiCut(chosen, sizeof(chosen), job.documentNameA, 255);
    have = true;
  }
  if (have) SetBothNames(job, chosen);
}

BOOL PDL_SubmitJobIdentity(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  PdlJobControl& job = s->job;
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);
  const DWORD jobFlags = PDL_GetSettingDword(pdev, DMPROP_DeviceFlags_100);
  PVOID consumer = nullptr;
  if (!PDL_GetInterface(pdev, kJobIdentityInterface, &consumer)) return FALSE;
  // Kept for the whole job: the job view later reports a page counter when this pointer is not
  // null. A null consumer is no failure; the record is then built and dropped.
  job.consumer = consumer;
  BYTE* record = static_cast<BYTE*>(PDL_Alloc(s, kJobIdentityRecordBytes));
  BYTE* reply = static_cast<BYTE*>(PDL_Alloc(s, kJobIdentityReplyBufferBytes));
  if (record == nullptr || reply == nullptr) {
    // Either allocation may have succeeded, so both pointers go back.
    PDL_Free(s, record);
    PDL_Free(s, reply);
    return FALSE;
  }

  // 3-4: the login id and the fixed words.
  LONG loginId = -1;
  // Without a login in force or a user text the id stays -1, which goes into the record as FF FF
  // FF FF.
  if (PDL_LoginInForce(pdev) && s->identity.loginUser[0] != 0) {
    char ansi[kPdlIdentityChars * 2 + 1];
    PDL_WideToAnsi(s->identity.loginUser, ansi, sizeof(ansi));
    loginId = PDL_ParseDecimal(ansi);
  }
  PutLe(record + kJobIdentitySizeOffset, kJobIdentitySizeWord);
  PutLe(record + kJobIdentityVersionOffset, kJobIdentityVersion);
  auto getJobId = PDL_Svc(pdev).pfnGetJobId;
  PutLe(record + kJobIdentityJobIdOffset, getJobId != nullptr ? getJobId(pdev) : 0);
  PutLe(record + 92, static_cast<DWORD>(loginId));
  PutLe(record + 96, 0xFFFFFFFF);
  // The consumer may overwrite this word; it is read back after the call, so an untouched one
  // comes back as 0xFFFFFFFF.
  PutLe(record + 100, 0xFFFFFFFF);
  PutLe(record + 104, PDL_GetDestinationCode(pdev, destination));

  // 5: names (owner at most 20 characters, short names 32, long names 255).
  char* owner = reinterpret_cast<char*>(record + kJobIdentityOwnerOffset);
  // The terminated short name takes bytes 36 to 68, the time words 72 to 87 and the long name 108
  // to 363, which keeps all three clear of the numbers between them and of the mailbox fields from
  // 388. A longer limit would run into its neighbour.
  char* shortName = reinterpret_cast<char*>(record + 36);
  char* longName = reinterpret_cast<char*>(record + 108);
  char text[kJobLongNameBytes] = {};
  // A secure job without a secure user falls through to the names of its other destination bits,
  // and its owner is then looked up in step 6.
  if ((destination & kDestSecure) != 0 && s->identity.secureUser[0] != 0) {
    char user[kPdlIdentityChars * 2 + 1];
    PDL_WideToAnsi(s->identity.secureUser, user, sizeof(user));
    PDL_CopyAnsiCut(owner, 21, user, 20);
    PDL_WideToAnsi(s->identity.secureUser2, text, sizeof(text));
  } else if ((destination & kDestBox) != 0 && job.holdNamePresent != 0) {
    PDL_WideToAnsi(job.holdName, text, sizeof(text));
  } else if ((destination & kDestMailbox) != 0) {
    if (PDL_PrivateValue(pdev, private_field::JobInfoSource) == 1) {
      if (job.mailboxDocumentName == 1 && job.documentNameA != nullptr) {
        PDL_CopyAnsiCut(text, sizeof(text), job.documentNameA, 255);
      } else {
        PDL_CopyAnsiCut(text, sizeof(text), s->identity.mailboxName, sizeof(s->identity.mailboxName) - 1);
      }
    } else if ((jobFlags & 0x20000000) != 0 && job.documentNameA != nullptr) {
      PDL_CopyAnsiCut(text, sizeof(text), job.documentNameA, 255);
    } else {
      SettingText(pdev, DMPROP_StoredJobName_262, text, sizeof(text));
    }
  } else if (job.documentNameA != nullptr) {
    PDL_CopyAnsiCut(text, sizeof(text), job.documentNameA, 255);
  }
  PDL_CopyAnsiCut(shortName, 33, text, 32);
  PDL_CopyAnsiCut(longName, 256, text, 255);

  // 6: the spooler's record, unless it is a placeholder.
  const JOB_INFO_2W* info = JobInfo(pdev);
  SYSTEMTIME submitted{};
  // A placeholder is treated like a missing record: the logged-on user and the present time
  // replace its contents. An owner set by the secure branch is kept either way.
  if (JobInfoUsable(info)) {
    if (owner[0] == 0) {
      auto get = PDL_Svc(pdev).pfnGetUserName;
      if (const WCHAR* user = get != nullptr ? get(pdev) : nullptr) PDL_WideToAnsi(user, owner, 21);
    }
    submitted = info->Submitted;
  } else {
    if (owner[0] == 0) {
      // Twenty characters and the terminator; a longer logon name fails the call and leaves the
      // owner empty.
      DWORD size = 21;
      if (!GetUserNameA(owner, &size)) owner[0] = 0;
      owner[20] = 0;
    }
    GetSystemTime(&submitted);
  }
  // SYSTEMTIME is eight consecutive words starting at the year, so it can be walked as an array.
  // The year 2024 is 0x07E8 and puts E8 at byte 72 and 07 at byte 73.
  const WORD* fields = &submitted.wYear;
  for (int i = 0; i < 8; ++i) {
    record[72 + 2 * i] = static_cast<BYTE>(fields[i]);
    record[73 + 2 * i] = static_cast<BYTE>(fields[i] >> 8);
  }

  // 7: mailbox jobs.
  if (destination == kDestMailbox) {
    char* boxName = reinterpret_cast<char*>(record + 392);
    // Bit 0 of the profile flags decides whether the box number comes from the settings block or
    // from the source that belongs to the branch below.
    const bool fromSettings = (PDL_ProfileFlags(s) & 0x0001) != 0;
    if (PDL_PrivateValue(pdev, private_field::JobInfoSource) == 1) {
      // A set mailbox flag leaves the number unwritten; in the other branch the top bit of the job
      // flags does the same.
      if (job.mailboxFlag == 0) {
        PutLe(record + 388,
              fromSettings ? PDL_SettingsValue(pdev, settings_field::MailboxNumbers) : job.jobMailboxNumber);
      }
      if (job.mailboxDocumentName == 1 && job.documentNameA != nullptr) {
        PDL_CopyAnsiCut(boxName, 33, job.documentNameA, 32);
      } else {
        PDL_CopyAnsiCut(boxName, 33, s->identity.mailboxName, 32);
      }
    } else {
      if ((jobFlags & 0x80000000) == 0) {
        PutLe(record + 388, fromSettings ? PDL_SettingsValue(pdev, settings_field::MailboxNumbers)
                                         : PDL_GetSettingByte(pdev, DMPROP_StoredJobMode_332));
      }
      if ((jobFlags & 0x20000000) != 0 && job.documentNameA != nullptr) {
        PDL_CopyAnsiCut(boxName, 33, job.documentNameA, 32);
      } else {
        SettingText(pdev, DMPROP_StoredJobName_262, boxName, 33);
      }
    }
  }

  // 8: the consumer's turn.
  if (consumer != nullptr) {
    // The call is entry 1 of the consumer's table and takes the consumer itself as first argument.
    // If the entry is null, the reply fields of the job keep their values.
    auto submit = EntryAs<DWORD (*)(PVOID, BYTE*, BYTE*)>(EntryAt(consumer, 1));
    if (submit != nullptr) {
      job.consumerJobHandle = submit(consumer, record, reply);
      // Copied out before the buffers are freed. The text may lack a terminator, so its reader
      // checks for one before using it as a string.
      std::memcpy(job.identityReply, reply + kJobIdentityReplyTextOffset, kJobIdentityReplyBytes);
      std::memcpy(&job.identityReplyValue, reply + kJobIdentityReplyValueOffset, 4);
      std::memcpy(&job.consumerValue, record + 100, 4);
    }
  }
  PDL_Free(s, record);
  PDL_Free(s, reply);
  return TRUE;
}

void PDL_LoadJobSecrets(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  PdlJobIdentity& id = s->identity;
  // A password accepted in the secure dialog is not overwritten by the stored one.
  if (id.dialogAccepted[kDialogSecure] == 0 && (PDL_GetSettingWord(pdev, DMPROP_OutputMode_102) == kDestSecure)) {
    PDL_SettingsText(pdev, settings_field::SecurePassword, id.securePassword, kPdlIdentityChars + 1);
  }
  if (id.dialogAccepted[kDialogLogin] == 0) {
    const DWORD mode = PDL_SettingsValue(pdev, settings_field::LoginMode);
    // A login in the private block wins over the settings block, whose texts are read only in mode
    // 2. If neither applies, the fields keep what they hold.
    if (PDL_LoginFromPrivateBlock(pdev)) {
      PDL_StoredLoginText(pdev, false, id.loginUser, kPdlIdentityChars + 1);
      PDL_StoredLoginText(pdev, true, id.loginPassword, kPdlIdentityChars + 1);
    } else if (mode == 2) {
      PDL_SettingsText(pdev, settings_field::LoginUserId, id.loginUser, kPdlIdentityChars + 1);
      PDL_SettingsText(pdev, settings_field::LoginPassword, id.loginPassword, kPdlIdentityChars + 1);
    }
  }
}

void PDL_WipeJobSecrets(PDEV* pdev) {
  PdlJobIdentity& id = PDL_State(pdev)->identity;
  // The full arrays are wiped, not just the text up to its terminator, so remains of a longer
  // earlier password go too.
  PDL_WipeSecret(id.securePassword, sizeof(id.securePassword));
  PDL_WipeSecret(id.loginPassword, sizeof(id.loginPassword));
}

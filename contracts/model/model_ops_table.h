// The 106-entry per-model operations table and the signature of every entry.
//
// An entry is stored untyped and called through its own type (MOP_Get<N>), so every caller and
// every installer is checked against the one signature below. A null entry means the model lacks
// the operation; every caller tests it first and takes its own fallback.
#pragma once

#include "plat/basetypes.h"

struct PDEV;                // the device: its driver services block is the head of the PDEV
struct JobAttributePacket;  // the packet under construction of the calling section
struct MediaCode;           // media descriptor filled by entry 25
struct CustomSize;          // dimensions filled by entry 25

// {kind, count, value} of one finishing record.
struct FinishingRecord {
  USHORT kind;
  USHORT count;
  USHORT value;
};

using MopProc = void (*)();

// The entries whose names carry the number of the item they send, and what that item holds
// (encoding/jobattr/jpk_items.h names every item):
//   MOP_Pkt2D     the page-setup section's fixed switch (FixedSwitch)
//   MOP_Pkt41     the one-entry kind list (KindList)
//   MOP_Pkt4A     the image setting (ImageSetting)
//   MOP_StrItem10 the accounting value (AccountingValue)
//   MOP_Pkt4B     the refinement (Refinement)
//   MOP_Pkt4C     the toner-saving switch (TonerSaving)
//   MOP_StrItem1E three blank list records (BlankRecords)
//   MOP_StrItem08 the job-identity reply value (IdentityValue)
//   MOP_Pkt38     the booklet set count (SetCount)
//   MOP_Pkt37     the booklet switch (BookletSwitch)
//   MOP_Pkt3D     the trimming shift (TrimShift)
//   MOP_StrItem11 the output-mode byte (OutputModeByte)
//   MOP_Pkt6B     the preset pairs (PresetPairs)
//   MOP_StrItem82 the user's logon domain (LogonDomain)
//   MOP_Pkt50     the image-flag code (ImageFlagCode)
//   MOP_Pkt81     a code of four values from the settings (FourWayCode)
//   MOP_Pkt6F     byte pairs from a settings code (KeyedCodePairs)
//   MOP_Pkt6B_b   the preset pairs of six keys (PresetPairs)
//   MOP_Pkt83     byte pairs from a settings code (CodePairs)
//   MOP_Pkt65     the colour-matching method (ColourMatchingMethod)
//   MOP_Pkt8D     a settings value under its image flag (ImageFlagValue)
//   MOP_Pkt6D     the image pairs (ImagePairs)
//   MOP_Pkt36     the page-size descriptor (PageSizeDescriptor)
//   MOP_Pkt78     a settings mode (ModeCode)
//   MOP_Pkt90     a settings choice (ChoiceCode)
//   MOP_Pkt3E     the page kind (PageKind)
//   MOP_Pkt3B     the perfect-binding body medium (BindingBodyMedium)
//   MOP_Pkt3A     the perfect-binding cover sheet (BindingCoverSheet)
//   MOP_Pkt85     the repeated low byte (RepeatedLowByte)
//   MOP_Pkt4F     a code of three values (ThreeWayCode)
//   MOP_Pkt7A     the byte group (ByteGroup)
//
// X(entry, name, result, parameter list)
#define XL_MODEL_OPS_ENTRIES(X)                                                      \
  X(0, MOP_OutputBin, void, (PDEV*))                                                 \
  X(1, MOP_StapleRecord, DWORD, (PDEV*, USHORT, FinishingRecord*))                   \
  X(2, MOP_StapleRecordDefault, void, (PDEV*, FinishingRecord*))                     \
  X(3, MOP_PunchRecord, DWORD, (PDEV*, USHORT, FinishingRecord*))                    \
  X(4, MOP_PunchRecordDefault, void, (PDEV*, FinishingRecord*))                      \
  X(5, MOP_SaddleRecord, DWORD, (PDEV*, USHORT, DWORD, FinishingRecord*))            \
  X(6, MOP_SaddleRecordDefault, void, (PDEV*, FinishingRecord*))                     \
  X(7, MOP_ZFoldRecord, DWORD, (PDEV*, USHORT, FinishingRecord*))                    \
  X(8, MOP_ZFoldRecordDefault, void, (PDEV*, FinishingRecord*))                      \
  X(9, MOP_TrimRecord, DWORD, (PDEV*, USHORT, FinishingRecord*))                     \
  X(10, MOP_TrimRecordDefault, void, (PDEV*, FinishingRecord*))                      \
  X(11, MOP_LineControl, void, (PDEV*))                                              \
  X(12, MOP_Trimming, void, (PDEV*, USHORT))                                         \
  X(13, MOP_SheetInsertion, void, (PDEV*))                                           \
  X(14, MOP_Covers, void, (PDEV*))                                                   \
  X(15, MOP_TabInsertion, void, (PDEV*))                                             \
  X(16, MOP_BoxStore, void, (PDEV*))                                                 \
  X(17, MOP_Resolution, void, (PDEV*))                                               \
  X(18, MOP_DeviceKeywords, void, (PDEV*, JobAttributePacket*))                      \
  X(19, MOP_SortOffset, void, (PDEV*))                                               \
  X(20, MOP_PrintFace, void, (PDEV*))                                                \
  X(21, MOP_Pkt2D, void, (PDEV*))                                                    \
  X(22, MOP_MixedSizePage, void, (PDEV*))                                            \
  X(23, MOP_TabStockPage, void, (PDEV*))                                             \
  X(24, MOP_JobDestination, void, (PDEV*, JobAttributePacket*))                      \
  X(25, MOP_MediaDescriptor, void, (PDEV*, MediaCode*, CustomSize*, USHORT, USHORT)) \
  X(26, MOP_JobMediaDescriptor, void, (PDEV*))                                       \
  X(27, MOP_Pkt41, void, (PDEV*))                                                    \
  X(28, MOP_Pkt4A, void, (PDEV*))                                                    \
  X(29, MOP_SecureJobKind, void, (PDEV*, JobAttributePacket*, DWORD))                \
  X(30, MOP_StrItem10, void, (PDEV*, JobAttributePacket*))                           \
  X(31, MOP_JobCopies, void, (PDEV*))                                                \
  X(32, MOP_JobNameItems, void, (PDEV*))                                             \
  X(33, MOP_SheetCount, void, (PDEV*))                                               \
  X(34, MOP_LayoutKind, void, (PDEV*))                                               \
  X(35, MOP_BindingShift, void, (PDEV*, LONG))                                       \
  X(36, MOP_FinishingList, void, (PDEV*))                                            \
  X(37, MOP_JobIdentity, void, (PDEV*, JobAttributePacket*))                         \
  X(38, MOP_DocumentName, void, (PDEV*, JobAttributePacket*))                        \
  X(39, MOP_StoredJob, void, (PDEV*))                                                \
  X(40, MOP_Pkt4B, void, (PDEV*, JobAttributePacket*))                               \
  X(41, MOP_Pkt4C, void, (PDEV*, JobAttributePacket*))                               \
  X(42, MOP_StrItem1E, void, (PDEV*))                                                \
  X(43, MOP_OmitLayoutItem, DWORD, (PDEV*))                                          \
  X(44, MOP_InterleaveSheets, void, (PDEV*))                                         \
  X(45, MOP_StrItem08, void, (PDEV*, JobAttributePacket*, void*))                    \
  X(46, MOP_Pkt38, void, (PDEV*))                                                    \
  X(47, MOP_Pkt37, void, (PDEV*))                                                    \
  X(48, MOP_Pkt3D, void, (PDEV*))                                                    \
  X(49, MOP_StrItem11, void, (PDEV*, JobAttributePacket*, USHORT))                   \
  X(50, MOP_GutterShift, void, (PDEV*))                                              \
  X(51, MOP_Pkt6B, void, (PDEV*))                                                    \
  X(52, MOP_StrItem82, void, (PDEV*, JobAttributePacket*))                           \
  X(53, MOP_Pkt50, void, (PDEV*, JobAttributePacket*))                               \
  X(54, MOP_Pkt81, void, (PDEV*))                                                    \
  X(55, MOP_Pkt6F, void, (PDEV*, JobAttributePacket*))                               \
  X(56, MOP_Pkt6B_b, void, (PDEV*))                                                  \
  X(57, MOP_Pkt83, void, (PDEV*))                                                    \
  X(58, MOP_Pkt65, void, (PDEV*, JobAttributePacket*))                               \
  X(59, MOP_Pkt8D, void, (PDEV*, JobAttributePacket*))                               \
  X(60, MOP_Pkt6D, void, (PDEV*, JobAttributePacket*))                               \
  X(61, MOP_Pkt36, void, (PDEV*))                                                    \
  X(62, MOP_Pkt78, void, (PDEV*))                                                    \
  X(63, MOP_Pkt90, void, (PDEV*, JobAttributePacket*))                               \
  X(64, MOP_Pkt3E, void, (PDEV*))                                                    \
  X(65, MOP_Pkt3B, void, (PDEV*))                                                    \
  X(66, MOP_Pkt3A, void, (PDEV*))                                                    \
  X(67, MOP_PerfectBindingAdjust, void, (PDEV*))                                     \
  X(68, MOP_Pkt85, void, (PDEV*))                                                    \
  X(69, MOP_Pkt4F, void, (PDEV*))                                                    \
  X(70, MOP_Pkt7A, void, (PDEV*))                                                    \
  X(71, PJLEXT_WriteLayoutGroup, void, (PDEV*))                                      \
  X(72, PJLEXT_WriteFinishingGroup, void, (PDEV*))                                   \
  X(73, PJL_WriteStaple, void, (PDEV*))                                              \
  X(74, PJL_WriteQty, void, (PDEV*))                                                 \
  X(75, PJL_WriteMediaType, void, (PDEV*))                                           \
  X(76, PJL_WriteOutBin, void, (PDEV*))                                              \
  X(77, PJLEXT_WriteNupHint, void, (PDEV*))                                          \
  X(78, PJLEXT_WriteBooklet, void, (PDEV*))                                          \
  X(79, PJLEXT_WriteTrimming, void, (PDEV*))                                         \
  X(80, PJLEXT_WriteCovers, void, (PDEV*))                                           \
  X(81, PJLEXT_WriteInsertion, void, (PDEV*))                                        \
  X(82, PJLEXT_WriteTabInsertion, void, (PDEV*))                                     \
  X(83, PJLEXT_WriteSecurePrint, void, (PDEV*))                                      \
  X(84, PJLEXT_WriteComposite, void, (PDEV*))                                        \
  X(85, MOP_SkipsBindingShift, DWORD, (PDEV*, DWORD))                                \
  X(86, PJLEXT_WriteChapter, void, (PDEV*))                                          \
  X(87, PJLEXT_WritePrintFace, void, (PDEV*))                                        \
  X(88, MOP_SendsMailboxList, DWORD, (PDEV*))                                        \
  X(89, PJLEXT_WriteBarcode, void, (PDEV*))                                          \
  X(90, PJLEXT_WritePageOrder, void, (PDEV*))                                        \
  X(91, PJLEXT_WriteShiftNumber, void, (PDEV*))                                      \
  X(92, PJLEXT_WriteGutterShift, void, (PDEV*))                                      \
  X(93, PJLEXT_WriteClientId, void, (PDEV*))                                         \
  X(94, PJLEXT_WriteQuillPrint, void, (PDEV*))                                       \
  X(95, MOP_XLPageSetup, void, (PDEV*))                                              \
  X(96, MOP_SendsMediaTypeAny, DWORD, (PDEV*))                                       \
  X(97, MOP_SendsMediaSource, DWORD, (PDEV*))                                        \
  X(98, MOP_XLOrientation, USHORT, (PDEV*, USHORT))                                  \
  X(99, MOP_XLPageOrigin, void, (PDEV*))                                             \
  X(100, MOP_HasDeviceOption, DWORD, (PDEV*))                                        \
  X(101, MOP_IsFormMatchSource, DWORD, (PDEV*))                                      \
  X(102, MOP_HasSpineImage, DWORD, (PDEV*))                                          \
  X(103, PJLEXT_WriteDocName, void, (PDEV*))                                         \
  X(104, PJL_WriteJobName, void, (PDEV*))                                            \
  X(105, PJLEXT_WritePBAdjust, void, (PDEV*))

// Entry numbers, named after the entry: MOPE_MOP_XLOrientation == 98.
enum ModelOpsEntry : int {
#define XL_MOP_ENUM(n, name, result, params) MOPE_##name = n,
  XL_MODEL_OPS_ENTRIES(XL_MOP_ENUM)
#undef XL_MOP_ENUM
      kModelOpsEntryCount = 106
};

// The function type of an entry: MopEntryType<98>::type, or the alias name##_Fn.
template <int N>
struct MopEntryType;
#define XL_MOP_TYPE(n, name, result, params) \
  using name##_Fn = result(*) params;        \
  template <>                                \
  struct MopEntryType<n> {                   \
    using type = name##_Fn;                  \
  };
XL_MODEL_OPS_ENTRIES(XL_MOP_TYPE)
#undef XL_MOP_TYPE

struct ModelOpsTable {
  MopProc entry[kModelOpsEntryCount];
};

// The entry N of a table, typed; null when the model lacks the operation.
template <int N>
inline typename MopEntryType<N>::type MOP_Get(const ModelOpsTable* table) {
  static_assert(N >= 0 && N < kModelOpsEntryCount);
  return reinterpret_cast<typename MopEntryType<N>::type>(table->entry[N]);
}

// The stored form of an operation for entry N; the argument must have entry N's signature.
template <int N>
inline MopProc MOP_Proc(typename MopEntryType<N>::type fn) {
  static_assert(N >= 0 && N < kModelOpsEntryCount);
  return reinterpret_cast<MopProc>(fn);
}

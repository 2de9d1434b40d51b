// The job-attribute items and the attribute numbers they travel under, each named once. A caller
// picks an item by name; the attribute encoders take the item's attribute number from this list,
// so the pair is written in one place. Several items may share an attribute number (two forms of
// one value); an item has the same attribute number in every encoder that knows it.
//
// Where the printer gives a value no meaning beyond its numbers, the name says what the value is
// made of and where the driver takes it from; an item the driver never sends and whose value has
// no meaning but its form carries that form and its attribute number in the name.
#pragma once

#include "plat/basetypes.h"

// X(name, item, attribute)
#define JPK_ITEMS(X)                                                                                      \
  X(ShortJobName, 0, 4)              /* counted string: the job's short name */                           \
  X(OwnerName, 1, 6)                 /* counted string: the job owner's name */                           \
  X(IdentityText, 2, 8)              /* short string: the job-identity text of the identity section */    \
  X(SubmissionTime, 3, 9)            /* date-time the job was submitted */                                \
  X(Text80, 4, 10)                   /* counted string of at most 80 bytes (packet of its own) */         \
  X(OtherText80, 5, 11)              /* counted string of at most 80 bytes (packet of its own) */         \
  X(SecureJobKind, 6, 13)            /* byte: 6 secure job, 4 plain */                                    \
  X(SecurePassword, 7, 19)           /* short string: the secure-print password, never cut */             \
  X(IdentityValue, 8, 18)            /* long: the job-identity reply value */                             \
  X(SheetCount, 9, 2004)             /* word: the job's sheet count */                                    \
  X(JobSize, 10, 2006)               /* long: the bytes of the job not yet reported */                    \
  X(UserEntries, 11, 4003)           /* list of user records: byte, name, two 20-byte fields, byte */     \
  X(PlainByte4005, 12, 4005)         /* byte of the identity list */                                      \
  X(StandaloneLong, 13, 2124)        /* long (packet of its own) */                                       \
  X(OtherStandaloneLong, 14, 2137)   /* long (packet of its own) */                                       \
  X(OtherTime, 15, 14)               /* date-time */                                                      \
  X(AccountingValue, 16, 197)        /* long: the job's accounting code */                                \
  X(OutputModeByte, 17, 12)          /* byte: the job's output mode */                                    \
  X(PlainByte16, 18, 16)             /* byte */                                                           \
  X(JobIdentityRecord, 19, 280)      /* the build's identifier and the 48-byte job-identity record */     \
  X(DocumentName, 20, 279)           /* counted string: the document name */                              \
  X(CountedWords, 21, 2277)          /* count byte and words (packet of its own) */                       \
  X(SheetCountLong, 22, 275)         /* long: the job's sheet count of the extended form */               \
  X(KindTexts, 23, 302)              /* list of {kind, byte, word, text} (packet of its own) */           \
  X(ListBytePairs, 24, 237)          /* list entry: count and byte pairs */                               \
  X(ListByteAndWord, 25, 281)        /* list entry: a byte and a word */                                  \
  X(ListText32, 26, 301)             /* list entry: counted string of at most 32 bytes */                 \
  X(LoginOption, 27, 2287)           /* list entry: 1 when the login option is on */                      \
  X(Destinations, 29, 304)           /* list entry: the job's destinations (mailboxes) */                 \
  X(BlankRecords, 30, 305)           /* list of {long, long, word, name} records */                       \
  X(OneOrTwo, 31, 2288)              /* byte 1 or 2 */                                                    \
  X(Text255, 32, 7)                  /* counted string of at most 255 bytes */                            \
  X(RawText, 33, 7)                  /* the same attribute from raw bytes of a given length */            \
  X(PlainByte57, 34, 57)             /* byte */                                                           \
  X(Copies, 35, 2007)                /* word: the copy count */                                           \
  X(Collation, 36, 2008)             /* byte: collation */                                                \
  X(OutputKind, 37, 2009)            /* media-size code of the output kind and its bin or tray */         \
  X(SlotTexts, 38, 2121)             /* texts of consecutive 16-byte slots */                             \
  X(SortOffsetMode, 39, 2122)        /* byte: the sort-offset mode */                                     \
  X(FinishingList, 40, 2010)         /* the finishing records {kind, count, value} */                     \
  X(BindingMode, 41, 2176)           /* binding-layout byte and the booklet-cover flag */                 \
  X(Text24, 42, 4009)                /* counted string of at most 24 bytes */                             \
  X(PrintFace, 43, 2123)             /* byte: face down or face up */                                     \
  X(MixedSizeSheet, 44, 2213)        /* sheet descriptor of a mixed-size job: media, size, size class */  \
  X(FixedSwitch, 45, 2195)           /* byte and long (the page-setup section's fixed item) */            \
  X(SheetInsertion, 46, 2110)        /* inserted sheets: kind, pages and their medium */                  \
  X(JobKind, 47, 2227)               /* byte: the kind of the job name that follows */                    \
  X(JobName, 48, 2091)               /* counted string: the job name */                                   \
  X(TrimmingPosition, 49, 2247)      /* word and byte: the trimming position for the paper size */        \
  X(StoredJob, 50, 2276)             /* the stored-job descriptor */                                      \
  X(StoredJobExtended, 51, 2301)     /* the stored-job descriptor of the extended form */                 \
  X(InsertedPageList, 52, 2284)      /* inserted sheets as a list of page entries */                      \
  X(TabEntries, 53, 2282)            /* the tab-stock entries of tab insertion */                         \
  X(PageSizeDescriptor, 54, 2311)    /* four bytes: the page-size descriptor */                           \
  X(BookletSwitch, 55, 2314)         /* byte: the booklet switch, 1 or 0 */                               \
  X(SetCount, 56, 2328)              /* word: the sheets of a booklet set */                              \
  X(GutterShift, 57, 2337)           /* kind, then the gutter shift and its unit */                       \
  X(BindingCoverSheet, 58, 2338)     /* perfect-binding cover sheet: spine flags, source, size */         \
  X(BindingBodyMedium, 59, 2335)     /* perfect-binding body medium: media code, size */                  \
  X(FinishedBookSize, 60, 2336)      /* the finished book's size: word, height, width, byte */            \
  X(TrimShift, 61, 2325)             /* three words and a byte: the trimming shift */                     \
  X(PageKind, 62, 45)                /* byte: the page kind (3 when the header carries a tag) */          \
  X(LanguageName, 63, 46)            /* byte and two short strings: the page language */                  \
  X(DefaultTwoByte47, 64, 47)        /* byte, 2 by default */                                             \
  X(KindList, 65, 2158)              /* list of {kind, value} entries (kind 2 carries a text) */          \
  X(JobMediaDescriptor, 66, 2029)    /* sheet descriptor of the job's medium */                           \
  X(DefaultOneByte2248, 67, 2248)    /* byte, 1 by default */                                             \
  X(PaperSource, 68, 2112)           /* media pair: the job's paper source or interleaved sheets */       \
  X(DuplexMode, 69, 2015)            /* byte: one- or two-sided */                                        \
  X(BindingEdge, 70, 2016)           /* byte: the binding edge */                                         \
  X(BindingShift, 71, 2017)          /* long: the binding shift */                                        \
  X(GutterForm, 72, 2192)            /* byte: 3 ahead of the first form's binding shift */                \
  X(Resolution, 73, 58)              /* resolution code, or an explicit pair */                           \
  X(ImageSetting, 74, 2095)          /* byte: the image setting */                                        \
  X(Refinement, 75, 2093)            /* byte: the refinement, 2 on and 1 off */                           \
  X(TonerSaving, 76, 2138)           /* byte: 2 while toner saving is on, else 1 */                       \
  X(NonZeroFlag2139, 77, 2139)       /* byte: 1 for a non-zero input */                                   \
  X(Text231, 78, 2140)               /* counted string of at most 231 bytes */                            \
  X(ThreeWayCode, 79, 2103)          /* byte 1, 2 or 3 */                                                 \
  X(ImageFlagCode, 80, 2104)         /* byte: 1 while the model's image flag is set, else 3 */            \
  X(BoxStore, 81, 2178)              /* the box records of box storage */                                 \
  X(LineControl, 82, 2179)           /* byte: 2 for input 0, else 1 */                                    \
  X(ResolutionWithMode, 83, 4016)    /* a byte, then a resolution code or pair */                         \
  X(WordOrMax, 84, 4116)             /* word; 0 travels as 65535 */                                       \
  X(TwoLongs, 85, 4017)              /* two longs */                                                      \
  X(TwoWhenTwo, 86, 2038)            /* byte: 2 for input 2, else 1 */                                    \
  X(DefaultTwoByte49, 87, 49)        /* byte, 2 by default */                                             \
  X(RepeatedPair, 88, 2032)          /* copies of one 8-byte entry */                                     \
  X(PlainByte2165, 89, 2165)         /* byte */                                                           \
  X(PlainByte2172, 90, 2172)         /* byte */                                                           \
  X(FrontImageShiftX, 91, 2040)      /* long: the front side's horizontal image shift, negated */         \
  X(FrontImageShiftY, 92, 2041)      /* long: the front side's vertical image shift, negated */           \
  X(FrontCover, 93, 2173)            /* media pair: the front cover */                                    \
  X(BackCover, 94, 2174)             /* media pair: the back cover */                                     \
  X(TabPages, 95, 2194)              /* tab sheets: kind, pages, shift and their medium */                \
  X(WordList2198, 96, 2198)          /* count and 16-bit values */                                        \
  X(WordList2199, 97, 2199)          /* count and 16-bit values */                                        \
  X(DefaultTwoByte2200, 98, 2200)    /* byte, 2 by default */                                             \
  X(ResolutionMode, 99, 2042)        /* byte: the resolution mode */                                      \
  X(LayoutKind, 100, 2229)           /* byte: booklet, N-up pages per sheet or plain */                   \
  X(ColourMatchingMethod, 101, 2250) /* byte: 6 while the job's colour matching is off or the driver's */ \
  X(OtherWordList2199, 102, 2199)    /* count and 16-bit values, a second form */                         \
  X(ValueGroups2251, 103, 2251)      /* up to three value groups */                                       \
  X(ValueGroups2252, 104, 2252)      /* up to three value groups */                                       \
  X(WordList2253, 105, 2253)         /* count and 16-bit values */                                        \
  X(NonZeroFlag2254, 106, 2254)      /* byte: 1 for a non-zero input */                                   \
  X(PresetPairs, 107, 2198)          /* key-value byte pairs of the preset */                             \
  X(DefaultFiftyByte2260, 108, 2260) /* byte, 50 by default */                                            \
  X(ImagePairs, 109, 2255)           /* key-value byte pairs of the image flags */                        \
  X(WordList2256, 110, 2256)         /* count and 16-bit values */                                        \
  X(KeyedCodePairs, 111, 2257)       /* byte pairs keyed 1 to 3 from a settings code */                   \
  X(WordList2259, 112, 2259)         /* count and 16-bit values */                                        \
  X(NonZeroFlag2258, 113, 2258)      /* byte: 1 for a non-zero input */                                   \
  X(ValueGroupArray2251, 114, 2251)  /* value groups of an array */                                       \
  X(ValueGroupArray2252, 115, 2252)  /* value groups of an array */                                       \
  X(WordList2286, 116, 2286)         /* count and 16-bit values */                                        \
  X(ByteWord, 117, 2214)             /* byte and word */                                                  \
  X(PlainByte2218, 118, 2218)        /* byte */                                                           \
  X(OneWhenOne2267, 119, 2267)       /* byte: 1 for input 1, else 0 */                                    \
  X(ModeCode, 120, 2281)             /* byte: 1 or 2 from a settings mode */                              \
  X(OneWhenZero2303, 121, 2303)      /* byte: 1 for input 0, else 2 */                                    \
  X(ByteGroup, 122, 2305)            /* byte, flag and byte */                                            \
  X(ThreeBytesText, 123, 2312)       /* three bytes and an optional text */                               \
  X(OneWhenOne2309, 124, 2309)       /* byte: 1 for input 1, else 0 */                                    \
  X(WordList2310, 125, 2310)         /* count and 16-bit values */                                        \
  X(BackImageShift, 126, 2313)       /* the back side's image shifts, negated */                          \
  X(IdEntries, 127, 2326)            /* list of {id or text, kind, four longs} */                         \
  X(ThreeBytes, 128, 2331)           /* three bytes */                                                    \
  X(FourWayCode, 129, 2327)          /* byte: 5, 6, 7 or 10 from a settings code */                       \
  X(LogonDomain, 130, 319)           /* counted string: the user's logon domain */                        \
  X(CodePairs, 131, 2341)            /* byte pairs keyed 1 to 3 from a settings code of 1 to 3 */         \
  X(NonZeroFlag2329, 132, 2329)      /* byte: 1 for a non-zero input */                                   \
  X(RepeatedLowByte, 133, 3040)      /* two bytes in memory order */                                      \
  X(FrontCoverSource, 134, 2347)     /* source pair: the front cover */                                   \
  X(BackCoverSource, 135, 2348)      /* source pair: the back cover */                                    \
  X(TabStockSource, 136, 2349)       /* tab stock: pages, shift and source */                             \
  X(TabSheetEntries, 137, 2346)      /* the inserted tab-sheet entries */                                 \
  X(SheetSource, 138, 2362)          /* inserted sheets with their source */                              \
  X(JobMediaType, 139, 2350)         /* the job's media type record and custom size */                    \
  X(InterleaveSource, 140, 2351)     /* source pair: the interleaved sheets */                            \
  X(ImageFlagValue, 141, 2365)       /* byte: a settings value plus 3, while its image flag is set */     \
  X(PlainByte338, 142, 338)          /* byte */                                                           \
  X(MediaSizeList, 143, 339)         /* media-size codes and a byte */                                    \
  X(ChoiceCode, 144, 2370)           /* byte: 1, 2 or 3 from a settings choice */                         \
  X(DefaultOneByte2371, 145, 2371)   /* byte, 1 by default */                                             \
  X(CoverAdjust, 146, 2357)          /* two words: the cover's height and width adjustment */             \
  X(TrimAngles, 147, 2358)           /* three words and a byte: the trimming angles */                    \
  X(PrintPosition, 148, 2359)        /* two words: the print position adjustment */                       \
  X(BodyMedium, 149, 2361)           /* switch and source: the perfect-binding body medium */             \
  X(CoverSheet, 150, 2360)           /* switch and source: the perfect-binding cover sheet */

// Attributes that only the attribute lists carry, with no item of their own.
#define JPK_LIST_ATTRIBUTES(X)                                 \
  X(ListMode, 240)       /* the mode byte that opens a list */ \
  X(ListModeRecord, 285) /* the record of the list's mode */

// The item numbers: jpk_item::MixedSizeSheet == 44.
namespace jpk_item {
enum Item : WORD {
#define XL_JPK_ITEM(name, item, attribute) name = item,
  JPK_ITEMS(XL_JPK_ITEM)
#undef XL_JPK_ITEM
};
}  // namespace jpk_item

// The attribute numbers, named after their items: jpk_attribute::MixedSizeSheet == 2213.
namespace jpk_attribute {
enum Attribute : WORD {
#define XL_JPK_ATTRIBUTE(name, item, attribute) name = attribute,
  JPK_ITEMS(XL_JPK_ATTRIBUTE)
#undef XL_JPK_ATTRIBUTE
#define XL_JPK_LIST_ATTRIBUTE(name, attribute) name = attribute,
      JPK_LIST_ATTRIBUTES(XL_JPK_LIST_ATTRIBUTE)
#undef XL_JPK_LIST_ATTRIBUTE
};
}  // namespace jpk_attribute

// The attribute number of an item; 0 for a number that is no item.
constexpr WORD JPK_AttributeOf(DWORD item) {
  switch (item) {
#define XL_JPK_ITEM_CASE(name, item, attribute) \
  case item: return attribute;
    JPK_ITEMS(XL_JPK_ITEM_CASE)
#undef XL_JPK_ITEM_CASE
    default: return 0;
  }
}

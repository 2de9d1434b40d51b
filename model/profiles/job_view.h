// What the job-attribute section writers, the model's items and the job-ticket writers read of
// the running job, as one value, and where they write. The PDL module fills a JobView at the
// start of each run of them: the job header's (ticket lines), the document start's, each page's
// sections and the document end's; so none reaches back into the module for a value, and every
// value is the module's as the run starts (none of them changes within a run). A test builds one
// as a literal.
#pragma once

#include "contracts/model/model_ops_table.h"
#include "contracts/model/profile_tables.h"
#include "encoding/jobattr/jpk_packet.h"
#include "plat/basetypes.h"

// The devmode settings the sections read, as stored (zero-extended).
struct JobSettings {
  DWORD jobFlags{};          // 100, 32-bit
  DWORD jobOutputMode{};     // 102, 16-bit
  DWORD layoutFlags{};       // 110, 32-bit
  DWORD paperSize{};         // 116, 16-bit
  DWORD finishingFlags{};    // 190, 32-bit
  DWORD specialFlags{};      // 200, 32-bit
  DWORD interleaveSource{};  // 205, 16-bit
  DWORD bindingEdge{};       // 301, byte
  DWORD bindingMargin{};     // 302, byte
  DWORD pageLayout{};        // 304, byte
  DWORD nupSelector{};       // 305, byte
  DWORD bookletOption{};     // 310, byte
  DWORD jobFileMode{};       // 312, byte
  DWORD specialPages{};      // 319, byte
  DWORD loginException{};    // 321, byte
  DWORD tonerReduction{};    // 325, byte
};

// The module heap as the sections borrow it for their attribute lists.
struct JobHeap {
  void* owner;
  void* (*alloc)(void* owner, SIZE_T bytes);  // zero-filled; null on failure
  void (*free)(void* owner, void* block);
};

struct PaperRecord;  // contracts/config/paper_records.h

// The page being started and the devmode it prints with, as the media and layout items read
// them. Read with the rest of the view at the start of each run of sections; the page's set-up
// is done by then and nothing in the run changes it.
struct JobPageView {
  // The page as the device draws it, width and height in device dots, upright; not known before
  // the page has a size.
  BOOL extentKnown{};
  LONG extentDots[2]{};
  // The page-header state: the count the model's spine-image entry answered (0: none) and the
  // kind (1 on the first pages of the job, 2 later, 0 without a count).
  DWORD headerCount{};
  BYTE headerKind{};
  // The job's user-defined page matched to a size the model names, for the job-attribute packets.
  BOOL sizeMatched{};
  WORD matchedSizeCode{};
  DWORD icmMethod{1};  // dmICMMethod of the current devmode; 1 without one
  SHORT duplex{1};     // dmDuplex of the current devmode; 1 without one
  // What the papers of the job are matched against: the source lock (custom papers are matched to
  // the model's named sizes only while it holds) and the configuration's paper list (null: none).
  BOOL sourceLocked{};
  const PaperRecord* paperList{};
};

inline constexpr DWORD kJobViewMailboxes = 100;
inline constexpr DWORD kJobComputerNameBytes = 16;
inline constexpr DWORD kJobComputerNameChars = 16;  // terminator included: a longer name is none
inline constexpr DWORD kJobMachineNameChars = 256;  // terminator included
inline constexpr DWORD kJobSecurePasswordChars = 32;
// The last finishing list: up to 7 records of kind byte, count byte and 16-bit value.
inline constexpr DWORD kJobFinishingRecords = 7;
inline constexpr DWORD kJobFinishingListBytes = 4 * kJobFinishingRecords;
inline constexpr BYTE kJobSourceKindAbsent = 11;

struct JobView {
  // The device the model's operations are called with (their signature takes it).
  PDEV* device{};
  JobSettings settings{};
  const BYTE* settingsBlock{};  // the model option module's blocks; null: every field reads 0
  const BYTE* privateBlock{};
  SHORT orientation{};                 // dmOrientation
  const ModelOpsTable* ops{};          // null: no entry runs
  const ModelGeneralBlock* general{};  // null: flags 0
  // The packet buffer of the job and the header template each packet starts from; a null
  // packet drops every section.
  JobAttributePacket* packet{};
  const BYTE* packetTemplate{};
  JobHeap heap{};  // the attribute lists are built on it

  // Job identity.
  DWORD osMajorVersion{};                      // 0: the query failed (taken as 6)
  WORD systemLanguage{};                       // the system's default language id
  CHAR computerName[kJobComputerNameBytes]{};  // ANSI, at most 15 bytes
  DWORD spoolerJobId{};
  BYTE selectedMailbox{};  // the mailbox the job-information request chose
  DWORD jobIdentity{};     // the job-identity consumer's value
  DWORD identityCode{};    // 0: none
  const CHAR* shortJobName{};
  const CHAR* ownerName{};
  const CHAR* documentName{};  // the ANSI copy made at the job start; null: the job has none
  // The machine name of the spooler's record of the job; empty when the record has none.
  WCHAR jobMachineName[kJobMachineNameChars]{};
  // The computer's name as the platform gives it; empty when the call fails or the name does not
  // fit.
  WCHAR wideComputerName[kJobComputerNameChars]{};
  // The implementation's client identifier (32 hexadecimal digits); null: the default one.
  const CHAR* clientIdentifier{};
  // The secure-print password of the job-information request, for the run's length only: the
  // module's own buffer, never a copy, so the module's wipe at the job's end leaves none behind.
  // At most kJobSecurePasswordChars characters; null or empty: none was supplied.
  const WCHAR* securePassword{};
  SYSTEMTIME submitted{};
  const CHAR* identityReplyText{};  // "" when the job-identity reply is not a text
  DWORD identityReplyValue{};
  // The job-identity consumer counts the job's pages for the printer's accounting.
  BOOL hasPageCounter{};
  BYTE loginOptionByte{};  // option byte B of the private block

  // Copies.
  BOOL sendsCopies{};       // the device flag that forces the copy count
  LONG copies{};            // at least 1
  BOOL copyModeSet{};       // either copy-mode flag set
  DWORD storedJobCopies{};  // further copies of a stored job; 0: none
  // The copy count of the overlay's current form record, when the overlay asks for its own.
  BOOL overlayFormCopiesKnown{};
  LONG overlayFormCopies{};

  // Paper, layout and finishing.
  // 1 for the first pass of a job printed in two passes, the device reset's special job: the
  // items and sections send their neutral values.
  BYTE specialJob{};
  BYTE resetMode{};       // 1 while the device is being reset: the neutral values go out
  DWORD paper256Flag{};   // the user-defined paper counts as Letter
  USHORT brandMediaId{};  // the current sheet's brand-media id (the page set-up replaces it); 0: none
  DWORD pageMediaFlag{};  // 0: the page carries no media of its own
  USHORT pageMediaType{};
  BYTE stapleRemapMode{};
  WORD refinementWord{};         // the settings block's refinement word; 1 and 2 send it
  SHORT imageShifts[4]{};        // front X, front Y, back X, back Y
  BOOL pageLayoutScales{};       // an N-up layout scales the pages...
  BOOL pageLayoutFixedScale{};   // ... by a fixed factor
  USHORT pagePaperSizeId{};      // the page's paper number
  DWORD finishedPaperDims[2]{};  // width and height of the finished paper size; 0 when unknown
  DWORD bodyPaperDims[2]{};      // the same of the body paper size
  // The model's paper sources (their job-attribute source codes).
  const PaperSourceEntry* paperSources{};
  DWORD paperSourceCount{};
  DWORD mailboxCount{};  // the boxes of a mailbox job
  BYTE mailboxes[kJobViewMailboxes]{};

  // Counts of the closing section.
  DWORD sheetCount{};

  JobPageView page{};
};

// Where the sections' packets go: the module's output stream. The stream reads the header flags
// as it writes (the framing bit among them), so the sections mark them in place.
struct JobSink {
  void* stream;
  void (*write)(void* stream, const BYTE* bytes, DWORD size);
  // Whether the page stream goes out in block packets from here on.
  void (*setFraming)(void* stream, BOOL on);
  void (*flush)(void* stream);
  DWORD (*bytesWritten)(void* stream);  // the job's bytes so far
  WORD* headerFlags;                    // which sections are open
  DWORD* reportedSize;                  // the job size the closing section has reported so far; null: none
  DWORD* sectionPages;                  // pages since the page section, which starts the count again; null: none
  // Ends the job with an error the user sees; the reason never carries a secret. Null: the job
  // goes on.
  void (*fail)(void* stream, const WCHAR* reason);
  // The raw string writer of the ticket lines: the bytes of a text that ends within 256 bytes,
  // unchanged; FALSE and nothing for an unterminated one.
  BOOL (*writeString)(void* stream, const char* text);
  // The module's last finishing list (kJobFinishingListBytes), which each finishing list sent
  // overwrites; null: none is kept.
  BYTE* lastFinishingList;
};

// What a model item or a ticket writer is handed while a run goes: the view of the run and its
// sink. The device carries it for the length of one run and no longer, so an item called outside
// a run finds none and sends nothing. The job header's run has no packet: it sends only lines.
struct JobControl {
  const JobView* view;
  JobSink* sink;
};

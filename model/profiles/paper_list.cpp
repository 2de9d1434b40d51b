#include "model/profiles/paper_list.h"

#include "contracts/config/paper_records.h"

namespace {

constexpr DWORD kPaperListCap = 4096;  // a list without its end record is read no further

}  // namespace

BOOL PRF_FindListedPaper(const PaperRecord* paperList, WORD paperId, PaperDims* size) {
  if (paperList == nullptr) return FALSE;
  for (DWORD i = 0; i < kPaperListCap; ++i) {
    const PaperRecord& record = paperList[i];
    if (record.kind <= 0) break;
    if (static_cast<WORD>(record.paperId) == paperId) {
      *size = PaperDims{record.width, record.length};
      return TRUE;
    }
  }
  return FALSE;
}

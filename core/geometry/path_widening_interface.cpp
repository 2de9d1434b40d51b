// Service interface 18. The widener's pieces are presented through one piece block per object,
// allocated on the first request and reused: the first list forward, the second in reverse, in
// batches of at most 1024 points.
#include "core/geometry/path_widening_interface.h"

#include <algorithm>

#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/debugout.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"

namespace {

constexpr const char* kSourceName = "cwlqif";

// The cast holds because po is the first member of WidenPiece, so the path object's address is
// also the piece's address. Null is reported but still returned, so each caller tests the result
// itself.
WidenPiece* PieceOf(PATHOBJ* ppo, int line) {
  if (ppo == nullptr) DbgPrint("Assertion failed: %s (%d)\n", kSourceName, line);
  return reinterpret_cast<WidenPiece*>(ppo);
}

// The first point seeds the rectangle; merging it into a zeroed one would pull the origin into the
// bounds. Points (10,20) and (5,30) give left 5, top 20, right 10, bottom 30, so right and bottom
// are the largest coordinates themselves, not one past them.
void Bound(RECTFX* b, const POINTFIX& p, bool first) {
  if (first) {
    *b = {p.x, p.y, p.x, p.y};
    return;
  }
  b->xLeft = std::min(b->xLeft, p.x);
  b->yTop = std::min(b->yTop, p.y);
  b->xRight = std::max(b->xRight, p.x);
  b->yBottom = std::max(b->yBottom, p.y);
}

// Clearing the pointer and the flag makes repeated calls harmless. The piece block is kept for the
// next path.
void DeleteWidener(PathWideningObject* self) {
  if (self->pWidener != nullptr) PathWiden_Delete(self->pWidener);
  self->pWidener = nullptr;
  self->bActive = 0;
}

void WIDEN_Release(PathWideningObject* self) {
  if (self == nullptr) return;
  DeleteWidener(self);
  if (self->pPiece != nullptr) HeapFree(QIF_DriverHeap(), 0, self->pPiece);
  HeapFree(QIF_DriverHeap(), 0, self);
}

// The old widener goes first, so after a failed creation there is none and WIDEN_NextPiece returns
// FALSE. Only the pointer to the source path is kept, and its flags are read again for each piece,
// so the path must outlive the enumeration.
BOOL WIDEN_Begin(PathWideningObject* self, PATHOBJ* ppo, XFORMOBJ* pxo, LINEATTRS* pla) {
  if (self == nullptr) return FALSE;
  DeleteWidener(self);
  self->pWidener = PathWiden_Create(self->pdev, nullptr, ppo, pla, pxo);
  if (self->pWidener == nullptr) return FALSE;
  self->ppoSource = ppo;
  self->bActive = 1;
  return TRUE;
}

BOOL WIDEN_NextPiece(PathWideningObject* self, WidenPiece** ppPiece, DWORD* pbMore) {
  if (self == nullptr || ppPiece == nullptr || pbMore == nullptr) return FALSE;
  if (self->pWidener == nullptr || !self->bActive) return FALSE;
  if (self->pPiece == nullptr) {
    self->pPiece = static_cast<WidenPiece*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(WidenPiece)));
    if (self->pPiece == nullptr) return FALSE;
  }
  // Each call refills the same block, so the caller must be done with the previous piece before
  // asking for another.
  WidenPiece* piece = self->pPiece;
  POINTFIX* first = nullptr;
  POINTFIX* second = nullptr;
  ULONG cFirst = 0, cSecond = 0;
  DWORD twoContours = 0;
  const BOOL more = PathWiden_Enum(self->pWidener, &first, &cFirst, &second, &cSecond, &twoContours);
  // The outline is flat whatever the source held: a converter must not refuse it as curved.
  piece->po.fl = self->ppoSource != nullptr ? (self->ppoSource->fl & ~PO_BEZIERS) : 0;
  piece->po.cCurves = cFirst + cSecond;
  piece->pfnEnumStart = WidenPiece_EnumStart;
  piece->pfnEnum = WidenPiece_Enum;
  piece->pfnGetBounds = WidenPiece_GetBounds;
  // The cursors set below are only placeholders: with bStarted at 0, the first WidenPiece_Enum
  // call sets them through WidenPiece_EnumStart.
  piece->bStarted = 0;
  piece->bTwoContours = twoContours;
  piece->pFirst = first;
  piece->cFirst = first != nullptr ? cFirst : 0;
  piece->pSecond = second;
  piece->cSecond = second != nullptr ? cSecond : 0;
  piece->iFirst = 0;
  piece->iSecond = 0;
  piece->rcfxBounds = {};
  // One flag serves both loops, so the second list seeds the bounds when the first is empty.
  // Without any points the bounds stay zero.
  bool firstPoint = true;
  for (ULONG i = 0; i < piece->cFirst; ++i, firstPoint = false) Bound(&piece->rcfxBounds, piece->pFirst[i], firstPoint);
  for (ULONG i = 0; i < piece->cSecond; ++i, firstPoint = false) {
    Bound(&piece->rcfxBounds, piece->pSecond[i], firstPoint);
  }
  *ppPiece = piece;
  *pbMore = more ? 1 : 0;
  return TRUE;
}

const PathWideningEntries kWidenTemplate = {WIDEN_Release, WIDEN_Begin, WIDEN_NextPiece};

}  // namespace

VOID WidenPiece_EnumStart(GDIIF, PATHOBJ* ppo) {
  WidenPiece* piece = PieceOf(ppo, __LINE__);
  if (piece == nullptr) return;
  piece->iFirst = 0;
  // An empty second list gives -1, which the enumeration reads as nothing left.
  piece->iSecond = static_cast<LONG>(piece->cSecond) - 1;
  piece->bStarted = 1;
}

// TRUE means that more points follow. The last batch is delivered together with FALSE, so a caller
// must use ppd before it acts on the result. The points lie in aptfx and are overwritten by the
// next call.
BOOL WidenPiece_Enum(GDIIF gdi, PATHOBJ* ppo, PATHDATA* ppd) {
  WidenPiece* piece = PieceOf(ppo, __LINE__);
  if (piece == nullptr || ppd == nullptr) return FALSE;
  if (!piece->bStarted) WidenPiece_EnumStart(gdi, ppo);
  ppd->flags = 0;
  ppd->count = 0;
  ppd->pptfx = piece->aptfx;
  ULONG n = 0;
  const LONG cFirst = static_cast<LONG>(piece->cFirst);
  // Each list is a closed figure of its own and no batch mixes the two. With 1500 and 10 points
  // the batches are 1024 (begin), 476 (end) and 10 (begin and end), the last one with FALSE.
  if (piece->bTwoContours) {
    ppd->flags = PD_CLOSEFIGURE;
    if (piece->iFirst < cFirst) {
      if (piece->iFirst == 0) ppd->flags |= PD_BEGINSUBPATH;
      while (n < WIDEN_PIECE_POINTS && piece->iFirst < cFirst) piece->aptfx[n++] = piece->pFirst[piece->iFirst++];
      if (piece->iFirst == cFirst) ppd->flags |= PD_ENDSUBPATH;
      ppd->count = n;
      return TRUE;
    }
    if (piece->iSecond == static_cast<LONG>(piece->cSecond) - 1) ppd->flags |= PD_BEGINSUBPATH;
    while (n < WIDEN_PIECE_POINTS && piece->iSecond >= 0) piece->aptfx[n++] = piece->pSecond[piece->iSecond--];
    ppd->count = n;
    if (piece->iSecond >= 0) return TRUE;
    ppd->flags |= PD_ENDSUBPATH;
    piece->bStarted = 0;
    return FALSE;
  }
  // One outline runs along the first list and back along the second, so a batch may hold points of
  // both. With 1000 and 100 points the first batch takes all 1000 and then second-list indices 99
  // to 76; the next takes 75 to 0. Both cursors are tested because iFirst alone stays 0 when the
  // first list is empty.
  if (piece->iFirst == 0 && piece->iSecond == static_cast<LONG>(piece->cSecond) - 1) ppd->flags = PD_BEGINSUBPATH;
  while (n < WIDEN_PIECE_POINTS && piece->iFirst < cFirst) piece->aptfx[n++] = piece->pFirst[piece->iFirst++];
  while (n < WIDEN_PIECE_POINTS && piece->iSecond >= 0) piece->aptfx[n++] = piece->pSecond[piece->iSecond--];
  ppd->count = n;
  if (piece->iFirst < cFirst || piece->iSecond >= 0) return TRUE;
  ppd->flags |= PD_ENDSUBPATH;
  // The next WidenPiece_Enum call then starts over from the first point.
  piece->bStarted = 0;
  return FALSE;
}

VOID WidenPiece_GetBounds(GDIIF, PATHOBJ* ppo, RECTFX* prcfx) {
  WidenPiece* piece = PieceOf(ppo, __LINE__);
  if (piece == nullptr || prcfx == nullptr) return;
  *prcfx = piece->rcfxBounds;
}

BOOL QIF_CreateWidener(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  auto* self =
      static_cast<PathWideningObject*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(PathWideningObject)));
  if (self == nullptr) return FALSE;
  self->entries = kWidenTemplate;
  self->pdev = pdev;
  *ppObject = self;
  return TRUE;
}

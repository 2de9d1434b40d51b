// The glyph positions of a string, batch by batch: the string's own position array as a single
// batch when it carries one, else the enumeration through the device's services. Every batch is checked against the
// string's glyph count, so a record array sized by that count is never overrun.
#pragma once

#include "contracts/services/gdi_services_calls.h"
#include "plat/engine.h"

class GlyphBatches {
 public:
  GlyphBatches(PDEV* pdev, STROBJ* pstro) : pdev_(pdev), pstro_(pstro), total_(pstro->cGlyphs & 0x7FFFFFFF) {
    if (pstro_->pgp == nullptr) GdiSvc_STROBJ_vEnumStart(pdev_, pstro_);
  }

  // The next batch and the index of its first glyph in the string; false when the string is
  // done or a batch is bad (failed() tells which).
  bool Next(GLYPHPOS** pgp, ULONG* count, ULONG* first) {
    done_ += last_;
    last_ = 0;
    if (!more_ || done_ >= total_) return false;
    ULONG batch = 0;
    GLYPHPOS* positions = nullptr;
    if (pstro_->pgp != nullptr) {
      batch = total_;
      positions = pstro_->pgp;
      more_ = false;
    } else {
      more_ = GdiSvc_STROBJ_bEnumPositionsOnly(pdev_, pstro_, &batch, &positions) != FALSE;
      if (batch == 0 || positions == nullptr) return Fail();
    }
    if (batch > total_ - done_) return Fail();
    *pgp = positions;
    *count = last_ = batch;
    *first = done_;
    return true;
  }

  ULONG total() const { return total_; }
  // True when the batches ended early or one was bad.
  bool failed() const { return failed_ || done_ != total_; }

 private:
  bool Fail() {
    failed_ = true;
    more_ = false;
    return false;
  }

  PDEV* pdev_;
  STROBJ* pstro_;
  ULONG total_;
  ULONG done_ = 0, last_ = 0;
  bool more_ = true, failed_ = false;
};

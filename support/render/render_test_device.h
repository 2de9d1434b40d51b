// A device for the rendering layer's tests, made without the core: a zero-filled PDEV (fixed part
// and module state) on a private heap of its own, both signatures, and the few driver services
// the rendering layer calls on every drawing call answered by doubles: the call record is saved,
// described as the sub-call and restored as the core does it, and the page transform's table is
// the plain one of the geometry doubles (no wrappers, the page matrix in double arithmetic).
// On request the services the image filters ask for answer too: the devmode properties from a
// table the test fills, the output flags kept in the device's drawing block, and the translation
// palette built from the image's colour translation.
#pragma once

#include <map>

#include "contracts/device/pdev.h"

namespace rendertest {

// The process-wide driver heap, as the library entry makes it first when the driver loads.
void EnsureDriverHeap();

class RenderTestDevice {
 public:
  explicit RenderTestDevice(SIZE_T cbPdlState = 64);
  ~RenderTestDevice();
  RenderTestDevice(const RenderTestDevice&) = delete;
  RenderTestDevice& operator=(const RenderTestDevice&) = delete;

  PDEV* get() const { return pdev_; }
  PDEV* operator->() const { return pdev_; }
  // Live blocks of the device heap.
  SIZE_T LiveBlocks() const;

  // Installs the image filters' services: devmode properties (a DWORD each, from the table
  // below; FALSE for one it does not hold), output flags and the translation palette.
  void UseImageServices();
  std::map<DWORD, DWORD> devmodeProperties;

 private:
  PDEV* pdev_ = nullptr;
};

}  // namespace rendertest

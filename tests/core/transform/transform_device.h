// A test device whose capability block switches the page transform on, with a page of a given
// size, turn, mirror and scale.
#pragma once

#include <cstring>

#include "contracts/services/gdi_services_interface.h"
#include "core/transform/page_transform.h"
#include "core/transform/page_transform_switch.h"
#include "contracts/device/pdev.h"
#include "plat/spooler.h"
#include "support/core/test_pdev.h"

struct TransformedDevice {
  TestPdev pdev;
  // The pdev keeps a pointer to this member, so both live in the same object.
  DEVMODEW devmode{};

  // The angle is expected in whole quarter turns: 270 / 90 stores 3, and a remainder would be
  // dropped by the division.
  TransformedDevice(DWORD ulAngle, bool bMirror, LONG cx, LONG cy, FLOAT eScale = 100.0f, DWORD flScaling = 0x5) {
    pdev->Caps[PDEV_CAPS_FLCAPS2] = PDEV_FLCAPS2_PAGE_TRANSFORM;
    pdev->Caps[PDEV_CAPS_ORIENTATION] = (ulAngle / 90) | (bMirror ? XF_ORIENT_MIRROR : 0);
    pdev->Caps[PDEV_CAPS_PAGE_WIDTH] = static_cast<DWORD>(cx);
    pdev->Caps[PDEV_CAPS_PAGE_HEIGHT] = static_cast<DWORD>(cy);
    pdev->Caps[PDEV_CAPS_SCALE_FLAGS] = flScaling;
    std::memcpy(&pdev->Caps[PDEV_CAPS_SCALE], &eScale, sizeof(eScale));
    devmode.dmPrintQuality = 600;
    pdev->Caps[PDEV_CAPS_DEFAULT] = 600;
    pdev->pDevmode = &devmode;
    // Setup reads the capabilities, so it comes after they are all filled in, and the switch is
    // initialised last, on a transform that is already set up.
    XF_Create(&pdev->pXform);
    XF_Setup(pdev.get());
    XF_InitSwitch(pdev.get());
  }
  ~TransformedDevice() {
    // The services go first, while the transform still exists.
    ReleaseFirst(pdev->pGdiServices);
    XF_Destroy(pdev->pXform);
    pdev->pXform = nullptr;
  }
  PageTransform* xf() { return &pdev->pXform->xf; }

 private:
  template <typename T>
  static void ReleaseFirst(T* object) {
    // The object is passed to its own release entry; a null pointer, when no services were
    // installed, is skipped.
    if (object != nullptr) object->entries.pfnRelease(object);
  }
};

// A device enabled for a job, with the settings block's screen selector and image option word
// placed where the tests write them.
#pragma once

#include <gtest/gtest.h>

#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "support/pdl/fake_core_device.h"
#include "support/xlstream/xl_job_view.h"

namespace colourtest {

// Gives each test a device with a job open and a private copy of the model's general block, so a
// test can switch profile flags and stream style without touching the block the device came with.
// Tests set options, draw through pdev(), then call Decode() to read back what was written since
// the last decode.
class ColourDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.EnableForJob());
    PDL_ResetGraphicsState(pdev());
    PDL_ResetPageState(pdev());
    ASSERT_NE(dev.state()->profile.general, nullptr);
    // Copied only after the resets, so the tests start from the values the enabled device holds.
    general_ = *dev.state()->profile.general;
    saved_ = dev.state()->profile.general;
    dev.state()->profile.general = &general_;
  }
  void TearDown() override {
    // The device gets its own block back before the reset and Disable run, so neither works on the
    // fixture's copy.
    dev.state()->profile.general = saved_;
    PDL_EndDocReset(pdev());
    dev.Disable();
    EXPECT_TRUE(dev.heap.live.empty()) << "blocks left on the heap";
  }
  PDEV* pdev() { return dev.pdev(); }
  void SetProfileFlags(DWORD flags) { general_.flags = flags; }
  void SetStreamStyle(BYTE style) { general_.jobFraming = style; }
  void SetScreenSelector(BYTE selector) { dev.SetSettingsField(settings_field::PresetCode, selector); }
  void SetImageOption(WORD word) { dev.SetSettingsField(settings_field::ImageFlags, word); }
  xlstream::JobView Decode() {
    // Output still buffered must reach dev.output first, or the view would miss the latest
    // commands.
    XL_FlushOutput(pdev());
    xlstream::JobView view = xlstream::JobView::Fragment(dev.output);
    EXPECT_TRUE(view.ok()) << view.errorText();
    dev.output.clear();
    return view;
  }

  pdltest::FakeCoreDevice dev;

 private:
  ModelGeneralBlock general_{};
  ModelGeneralBlock* saved_ = nullptr;
};

}  // namespace colourtest

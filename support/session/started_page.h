// A page in progress on a session host over the driver's built-in PDL module and slot sources,
// for tests that draw through the DDI entries and read back the job the spooler received.
#pragma once

#include <gtest/gtest.h>

#include "plat/kernel.h"
#include "plat/spooler_control.h"
#include "support/session/session_host.h"
#include "support/xlstream/xl_job_view.h"

namespace sessiontest {

// Enables the device and its surface and starts a job, a document and a page. Call it under
// ASSERT_NO_FATAL_FAILURE so that a step that fails ends the caller's set-up.
inline void StartPageOnBuiltInModule(SessionHost& host) {
  host.UseDriverModule();
  ASSERT_NE(host.Enable(), nullptr) << GetLastError();
  ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage()) << GetLastError();
}

// Ends the page, the document, the job and the device; the decoded job.
inline xlstream::JobView FinishPage(SessionHost& host) {
  EXPECT_TRUE(host.SendPage());
  EXPECT_TRUE(host.EndDoc());
  host.EndSpoolerJob();
  host.DisableSurface();
  host.DisablePdev();
  return xlstream::JobView(XlSpoolerLastJobBytes());
}

}  // namespace sessiontest

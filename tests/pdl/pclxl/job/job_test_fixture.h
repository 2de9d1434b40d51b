// A device for the job-control tests: the PDL core double with the job's services, a model
// whose header style the test chooses, and the header's items rendered one a line.
#pragma once

#include <string>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "contracts/model/model_ops_table.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "support/pdl/fake_core_device.h"
#include "support/pdl/job_services_double.h"
#include "support/xlstream/xl_job_view.h"

namespace jobtest {

// A model of the real profiles whose class writes PJL-wrapped streams.
inline constexpr DWORD kModel = 1008;

enum class HeaderStyle { PlainPjl, ExtendedPjl, Bare20, Bare30, Class11 };

inline const char* StyleName(HeaderStyle s) {
  switch (s) {
    case HeaderStyle::PlainPjl: return "plain PJL";
    case HeaderStyle::ExtendedPjl: return "extended PJL";
    case HeaderStyle::Bare20: return "bare 2.0";
    case HeaderStyle::Bare30: return "bare 3.0";
    case HeaderStyle::Class11: return "class 1.1";
  }
  return "?";
}

struct JobDevice {
  explicit JobDevice(HeaderStyle style = HeaderStyle::ExtendedPjl) : jobs(dev) {
    dev.SetSetting(DMPROP_OutputMode_102, 1, 2);  // print
    if (style == HeaderStyle::Class11) dev.descriptionItems[13] = 11;
    enabled = dev.Enable();
    ModelGeneralBlock* g = dev.state()->profile.general;
    if (g == nullptr) return;
    g->headerStyle = style == HeaderStyle::PlainPjl ? 2 : 0;
    const bool bare = style == HeaderStyle::Bare20 || style == HeaderStyle::Bare30;
    g->jobFraming = bare ? 2 : 0;
    if (style == HeaderStyle::Bare30) g->flags |= 0x4000;
    dev.state()->device.headerFlags = bare ? 0x0001 : 0;
  }
  ~JobDevice() { dev.Disable(); }

  PDEV* pdev() { return dev.pdev(); }
  PdlModuleState* state() { return dev.state(); }
  void SetJobSettings(const SettingsField& f, DWORD value, DWORD index = 0) { dev.SetSettingsField(f, value, index); }
  void SetJobPrivate(const PrivateField& f, DWORD value) { dev.SetPrivateField(f, value); }
  // Empties every entry of the model's operations table.
  void ClearOps() {
    ModelOpsTable* ops = state()->profile.ops;
    for (auto& e : ops->entry) e = nullptr;
  }

  pdltest::FakeCoreDevice dev{kModel};
  pdltest::JobServices jobs;
  bool enabled = false;
};

// The job's items ahead of the first operator, one a line: "UEL", "PJL <text> <LF|CRLF|->",
// "HDR <text>".
inline std::vector<std::string> HeaderItems(const xlstream::JobView& v) {
  std::vector<std::string> out;
  const xldump::Decoding& d = v.decoding();
  for (const xldump::ItemRef& item : d.items) {
    if (item.kind == xldump::ItemKind::Operator) break;
    switch (item.kind) {
      case xldump::ItemKind::Uel: out.push_back("UEL"); break;
      case xldump::ItemKind::PjlLine: {
        const xldump::PjlLine& l = d.pjlLines[item.index];
        out.push_back("PJL " + l.text +
                      (l.lineEnd == xldump::LineEnd::CRLF ? " CRLF" : l.lineEnd == xldump::LineEnd::LF ? " LF" : " -"));
        break;
      }
      case xldump::ItemKind::StreamHeader: out.push_back("HDR " + d.streamHeaders[item.index].text); break;
      default: break;
    }
  }
  return out;
}

}  // namespace jobtest

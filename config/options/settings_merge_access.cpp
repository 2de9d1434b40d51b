#include "config/options/settings_merge_access.h"

namespace {

// A paper's restriction names only the features it limits, and the parsed description keeps no
// mark of a feature left unnamed (both read as 0). A feature counts as limited by paper only
// where the description uses its column at all: some paper's restriction gives it a state
// other than 0. Otherwise every paper allows it, and the device-wide rules alone decide.
bool ColumnUsed(const QmdList<PaperEntry>& papers, int feature) {
  if (papers.items == nullptr) return false;
  for (WORD i = 0; i < papers.count; ++i)
    if (papers.items[i].finishingSwitch != QMD_STATE_DISABLE && papers.items[i].finishing[feature] != 0) return true;
  return false;
}

DWORD Word(const QmdList<PaperEntry>& papers, const PaperEntry& paper, int feature) {
  return ColumnUsed(papers, feature) ? paper.finishing[feature] : QMD_STATE_ON;
}

}  // namespace

PaperCapability MergePaperCapability(const SettingsMergeContext* c, SHORT paperId) {
  PaperCapability cap{false, QMD_STATE_ON, QMD_STATE_ON, QMD_STATE_ON, QMD_STATE_ON, QMD_STATE_ON};
  const PrinterDescription* d = MergeDescription(c);
  if (d == nullptr || d->device.papers.items == nullptr) return cap;
  const QmdList<PaperEntry>& papers = d->device.papers;
  for (WORD i = 0; i < papers.count; ++i) {
    const PaperEntry& p = papers.items[i];
    if (static_cast<SHORT>(p.paper) != paperId || p.finishingSwitch == QMD_STATE_DISABLE) continue;
    cap.present = true;
    cap.duplex = Word(papers, p, QMD_FIN_DUPLEX);
    cap.twoSided = Word(papers, p, QMD_FIN_144);
    cap.staple = Word(papers, p, QMD_FIN_STAPLE);
    cap.fold = Word(papers, p, QMD_FIN_FOLD);
    cap.punch = Word(papers, p, QMD_FIN_155);
    return cap;
  }
  return cap;
}

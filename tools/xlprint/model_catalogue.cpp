#include "tools/xlprint/model_catalogue.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>

#include "config/qmd/qmd_cache.h"
#include "config/qmd/qmd_query.h"
#include "model/profiles/class_catalogue.h"
#include "plat/path_translation.h"

namespace {

bool EndsWithQmd(const std::string& name) {
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 4);
  for (auto& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".QMD";
}

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool ListPrinterModels(const std::string& driverDir, std::vector<PrinterModel>* models, std::string* error) {
  models->clear();
  DIR* dir = opendir(driverDir.c_str());
  if (dir == nullptr) {
    *error = "cannot read the driver directory " + driverDir;
    return false;
  }
  std::vector<std::string> files;
  while (dirent* entry = readdir(dir)) {
    if (EndsWithQmd(entry->d_name)) files.push_back(entry->d_name);
  }
  closedir(dir);
  QMD_CacheInit();
  for (const auto& file : files) {
    std::u16string path = XlWindowsPathFromUnix(driverDir + "/" + file);
    PrinterDescription* description = QMD_AcquireDescription(path.c_str());
    if (description == nullptr) continue;
    PrinterModel model;
    model.id = static_cast<unsigned>(QMD_GetProperty(description, QMD_PROP_MODEL_ID));
    const auto* name = reinterpret_cast<const WCHAR*>(QMD_GetProperty(description, QMD_PROP_MODEL_NAME));
    if (name != nullptr) model.name = XlUtf8FromUtf16(name);
    model.printerClass = static_cast<unsigned>(PRF_LookupClassInPairs(ModelClassPairTable, model.id));
    DWORD colour = 0;
    model.colour = QMD_GetFeature(description, 2, &colour) && colour != 0;
    model.dataFile = file;
    QMD_ReleaseDescription(description);
    models->push_back(model);
  }
  QMD_CacheClear();
  std::sort(models->begin(), models->end(), [](const PrinterModel& a, const PrinterModel& b) { return a.id < b.id; });
  return true;
}

const PrinterModel* FindPrinterModel(const std::vector<PrinterModel>& models, const std::string& idOrName) {
  for (const auto& m : models) {
    if (std::to_string(m.id) == idOrName || Lower(m.name) == Lower(idOrName)) return &m;
  }
  return nullptr;
}

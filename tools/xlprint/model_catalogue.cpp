/*
 * Builds a list of printer models by asking the driver's own exports about each description file
 * in a directory, then looks entries up in that list. File names are gathered first, and the
 * driver is loaded only once the directory is closed. Descriptions are acquired, queried and
 * released one at a time between the cache's init and clear calls.
 */
#include "tools/xlprint/model_catalogue.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>

#include "contracts/config/description_properties.h"
#include "plat/path_translation.h"
#include "tools/xlprint/driver_exports.h"

namespace {

// Needs at least one character before the extension: "a.qmd" (5) passes, a bare ".QMD" (4) does
// not.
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
  // The descriptions are read by the driver file's own reader, as the driver reads them.
  const XlHostExports* driver = XlHostExportsOf(XlLoadDriverFile(driverDir));
  if (driver == nullptr) {
    *error = "cannot load the driver file of " + driverDir;
    return false;
  }
  driver->DescriptionCacheInit();
  for (const auto& file : files) {
    std::u16string path = XlWindowsPathFromUnix(driverDir + "/" + file);
    PrinterDescription* description = driver->AcquireDescription(path.c_str(), nullptr);
    // A file the driver gives no description for is left out without an error, so success can
    // still mean an empty list.
    if (description == nullptr) continue;
    PrinterModel model;
    model.id = static_cast<unsigned>(driver->GetDescriptionProperty(description, QMD_PROP_MODEL_ID));
    const auto* name = reinterpret_cast<const WCHAR*>(driver->GetDescriptionProperty(description, QMD_PROP_MODEL_NAME));
    // Converted into the model's own string before the description is released below.
    if (name != nullptr) model.name = XlUtf8FromUtf16(name);
    model.printerClass = static_cast<unsigned>(driver->ModelClass(model.id));
    DWORD colour = 0;
    model.colour = driver->GetDescriptionFeature(description, 2, &colour) && colour != 0;
    model.dataFile = file;
    driver->ReleaseDescription(description);
    models->push_back(model);
  }
  driver->DescriptionCacheClear();
  std::sort(models->begin(), models->end(), [](const PrinterModel& a, const PrinterModel& b) { return a.id < b.id; });
  return true;
}

// Ids compare as decimal text, so "02048" does not find 2048. The first match wins, and the
// pointer is into `models`, valid only while that vector is unchanged.
const PrinterModel* FindPrinterModel(const std::vector<PrinterModel>& models, const std::string& idOrName) {
  for (const auto& m : models) {
    if (std::to_string(m.id) == idOrName || Lower(m.name) == Lower(idOrName)) return &m;
  }
  return nullptr;
}

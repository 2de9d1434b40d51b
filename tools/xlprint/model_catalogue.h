// The printer models this build knows: the printer descriptions (.QMD) in the driver directory.
#pragma once

#include <string>
#include <vector>

struct PrinterModel {
  unsigned id = 0;            // printer model id
  std::string name;           // model name of the description
  unsigned printerClass = 0;  // model class
  bool colour = false;
  std::string dataFile;       // description file name in the driver directory
};

// Every description that parses, ordered by model id. FALSE with *error when the directory
// cannot be read.
bool ListPrinterModels(const std::string& driverDir, std::vector<PrinterModel>* models, std::string* error);
// The model named by id ("2048") or name (case-insensitive), or null.
const PrinterModel* FindPrinterModel(const std::vector<PrinterModel>& models, const std::string& idOrName);

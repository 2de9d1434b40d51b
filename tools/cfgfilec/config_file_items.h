// The items of a model's configuration file, made by the driver itself from the file's source:
// the stored devmodes are the model's built default with the print settings applied and
// exported, the device-option record the model's default record with the device options applied,
// each as the driver's configuration library writes them.
#pragma once

#include <string>
#include <vector>

#include "plat/basetypes.h"
#include "tools/cfgfilec/config_file_source.h"

// The file's image, the driver loaded from driverDir (a Unix path). The model's built default is
// only seen while the driver directory holds no configuration file of the model. FALSE with
// *error.
bool MakeConfigFileImage(const ConfigFileSource& source, const std::string& driverDir, std::vector<BYTE>* image,
                         std::string* error);

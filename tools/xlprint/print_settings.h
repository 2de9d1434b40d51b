// Print-dialog settings (paper, orientation, copies, duplex, ...) applied to the job's devmode
// through the configuration library, the way the driver's own dialog would.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/secret_text.h"

struct PrintSetting {
  std::string name;   // without the leading "--"
  std::string value;
  // A secret's value (the PIN) is wiped in every copy as it goes. No move: a moved-from short
  // string would keep its bytes where no destructor looks.
  PrintSetting(std::string n, std::string v) : name(std::move(n)), value(v) {
    if (secret()) WipeText(&v);
  }
  PrintSetting(const PrintSetting&) = default;
  PrintSetting& operator=(const PrintSetting& other) {
    if (this != &other) {
      Wipe();
      name = other.name;
      value = other.value;
    }
    return *this;
  }
  ~PrintSetting() { Wipe(); }
  bool secret() const { return name == "pin"; }
  // The secret is no longer needed: wiped, and the value left empty.
  void Forget() {
    Wipe();
    if (secret()) value.clear();
  }

 private:
  void Wipe() {
    if (secret()) WipeText(&value);
  }
};

bool IsPrintSettingName(const std::string& name);
// Prints the settings and their values.
int ListPrintSettings();
// Prints what the driver's configuration library answers to the device-capability queries
// for the model of the host's printer.
int ListPrinterCapabilities(DriverHost& host, unsigned modelId);
// Who prints and under which name: what the system and the application say rather than the
// devmode. Empty members leave the machine's user and the job's document name.
struct JobIdentity {
  std::string userName;  // reported as the logged-on user while the job prints
  std::string jobName;   // the document name the application starts the job with
  std::string pin;       // secure print: handed to the driver in its escape, never traced
  // A fax job's recipients, "number;name", in the user's fax recipient list while the job prints.
  std::vector<std::string> faxRecipients;
  // The printer's data asks the driver to hold the job until it ends.
  bool holdJob = false;
  // Set: the application asks for colour management done by the device, to this profile of the
  // colour folder.
  std::u16string deviceIcmProfile;
  // The job is recorded as an overlay: the driver writes it into a job file, not to the printer.
  bool recordsOverlay = false;
  // The raster path: the printer's "RenderMode" value while the job prints (0: none).
  unsigned renderMode = 0;
  bool renderDepth24 = false;  // MODE,24: continuous tone
  // The raster path's thinnest line (sixteenths of a device pixel) and band rows asked of the
  // PDL module through the printer's data while the job prints (0: the renderer's own).
  unsigned rasterLineScale = 0;
  unsigned rasterBandRows = 0;
  // The page transform's scale (percent; 0: none), by the page size GDI is shown instead of the
  // transform itself, and its mirror, asked of the PDL module through the printer's data while the
  // job prints.
  unsigned pageScale = 0;
  bool pageScaleThroughGdi = false;
  bool pageMirror = false;
  JobIdentity() = default;
  JobIdentity(const JobIdentity&) = default;
  JobIdentity& operator=(const JobIdentity& other) {
    if (this != &other) {
      WipeText(&pin);
      userName = other.userName;
      jobName = other.jobName;
      pin = other.pin;
      faxRecipients = other.faxRecipients;
      holdJob = other.holdJob;
      deviceIcmProfile = other.deviceIcmProfile;
      recordsOverlay = other.recordsOverlay;
      renderMode = other.renderMode;
      renderDepth24 = other.renderDepth24;
      rasterLineScale = other.rasterLineScale;
      rasterBandRows = other.rasterBandRows;
      pageScale = other.pageScale;
      pageScaleThroughGdi = other.pageScaleThroughGdi;
      pageMirror = other.pageMirror;
    }
    return *this;
  }
  ~JobIdentity() { WipeText(&pin); }
};

// The devmode for the job, in the driver's exported form: empty when no setting is given (the
// driver takes the printer's); else the printer's devmode with every setting applied. FALSE
// with *error naming a setting the model does not support or a bad value.
bool BuildDevmode(DriverHost& host, const std::vector<PrintSetting>& settings, std::vector<unsigned char>* devmode,
                  JobIdentity* identity, std::string* error);
// The printer's device-option record as the configuration library holds it: the one its data
// stores, else the model's default record. FALSE with *error.
bool CopyPrinterDeviceOptions(DriverHost& host, std::vector<unsigned char>* record, std::string* error);
// The exported devmode as the driver takes it in from an application: merged into the printer's
// default, every private field brought in line with the public ones, and exported again. FALSE
// with *error.
bool SettleDevmode(DriverHost& host, std::vector<unsigned char>* devmode, std::string* error);

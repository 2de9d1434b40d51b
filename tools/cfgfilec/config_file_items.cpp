/*
 * Turns a parsed source into the bytes of a configuration file. One driver host is opened for the
 * whole run, and the items are made through it in a fixed order: plain values, then device
 * options, then the stored default and the profiles. The order matters because the device options
 * change the state of the printer that later devmodes are built against. The finished values are
 * collected in memory and handed to CFW_Build, which lays them out once the host is closed.
 */
#include "tools/cfgfilec/config_file_items.h"

#include <algorithm>

#include "contracts/formats/config_file_format.h"
#include "plat/path_translation.h"
#include "tools/cfgfilec/config_file_writer.h"
#include "tools/xlprint/driver_host.h"

namespace {

// The driver opens the file with an alignment of 1: values follow each other unpadded.
constexpr WORD kDriverAlignment = 1;
constexpr const char16_t* kPrinterName = u"Configuration file";

// A UTF-16 string with its terminator, little-endian.
std::vector<BYTE> WideBytes(const std::string& utf8) {
  // The low byte goes first, so "A5" becomes 41 00 35 00 00 00; an empty text is just the two zero
  // bytes.
  std::vector<BYTE> bytes;
  for (char16_t c : XlUtf16FromUtf8(utf8)) {
    bytes.push_back(static_cast<BYTE>(c));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

std::vector<BYTE> DwordBytes(DWORD value) {
  std::vector<BYTE> bytes(4);
  QMD_PutU32(bytes.data(), value);
  return bytes;
}

// Builds a devmode from the settings, lets the driver settle it and copies the result out. The job
// identity is a by-product that is dropped. Errors get the settings name in front, since several
// profiles may go through here.
bool ExportedDevmode(DriverHost& host, const NamedSettings& named, std::vector<BYTE>* devmode, std::string* error) {
  JobIdentity identity;
  std::vector<unsigned char> exported;
  // Stored, the devmode is read back as it stands: it is kept as the driver settles it.
  if (!BuildDevmode(host, named.settings, &exported, &identity, error) || !SettleDevmode(host, &exported, error)) {
    *error = "\"" + named.name + "\": " + *error;
    return false;
  }
  devmode->assign(exported.begin(), exported.end());
  return true;
}

}  // namespace

bool MakeConfigFileImage(const ConfigFileSource& source, const std::string& driverDir, std::vector<BYTE>* image,
                         std::string* error) {
  DriverHostSetup setup;
  setup.driverDir = driverDir;
  setup.printerName = kPrinterName;
  setup.dataFile = XlUtf16FromUtf8(source.description);
  DriverHost host;
  if (!host.Open(setup, error)) return false;

  // Kept until the image is built: the items point into them.
  std::vector<std::vector<BYTE>> values;
  // Eight is the most that add can be called below: header, stamp, device options, default devmode
  // and its name, profiles, their count and the current name. A new kind of item should raise it.
  values.reserve(8);
  std::vector<ConfigFileItemValue> items;
  // The bytes are moved into values first and the pointer is taken from there, because the
  // parameter dies when the lambda returns.
  auto add = [&](DWORD id, WORD type, std::vector<BYTE> bytes) {
    values.push_back(std::move(bytes));
    items.push_back({static_cast<WORD>(id), type, values.back().data(), static_cast<DWORD>(values.back().size()), 0});
  };

  if (source.hasHeader) {
    std::vector<BYTE> header(CFF_HEADER_ITEM_SIZE, 0);
    // The copy has no bound of its own; the parser's limit of 319 bytes keeps it inside the item
    // and leaves a zero at the end.
    std::copy(source.header.begin(), source.header.end(), header.begin());
    add(CFF_ITEM_HEADER, CFF_TYPE_BYTES, header);
  }
  if (source.hasStamp) add(CFF_ITEM_STAMP, CFF_TYPE_DWORD, DwordBytes(static_cast<DWORD>(source.stamp)));
  // The device options come first: the printer keeps them, and the devmodes made after them are
  // checked against the options the file installs.
  if (!source.deviceOptions.empty()) {
    JobIdentity identity;
    // The devmode built here is thrown away: the call is made for the options it leaves with the
    // printer, which are then copied out as the record.
    std::vector<unsigned char> unused, record;
    if (!BuildDevmode(host, source.deviceOptions, &unused, &identity, error) ||
        !CopyPrinterDeviceOptions(host, &record, error)) {
      *error = "device-options: " + *error;
      return false;
    }
    add(CFF_ITEM_DEVICE_OPTIONS, CFF_TYPE_BYTES, std::vector<BYTE>(record.begin(), record.end()));
  }
  if (source.hasDefault) {
    std::vector<BYTE> devmode;
    if (!ExportedDevmode(host, source.storedDefault, &devmode, error)) return false;
    add(CFF_ITEM_DEVMODE, CFF_TYPE_BYTES, devmode);
    add(CFF_ITEM_SETTINGS_NAME, CFF_TYPE_WIDE, WideBytes(source.storedDefault.name));
  }
  if (!source.profiles.empty()) {
    std::vector<BYTE> profiles;
    for (const auto& profile : source.profiles) {
      std::vector<BYTE> record(CFF_PROFILE_RECORD_BYTES, 0), devmode;
      const std::vector<BYTE> name = WideBytes(profile.name);
      // Unchecked as well: the parser allows 31 UTF-16 units, so name and terminator take at most
      // 64 bytes.
      std::copy(name.begin(), name.end(), record.begin() + CFF_PROFILE_NAME_AT);
      if (!ExportedDevmode(host, profile, &devmode, error)) return false;
      // The item is one run of record, devmode, record, devmode, in source order; the count goes
      // into an item of its own.
      profiles.insert(profiles.end(), record.begin(), record.end());
      profiles.insert(profiles.end(), devmode.begin(), devmode.end());
    }
    add(CFF_ITEM_PROFILES, CFF_TYPE_BYTES, profiles);
    add(CFF_ITEM_PROFILE_COUNT, CFF_TYPE_DWORD, DwordBytes(static_cast<DWORD>(source.profiles.size())));
    if (!source.currentProfile.empty()) add(CFF_ITEM_PROFILE_NAME, CFF_TYPE_WIDE, WideBytes(source.currentProfile));
  }
  host.Close();
  // An empty header name is passed as null, which leaves the name bytes of the file header zero.
  if (!CFW_Build(source.headerName.empty() ? nullptr : source.headerName.c_str(), items.data(),
                 static_cast<DWORD>(items.size()), kDriverAlignment, image)) {
    *error = "the items do not fit a configuration file";
    return false;
  }
  return true;
}

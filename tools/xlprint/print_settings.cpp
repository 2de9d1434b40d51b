/*
 * Turns named print settings, given as text, into a devmode the installed printer's driver
 * accepts, plus a JobIdentity for what is handed on beside the devmode. BuildDevmode opens a
 * PrinterConfig, copies the printer's current devmode into a byte buffer, lets a SettingsWriter
 * change that buffer setting by setting, and swaps in the driver's exported form at the end.
 * Public fields are written straight into the buffer, private ones through the configuration
 * object. Driver calls go through one shared table pointer, which a PrinterConfig must have set
 * first. The remaining functions settle a devmode through the driver, copy the device options, and
 * print the settings and the printer's capabilities.
 */
#include "tools/xlprint/print_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "contracts/config/config_create_params.h"
#include "contracts/config/custom_paper_range.h"
#include "contracts/config/description_properties.h"
#include "contracts/config/device_capabilities.h"
#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "contracts/config/paper_records.h"
#include "contracts/modules/fax_language_module.h"
#include "contracts/services/job_file_names.h"
#include "tools/xlprint/driver_exports.h"
#include "tools/xlprint/shown_text.h"
#include "contracts/device/raster_request_values.h"
#include "contracts/host/printer_data_values.h"
#include "plat/kernel.h"
#include "plat/path_translation.h"
#include "plat/spooler.h"

namespace {

// Public devmode field flags.
constexpr DWORD kDmOrientation = 0x00000001;
// The printer's own profile, which an application's device colour management matches to.
constexpr const char* kPrinterIcmProfile = "KYN808B.icc";
// Compared with the byte length of the UTF-8 name, so a name with accented letters reaches the
// limit with fewer than 64 characters.
constexpr std::size_t kProfileNameChars = 64;
constexpr DWORD kDmPaperSize = 0x00000002;
constexpr DWORD kDmPaperLength = 0x00000004;
constexpr DWORD kDmPaperWidth = 0x00000008;
constexpr DWORD kDmCopies = 0x00000100;
constexpr DWORD kDmDefaultSource = 0x00000200;
constexpr DWORD kDmPrintQuality = 0x00000400;
constexpr DWORD kDmColour = 0x00000800;
constexpr DWORD kDmDuplex = 0x00001000;
constexpr DWORD kDmYResolution = 0x00002000;
constexpr DWORD kDmCollate = 0x00008000;
constexpr DWORD kDmMediaType = 0x02000000;
// The paper id that stands for a custom size. Paper searches the model's list for it when the
// value reads as WxHmm, and leaves it out of the names it lists in a refusal.
constexpr SHORT kUserDefinedPaper = 256;

// Capacity of the form file name (1 record, 2 print over are the form modes).
constexpr DWORD kJobFileNameField = 128;
// The device options record: the u16 at byte 12 holds the offset of the module's private block.
constexpr DWORD kDeviceOptionsModuleOffsetAt = 12;
// Counted in bytes without the terminator; the buffer handed to the driver is one byte longer.
constexpr DWORD kJobNameBytes = 33;
constexpr DWORD kUserNameChars = 32;

// Finishing flags and page arrangements.
constexpr WORD kOutputSecurePrint = 0x10;
// Goes into the same OutputMode item as the secure-print value and replaces what is there; the two
// are not combined as bits.
constexpr WORD kOutputFax = 2;
constexpr std::size_t kFaxNumberDigits = 32;
constexpr std::size_t kFaxNameChars = 40;
// The settings block's form name holds 65 wide characters with its terminator.
constexpr std::size_t kFormNameChars = 64;
constexpr std::size_t kPinDigits = 7;  // the printer keeps the first seven
// The kFinish values are bits of one DWORD that several settings share, so they are changed
// through Finishing, which keeps the other bits.
constexpr DWORD kFinishCollate = 0x1;
constexpr DWORD kFinishStaple = 0x10;
constexpr DWORD kFinishUncollated = 0x100;
constexpr DWORD kFinishPunch = 0x20;
constexpr DWORD kFinishZFold = 0x40;
constexpr DWORD kLayoutFlagBookletDirection = 0x08;

// Description features the settings depend on.
constexpr DWORD kFeatureColour = 2;
// Passed to the driver's description query through Feature; a feature the query does not know
// counts as absent.
constexpr DWORD kFeatureDuplex = 6;
constexpr DWORD kFeatureStaple = 14;
constexpr DWORD kFeatureFold = 15;
constexpr DWORD kFeatureFinisherUnits = 22;

// Layout codes of the description's layout list for N pages per sheet; the N-up
// selector is the code less 4.
struct NupCode {
  // As an example, 4 pages per sheet has layout code 5 and therefore selector 1.
  long pages;
  WORD code;
};
// Selectors run from 0 (2 pages, code 4) to 5 (16 pages, code 9). No code is 0, which lets Nup use
// 0 for "not found".
constexpr NupCode kNupCodes[] = {{2, 4}, {4, 5}, {6, 6}, {8, 7}, {9, 8}, {16, 9}};

// One row of the settings table. A row with built set to false must also give a refusal text: the
// text is joined into a std::string without a null test.
struct SettingInfo {
  const char* name;
  const char* values;
  bool built;
  const char* refusal = nullptr;  // why a setting that is listed is refused for every model
};

// The one list of accepted names: lookup, listing and the early refusal in BuildDevmode read it,
// while the work itself is in SettingsWriter::Apply. A row added here without a branch there is
// accepted and changes nothing, because Apply ends in true.
constexpr SettingInfo kSettings[] = {
    {"paper", "a paper name of the model (a wrong name lists them) or WxHmm, e.g. 210x297mm", true},
    {"orientation", "portrait | landscape", true},
    {"copies", "1 .. the model's largest count", true},
    {"collate", "on | off", true},
    {"duplex", "off | long | short", true},
    {"resolution", "one of the model's resolutions in dpi", true},
    {"color", "color | mono (colour only on colour models)", true},
    {"source", "a paper source name of the model (a wrong name lists them)", true},
    {"media", "plain | transparency | glossy", true},
    {"staple", "off | the driver's staple position code 9 .. 17 (models that staple)", true},
    {"job-name", "text of at most 33 bytes", true},
    {"punch", "off | left | right | top | bottom (models with a finisher unit)", true},
    {"fold", "on | off (models that fold)", true},
    {"booklet", "on | off (models that print both sides)", true},
    {"nup", "1 or a pages-per-sheet count of the model's layouts (2, 4, 6, 9, 16)", true},
    {"user", "the name of the user who prints, 1 to 32 characters", true},
    {"pin", "secure print with a PIN of 1 to 7 digits", true},
    {"hold", "on | off: the driver holds the job in a temporary work file and sends it whole when it ends", true},
    {"fax", "send as a fax to NUMBER[,NAME] (1 to 32 digits, a name of at most 40 characters; repeat for more)", true},
    {"bin", "the output bin code: 1 upper, 2 lower, 4 to 99 the finisher's and optional bins", true},
    {"perfect-binding", "on | off (the job's perfect-binding switch)", true},
    {"module-setting", "NAME=VALUE: a named field of the model option module's settings block, a number", true},
    {"option-level", "0 .. 7: the printer's installed option level (a device option)", true},
    {"device-option", "NAME=VALUE: a named field of the module's block of the printer's device options, a number", true},
    {"source-paper", "SOURCE:PAPER, the paper ids of a paper source's first entry (a device option)", true},
    {"ddi-filter", "on | off: the device goes through the package's DDI filter module", true},
    {"raster", "MODE[,24]: the page is rendered in bands by a renderer, MODE the printer's RenderMode value (2049: digital registration, 2 bits; 1025 and 0x40000401: the page-description modules, 2 bits; 512: the engine's own bands), at few bits a pixel or with ,24 in continuous tone; engine: asks for one-bit output, which the PCL XL models' settings turn back into 24 bits, so the mode module's one-bit gray prints", true},
    {"thin-lines", "PIXELS (up to 64, in steps of 1/16): on the raster path no line is drawn thinner (renderers that widen lines: 2049, 0x40000401)", true},
    {"band-rows", "ROWS (1 .. 65535): on the raster path the renderer renders and sends the page in bands of that many rows", true},
    {"page-scale", "PERCENT[,gdi] (10 .. 400): the page prints enlarged or reduced about its top-left corner through the driver's page transform, or with ,gdi through the page size the engine is shown", true},
    {"page-mirror", "on | off: the page prints mirrored left to right through the driver's page transform", true},
    {"enlarge-sources", "on | off: on the raster path a renderer module gets stretched images enlarged by whole factors first, by linear interpolation (renderers 2049, 1025, 0x40000401)", true},
    {"icm", "on | off: the driver matches the job's colours through the printer's ICC profiles", true},
    {"icm-table", "0 .. 3: the table colours are mapped through when ICC matching is off (3: the colour "
                  "module's colour cube)", true},
    {"app-icm", "off | on | PROFILE: the application asks for colour management done by the device, with the "
                "printer's profile KYN808B.icc or PROFILE of the colour folder (colour models)", true},
    {"overlay-record", "NAME: the job is recorded as the overlay NAME (a bare file name) instead of printing", true},
    {"overlay-use", "NAME: the pages print over the overlay NAME recorded before", true},
    {"form", "NAME: the job goes to the printer to be registered there as the form NAME (1 to 64 characters)",
     true},
    {"admin-profile", "on | off: the printer withholds free selection (its PermitSelect value 0), so its current "
                      "settings profile applies: the one its data names, else the configuration file's current one",
     true},
};

// Compares names exactly, case included. The result points into the static table, so it stays
// valid and must not be freed; null means an unknown name.
const SettingInfo* FindSetting(const std::string& name) {
  for (const auto& s : kSettings)
    if (name == s.name) return &s;
  return nullptr;
}

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which the bytes of non-ASCII text would be where char is signed.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads plain decimal digits only: a sign, a blank or a dot is refused, leading zeros are
// accepted. On failure *out keeps its old value.
bool Integer(const std::string& text, long lo, long hi, long* out) {
  // Nine digits give at most 999999999, which fits a 32-bit long, so strtol below cannot overflow.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A length in millimetres, "297" or "431.8", in tenths of a millimetre, 0.1 to 3276.7 mm.
bool Tenths(const std::string& text, long* out) {
  // "431.8" splits into "431" and "8" and gives 4318; "297" has no dot, gets the tenth "0" and
  // gives 2970. "12." leaves an empty tenth and is refused by the size test.
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string tenth = dot == std::string::npos ? std::string("0") : text.substr(dot + 1);
  long w = 0, t = 0;
  // The bound 3276 with one decimal gives at most 32767 tenths, the largest value the devmode's
  // SHORT paper fields can hold.
  if (!Integer(whole, 0, 3276, &w) || tenth.size() != 1 || !Integer(tenth, 0, 9, &t)) return false;
  *out = w * 10 + t;
  // "0" and "0.0" read correctly but are no length: the 0 is stored and the text refused all the
  // same.
  return *out > 0;
}

// Why a value of NAME=VALUE was refused: not a whole number at all, or one out of range.
std::string NumberFault(const std::string& text, bool signedValue) {
  // Meant for text that Integer has already refused with the bounds 0 and 999999999. Under that
  // condition a text of digits alone can only be out of range, as "1234567890" is, while "12a" is
  // no number. An unsigned "-5" keeps its minus sign here and so gets the "0 or more" message.
  const std::string digits = signedValue && !text.empty() && text[0] == '-' ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
    return signedValue ? "the value is not a whole number" : "the value is not a whole number of 0 or more";
  return signedValue ? "the value is out of range (-999999999 to 999999999)" : "the value is out of range (0 to 999999999)";
}

// A width in pixels, "3" or "2.5", in sixteenths rounded to the nearest; 0 for anything else.
DWORD Sixteenths(const std::string& text) {
  // Lets through digits with at most one dot that stands inside the number. strtod would otherwise
  // also take exponents, hexadecimal, signs and "inf".
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text.front() == '.' || text.back() == '.') {
    return 0;
  }
  const double width = std::strtod(text.c_str(), nullptr);
  // Written as a negated comparison, so that whatever is not above zero ends here.
  if (!(width > 0.0) || width > 64.0) return 0;
  // "2.5" gives 40 + 0.5, cut to 40. "0.03" gives 0.48 + 0.5, cut to 0, so a width too thin for
  // one sixteenth is reported like unreadable text.
  return static_cast<DWORD>(width * 16.0 + 0.5);
}

// The driver file's host table: the configuration library and the description queries come from
// the loaded driver file, never from a copy linked into the host.
const XlHostExports* g_driver = nullptr;
// Dereferences without a test. Call it only after a PrinterConfig has been made and its get() was
// not null, since the constructor is what sets the pointer.
const XlHostExports& Driver() { return *g_driver; }

// A configuration object of the installed printer, as the driver's own dialog holds one.
class PrinterConfig {
 public:
  // userDevmode: the devmode an application hands in, or null.
  explicit PrinterConfig(DriverHost& host, const DEVMODEW* userDevmode = nullptr) {
    // Comes before the early return below because the destructor deletes the lock in every case,
    // also when no configuration object was made.
    InitializeCriticalSection(&lock_);
    name_ = host.printerName();
    g_driver = host.hostExports();
    if (g_driver == nullptr) return;
    // The name and the lock are passed by address. Both are members, so they live as long as the
    // configuration object that is created with them.
    ConfigCreateParams params{host.printer(), name_.c_str(), host.driverModule(), host.driverModule(),
                              userDevmode, nullptr, nullptr, &lock_};
    config_ = g_driver->CreateConfig(&params, 1);
  }
  // The configuration object goes first, while the lock it was given at creation still exists. A
  // non-null config_ also means that g_driver was set.
  ~PrinterConfig() {
    if (config_ != nullptr) g_driver->DestroyConfig(config_);
    DeleteCriticalSection(&lock_);
  }
  // Null when the host has no export table or the driver made no object; callers test this before
  // anything else. The object stays owned by this class.
  DriverConfigInterface* get() const { return config_; }

 private:
  CRITICAL_SECTION lock_;
  std::u16string name_;
  DriverConfigInterface* config_ = nullptr;
};

// Applies settings one after another to a devmode buffer that belongs to the caller. After a
// failure the buffer may hold half a change, so it has to be thrown away, as BuildDevmode does.
// What has no place in the devmode gathers in identity_.
class SettingsWriter {
 public:
  // Both pointers are borrowed and must outlive the writer.
  SettingsWriter(DriverConfigInterface* config, std::vector<unsigned char>* bytes) : config_(config), bytes_(bytes) {}

  // Fetched anew for each use instead of being stored. The buffer must already hold a whole public
  // DEVMODEW, because the branches of Apply write its fields without checking the size.
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes_->data()); }

  // Returns false in every case, so a caller can record the message and leave with a single return
  // statement. A later call replaces the message of an earlier one.
  bool Fail(const PrintSetting& s, const std::string& why) {
    // A PIN is a secret: no message repeats it.
    error_ = "--" + s.name + " " + (s.name == "pin" ? std::string("(withheld)") : CutValue(s.value)) + ": " + why;
    return false;
  }
  // Empty until Fail has run.
  const std::string& error() const { return error_; }

  // Picks the branch by name. Keywords and numbers are compared in the lower-case copy v, while
  // names whose case counts (overlay, form, job, profile, field names) are taken from s.value. A
  // setting given twice overwrites its earlier value, but fax recipients add up.
  bool Apply(const PrintSetting& s) {
    const SettingInfo* info = FindSetting(s.name);
    // Has to be the first test, since the next one dereferences the row.
    if (info == nullptr) return Fail(s, "unknown setting");
    if (!info->built) return Fail(s, info->refusal);
    // A secret is read where it is, never copied into a working form.
    const std::string v = s.secret() ? std::string() : Lower(s.value);
    long n = 0;
    if (s.name == "orientation") {
      if (v != "portrait" && v != "landscape") return Fail(s, "expected portrait or landscape");
      dm()->dmOrientation = v == "portrait" ? 1 : 2;
      // A devmode member counts only when its bit in dmFields is set; without this line the
      // orientation just written could be ignored. The other public fields below follow the same
      // pattern.
      dm()->dmFields |= kDmOrientation;
    } else if (s.name == "copies") {
      long most = static_cast<long>(Driver().GetDescriptionProperty(config_->GetDescription(config_), QMD_PROP_MAX_COPIES));
      // A model that reports no usable maximum gets 999 as its limit. 32767 is the largest count
      // dmCopies can hold, so the cast below loses nothing.
      if (most <= 0 || most > 32767) most = 999;
      if (!Integer(v, 1, most, &n)) return Fail(s, "the model prints 1 to " + std::to_string(most) + " copies");
      dm()->dmCopies = static_cast<SHORT>(n);
      dm()->dmFields |= kDmCopies;
    } else if (s.name == "ddi-filter") {
      if (v != "on" && v != "off") return Fail(s, "expected on or off");
      constexpr DWORD kFilterModeBit = 0x2;
      // The item holds other flags beside this one, so it is read first and written back with a
      // single bit changed.
      DWORD mode = 0;
      if (!config_->GetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::DeviceFlags), &mode, sizeof mode)) {
        return Fail(s, "the driver has no filter-mode setting");
      }
      // With 0x5 read from the driver, "on" gives 0x7 and "off" leaves 0x5.
      mode = v == "on" ? (mode | kFilterModeBit) : (mode & ~kFilterModeBit);
      return Set(s, DM_Id(DevmodeItem::DeviceFlags), mode, "filter mode");
    } else if (s.name == "raster") {
      // The raster path renders at few bits a pixel; the printer data names the renderer.
      if (v == "engine") {
        // One-bit output asks for the engine renderer whatever the printer data says; the PCL XL
        // models' settings merge turns the output depth back into 24 bits, so the mode module draws.
        if (!Set(s, DM_Id(DevmodeItem::RenderPath), DWORD{1}, "render path")) return false;
        if (!Set(s, DM_Id(DevmodeItem::RenderBitsPerPixel), DWORD{1}, "render depth")) return false;
        // This way identity_.renderMode is left alone: with "engine" no renderer number is handed
        // on.
        return Set(s, DM_Id(DevmodeItem::OutputBitsPerPixel), DWORD{1}, "output depth");
      }
      const std::size_t comma = v.find(',');
      const std::string depth = comma == std::string::npos ? std::string() : v.substr(comma + 1);
      // Without a comma the position is npos, and substr then takes the whole text.
      const std::string number = v.substr(0, comma);
      char* end = nullptr;
      // Base 0 reads decimal, 0x hexadecimal and, after a leading 0, octal: "010" is 8. Ten
      // characters are just enough for "0x40000401" and for "4294967295". When strtoul is skipped,
      // mode is 0 and end stays null, and both are refused below.
      const unsigned long mode = number.empty() || number.size() > 10 ? 0 : std::strtoul(number.c_str(), &end, 0);
      // The upper bound matters where unsigned long has 64 bits: there 9999999999 passes the
      // length test but would not fit the 32-bit mode. *end must be the terminator, so "2049x" is
      // refused.
      if (mode == 0 || mode > 0xFFFFFFFFul || end == nullptr || *end != 0) {
        return Fail(s, "expected a render mode number (decimal or 0x hexadecimal)");
      }
      // "2049," has a comma and an empty depth and is refused here. From this line on a non-empty
      // depth can only mean 24, which the two uses below rely on.
      if (comma != std::string::npos && depth != "24") return Fail(s, "the only other depth is 24 (MODE,24)");
      identity_.renderMode = static_cast<unsigned>(mode);
      identity_.renderDepth24 = !depth.empty();
      if (!Set(s, DM_Id(DevmodeItem::RenderPath), DWORD{1}, "render path")) return false;
      // One bit a pixel is the depth without a suffix; "2049,24" writes 24.
      return Set(s, DM_Id(DevmodeItem::RenderBitsPerPixel), DWORD{depth.empty() ? 1u : 24u}, "render depth");
    } else if (s.name == "enlarge-sources") {
      if (v != "on" && v != "off") return Fail(s, "expected on or off");
      constexpr DWORD kEnlargeSourcesBit = 0x200000;
      // Read, changed by one bit and written back, so that the other rendering flags of the
      // devmode survive.
      DWORD flags = 0;
      if (!config_->GetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::RenderingFlags), &flags, sizeof flags)) {
        return Fail(s, "the driver has no flags setting");
      }
      flags = v == "on" ? (flags | kEnlargeSourcesBit) : (flags & ~kEnlargeSourcesBit);
      return Set(s, DM_Id(DevmodeItem::RenderingFlags), flags, "flags");
    } else if (s.name == "thin-lines") {
      const DWORD sixteenths = Sixteenths(v);
      // Zero stands for unreadable text as well as for a width that rounds away. 64 pixels come to
      // 1024 sixteenths.
      if (sixteenths == 0 || sixteenths > kRasterLineScaleMost) {
        return Fail(s, "expected a width above 0 and up to 64 pixels, e.g. 3 or 2.5");
      }
      // Travels in the identity, not in the devmode. BuildDevmode refuses the setting later if no
      // raster setting was given with it.
      identity_.rasterLineScale = sixteenths;
    } else if (s.name == "page-scale") {
      const std::size_t comma = v.find(',');
      const std::string through = comma == std::string::npos ? std::string() : v.substr(comma + 1);
      // "150," fails here because its second part is empty, so a non-empty second part means gdi
      // when pageScaleThroughGdi is set below.
      if (comma != std::string::npos && through != "gdi") return Fail(s, "the only way besides the transform is gdi (PERCENT,gdi)");
      if (!Integer(v.substr(0, comma), kPdlPageScaleLeast, kPdlPageScaleMost, &n)) {
        return Fail(s, "expected a percentage of 10 to 400, e.g. 50 or 150,gdi");
      }
      identity_.pageScale = static_cast<unsigned>(n);
      identity_.pageScaleThroughGdi = !through.empty();
    } else if (s.name == "page-mirror") {
      if (v != "on" && v != "off") return Fail(s, "expected on or off");
      identity_.pageMirror = v == "on";
    } else if (s.name == "band-rows") {
      if (!Integer(v, 1, kRasterBandRowsMost, &n)) return Fail(s, "expected 1 to 65535 rows");
      identity_.rasterBandRows = static_cast<unsigned>(n);
    } else if (s.name == "icm") {
      if (v != "on" && v != "off") return Fail(s, "expected on or off");
      // The matching switch of each of the three object classes in the colour-matching block.
      constexpr DWORD kBlockBytes = 180, kClassBytes = 56, kSwitch = 36;
      // The block is read whole, changed in three bytes and written back whole, which keeps the
      // rest of the colour-matching settings.
      BYTE block[kBlockBytes] = {};
      if (!config_->GetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::ColourMatchingSettings), block, sizeof block))
        return Fail(s, "the driver has no colour-matching settings");
      // Touches bytes 36, 92 and 148, one in each 56-byte class record. The three records take up
      // 168 of the 180 bytes.
      for (DWORD k = 0; k < 3; ++k) block[kClassBytes * k + kSwitch] = v == "on" ? 1 : 0;
      if (!config_->SetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::ColourMatchingSettings), block, sizeof block))
        return Fail(s, "the driver refused the colour-matching settings");
    } else if (s.name == "icm-table") {
      long table = 0;
      if (!Integer(v, 0, 3, &table)) return Fail(s, "expected a table 0 to 3");
      // The table index of each of the three object classes in the colour-matching block.
      constexpr DWORD kBlockBytes = 180, kClassBytes = 56, kTable = 38;
      BYTE block[kBlockBytes] = {};
      if (!config_->GetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::ColourMatchingSettings), block, sizeof block))
        return Fail(s, "the driver has no colour-matching settings");
      // Touches bytes 38, 94 and 150, two bytes after the matching switch of each class, so icm
      // and icm-table can be given together in either order.
      for (DWORD k = 0; k < 3; ++k) block[kClassBytes * k + kTable] = static_cast<BYTE>(table);
      if (!config_->SetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::ColourMatchingSettings), block, sizeof block))
        return Fail(s, "the driver refused the colour-matching settings");
    } else if (s.name == "collate") {
      if (v != "on" && v != "off") return Fail(s, "expected on or off");
      // The public field alone is not enough, hence the two flag changes below. For "on" with
      // finishing flags 0x110 the first call gives 0x111 and the second 0x011; for "off" the roles
      // of 0x1 and 0x100 are swapped.
      dm()->dmCollate = v == "on" ? 1 : 0;
      dm()->dmFields |= kDmCollate;
      // The driver takes collation from its finishing flags (the public field follows them): one
      // of the two flags says it, the other must not.
      return Finishing(s, v == "on" ? kFinishCollate : kFinishUncollated, true) &&
             Finishing(s, v == "on" ? kFinishUncollated : kFinishCollate, false);
    } else if (s.name == "duplex") {
      // The numbers are the public devmode values: 1 one side, 2 turning on the long edge, 3 on
      // the short edge.
      static const std::map<std::string, SHORT> k = {{"off", 1}, {"long", 2}, {"short", 3}};
      auto it = k.find(v);
      if (it == k.end()) return Fail(s, "expected off, long or short");
      dm()->dmDuplex = it->second;
      dm()->dmFields |= kDmDuplex;
    } else if (s.name == "color") {
      if (v != "color" && v != "colour" && v != "mono") return Fail(s, "expected color or mono");
      // Starts at 0 and the query's result is not looked at, so a failed query counts as a
      // black-and-white model.
      DWORD colour = 0;
      Driver().GetDescriptionFeature(config_->GetDescription(config_), kFeatureColour, &colour);
      if (v != "mono" && colour == 0) return Fail(s, "this model prints in black and white only");
      // Public devmode values: 1 is monochrome, 2 is colour.
      dm()->dmColor = v == "mono" ? 1 : 2;
      dm()->dmFields |= kDmColour;
    } else if (s.name == "media") {
      // The numbers are the public devmode media types for standard paper, transparency and glossy
      // paper.
      static const std::map<std::string, DWORD> k = {{"plain", 1}, {"transparency", 2}, {"glossy", 3}};
      auto it = k.find(v);
      if (it == k.end()) return Fail(s, "expected plain, transparency or glossy");
      dm()->dmMediaType = it->second;
      dm()->dmFields |= kDmMediaType;
    } else if (s.name == "resolution") {
      return Resolution(s, v);
    } else if (s.name == "paper") {
      return Paper(s, v);
    } else if (s.name == "source") {
      return Source(s, v);
    } else if (s.name == "staple") {
      // Zero lies outside the codes 9 to 17 and marks "off" for the rest of this branch.
      if (v == "off") n = 0;
      else if (!Integer(v, 9, 17, &n)) return Fail(s, "expected off or a staple position code 9 to 17");
      if (n != 0 && !Feature(kFeatureStaple)) return Fail(s, "this model does not staple");
      // The position is written before the flag, so a refused position never leaves stapling
      // switched on. "off" leaves the stored position as it is and only clears the flag.
      if (n != 0 && !Set(s, DM_Id(DevmodeItem::StaplePosition), static_cast<BYTE>(n), "staple position")) return false;
      return Finishing(s, kFinishStaple, n != 0);
    } else if (s.name == "overlay-record" || s.name == "overlay-use") {
      // The driver checks the name again; a plain message here is kinder than its refusal.
      const std::string& name = s.value;
      // At most 127 bytes, so the 128-byte field keeps room for its terminator. An embedded NUL is
      // looked for here because the name check below takes a C string and would see only the part
      // before it.
      if (name.size() >= kJobFileNameField || name.find('\0') != std::string::npos)
        return Fail(s, "an overlay name is a bare file name of 1 to 127 bytes, without folders");
      switch (JobFileNameFaultOf(name.c_str())) {
        case JobFileNameFault::None: break;
        case JobFileNameFault::ControlCharacter: return Fail(s, "an overlay name has no control characters");
        case JobFileNameFault::TrailingDotOrBlank:
          return Fail(s, "an overlay name does not end in a dot or a blank (the file would get another name)");
        case JobFileNameFault::DeviceName:
          return Fail(s, "an overlay name is not a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, "
                         "with or without an extension)");
        default: return Fail(s, "an overlay name is a bare file name of 1 to 127 bytes, without folders");
      }
      // These are values of the same JobFileMode item, so of two overlay settings the later one
      // decides the mode.
      const BYTE mode = s.name == "overlay-record" ? 1 : 2;
      if (!Set(s, DM_Id(DevmodeItem::JobFileMode), mode, "overlay mode")) return false;
      // Zero-filled and handed over at full size: the name is always terminated, and nothing of a
      // longer name set before can remain behind it.
      char text[kJobFileNameField] = {};
      std::memcpy(text, name.data(), name.size());
      if (!config_->SetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::JobFileName), text, sizeof text))
        return Fail(s, "the driver refused the overlay name");
      if (mode == 1) identity_.recordsOverlay = true;
    } else if (s.name == "form") {
      // The limit counts UTF-16 units, so a character outside the basic plane takes two of the 64.
      const std::u16string name = XlUtf16FromUtf8(s.value);
      if (name.empty() || name.size() > kFormNameChars) return Fail(s, "a form name is 1 to 64 characters");
      for (char16_t c : name)
        if (c < 0x20 || c == 0x7F) return Fail(s, "a form name has no control characters");
      // Writes the same mode value as overlay-record, but the name goes to the module's settings
      // block instead of the JobFileName item, and recordsOverlay is not set.
      if (!Set(s, DM_Id(DevmodeItem::JobFileMode), BYTE{1}, "job-file mode")) return false;
      if (!ModuleSetting(s, "DocNameMode", 1)) return false;
      return ModuleText(s, "DocNameText", name);
    } else if (s.name == "job-name") {
      // Counts bytes, not characters: an accented letter in UTF-8 takes two of the 33.
      if (s.value.empty() || s.value.size() > kJobNameBytes) return Fail(s, "a job name is 1 to 33 bytes");
      char text[kJobNameBytes + 1] = {};
      std::memcpy(text, s.value.data(), s.value.size());
      if (!config_->SetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::StoredJobName), text, sizeof text)) return Fail(s, "the driver refused the job name");
      // The printer shows the job under the name the application starts the document with.
      identity_.jobName = s.value;
    } else if (s.name == "punch") {
      return Punch(s, v);
    } else if (s.name == "fold") {
      if (v != "on" && v != "off") return Fail(s, "expected on or off");
      // Only "on" needs the feature; "off" goes straight to clearing the flag.
      if (v == "on" && !Feature(kFeatureFold)) return Fail(s, "this model does not fold");
      return Finishing(s, kFinishZFold, v == "on");
    } else if (s.name == "booklet") {
      return Booklet(s, v);
    } else if (s.name == "nup") {
      return Nup(s, v);
    } else if (s.name == "pin") {
      // Once the driver has the PIN its setting is wiped to empty: a device reset then takes
      // the secure-print output mode alone.
      if (s.value.empty()) return Set(s, DM_Id(DevmodeItem::OutputMode), kOutputSecurePrint, "secure-print output mode");
      // Checks s.value, since v is left empty for a secret.
      if (s.value.size() > kPinDigits || s.value.find_first_not_of("0123456789") != std::string::npos)
        return Fail(s, "a PIN is 1 to 7 digits");
      if (!Set(s, DM_Id(DevmodeItem::OutputMode), kOutputSecurePrint, "secure-print output mode")) return false;
      // Stored only after the driver has taken the output mode, and kept in the identity, not in
      // the devmode.
      identity_.pin = s.value;
    } else if (s.name == "app-icm") {
      // The application's context asks the driver to manage its colours: the engine then has the
      // driver make the device's colour transform and hands it with every brush and palette.
      constexpr DWORD kDmIcmMethod = 0x00800000, kIcmMethodNone = 1, kIcmMethodDriver = 3;
      // Cleared before anything is decided, so a later "off" also removes the profile an earlier
      // app-icm had set.
      identity_.deviceIcmProfile.clear();
      if (v == "off") {
        dm()->dmICMMethod = kIcmMethodNone;
        dm()->dmFields |= kDmIcmMethod;
        return true;
      }
      // "on" is matched in lower case and means the built-in profile name. Any other text is taken
      // as typed, because the case of a file name may count.
      const std::string profile = v == "on" ? std::string(kPrinterIcmProfile) : s.value;
      // The text must be a name within the colour folder: separators, a drive colon and ".." are
      // refused. The last test also turns down a name such as "a..b.icc".
      if (profile.empty() || profile.size() > kProfileNameChars ||
          profile.find_first_of("\\/:") != std::string::npos || profile.find("..") != std::string::npos)
        return Fail(s, "expected on, off or the bare file name of a profile in the colour folder");
      // Read as unsigned char, because UTF-8 bytes from 0x80 up would be negative in a signed char
      // and be taken for control characters. The checks of recipient and user names do the same.
      for (unsigned char c : profile)
        if (c < 0x20 || c == 0x7F) return Fail(s, "a profile name has no control characters");
      dm()->dmICMMethod = kIcmMethodDriver;
      dm()->dmFields |= kDmIcmMethod;
      identity_.deviceIcmProfile = XlUtf16FromUtf8(profile);
    } else if (s.name == "admin-profile") {
      // The printer's data carries it (the job sets it up before any devmode is made).
      if (v != "on" && v != "off") return Fail(s, "expected on or off");
    } else if (s.name == "hold") {
      // Nothing is written to the devmode here; the switch is carried in the identity alone.
      if (v != "on" && v != "off") return Fail(s, "expected on or off");
      identity_.holdJob = v == "on";
    } else if (s.name == "fax") {
      // Only the first comma divides: "0123,Doe, J" gives the number "0123" and the name "Doe, J".
      // Without a comma the name is empty.
      const std::size_t comma = s.value.find(',');
      const std::string number = s.value.substr(0, comma);
      const std::string name = comma == std::string::npos ? std::string() : s.value.substr(comma + 1);
      if (number.empty() || number.size() > kFaxNumberDigits || number.find_first_not_of("0123456789") != std::string::npos)
        return Fail(s, "a fax number is 1 to 32 digits");
      // Counted in UTF-16 units after conversion, while the control-character test below goes
      // through the UTF-8 bytes.
      if (XlUtf16FromUtf8(name).size() > kFaxNameChars) return Fail(s, "a recipient's name is at most 40 characters");
      for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == ';') return Fail(s, "a recipient's name has no control characters or ';'");
      // Tested before the output mode is set, so one recipient too many changes nothing. Each fax
      // setting adds one entry to the list.
      if (identity_.faxRecipients.size() == FAX_MAX_RECIPIENTS)
        return Fail(s, "a fax goes to at most " + std::to_string(FAX_MAX_RECIPIENTS) + " recipients");
      if (!Set(s, DM_Id(DevmodeItem::OutputMode), kOutputFax, "fax output mode")) return false;
      // Number and name are joined by ';', which is why a name may not contain one. A number
      // without a name is stored as "0123;".
      identity_.faxRecipients.push_back(number + ";" + name);
    } else if (s.name == "bin") {
      // Code 3 lies inside the range but is not accepted.
      if (!Integer(v, 1, 99, &n) || n == 3) return Fail(s, "expected an output bin code 1, 2 or 4 to 99");
      return ModuleSetting(s, "OutputBin", static_cast<DWORD>(n));
    } else if (s.name == "perfect-binding") {
      if (v != "on" && v != "off") return Fail(s, "expected on or off");
      return ModuleSetting(s, "PerfectBinding", v == "on" ? 1 : 0);
    } else if (s.name == "module-setting") {
      const std::size_t eq = s.value.find('=');
      const std::string name = eq == std::string::npos ? std::string() : s.value.substr(0, eq);
      // Called with no block and size 0, the driver function serves as a test of the field name
      // alone. Text without '=' has an empty name and stops here too, so eq is a real position in
      // the lines below.
      if (name.empty() || !Driver().WriteSettingsField(nullptr, 0, name.c_str(), 0))
        return Fail(s, "expected NAME=VALUE with a field name of the module's settings block");
      const std::string number = s.value.substr(eq + 1);
      const bool negative = !number.empty() && number[0] == '-';
      // Integer takes no sign, so the minus is cut off first and put back on the next line.
      if (!Integer(negative ? number.substr(1) : number, 0, 999999999, &n)) return Fail(s, NumberFault(number, true));
      // A negative number is stored as its 32-bit two's complement: -5 becomes 0xFFFFFFFB.
      return ModuleSetting(s, name.c_str(), static_cast<DWORD>(negative ? -n : n));
    } else if (s.name == "device-option") {
      const std::size_t eq = s.value.find('=');
      const std::string name = eq == std::string::npos ? std::string() : s.value.substr(0, eq);
      // The same name test as for module-setting, but against the fields of the private block in
      // the device options.
      if (name.empty() || !Driver().WritePrivateField(nullptr, 0, name.c_str(), 0))
        return Fail(s, "expected NAME=VALUE with a field name of the module's device options");
      if (!Integer(s.value.substr(eq + 1), 0, 999999999, &n)) return Fail(s, NumberFault(s.value.substr(eq + 1), false));
      // DeviceOption finds and checks the block, then calls this function with its address; the
      // function only has to write one field and say whether that worked.
      return DeviceOption(s, [name, n](BYTE* block) {
        return Driver().WritePrivateField(block, Driver().cbPrivateBlock, name.c_str(), static_cast<DWORD>(n)) != FALSE;
      });
    } else if (s.name == "option-level") {
      // A shorthand for the device option field OptionCount with a narrower range.
      if (!Integer(v, 0, 7, &n)) return Fail(s, "expected 0 to 7");
      return DeviceOption(s, [n](BYTE* block) {
        return Driver().WritePrivateField(block, Driver().cbPrivateBlock, "OptionCount", static_cast<DWORD>(n)) != FALSE;
      });
    } else if (s.name == "source-paper") {
      long source = 0, paper = 0;
      const std::size_t colon = v.find(':');
      // Only the paper id may be negative. In "9:-5" the colon is at 1 and the minus at 2, so the
      // digits are read from position 3; in "9:5" they start at position 2.
      const bool negative = colon != std::string::npos && colon + 1 < v.size() && v[colon + 1] == '-';
      // The missing colon is tested first, because the substrings after it need a real position.
      // "9:" gives an empty paper text, which Integer refuses.
      if (colon == std::string::npos || !Integer(v.substr(0, colon), 1, 32767, &source) ||
          !Integer(v.substr(colon + (negative ? 2 : 1)), 0, 32767, &paper))
        return Fail(s, "expected SOURCE:PAPER, two paper ids");
      // The cast to WORD below keeps the low 16 bits, so -5 is handed over as 0xFFFB.
      if (negative) paper = -paper;
      return DeviceOption(s, [source, paper](BYTE* block) {
        return Driver().WriteSourcePaper(block, Driver().cbPrivateBlock, 0, static_cast<WORD>(source),
                                         static_cast<WORD>(paper)) != FALSE;
      });
    } else if (s.name == "user") {
      // Emptiness is tested on the bytes, the upper limit on UTF-16 units.
      if (s.value.empty() || XlUtf16FromUtf8(s.value).size() > kUserNameChars) return Fail(s, "a user name is 1 to 32 characters");
      for (unsigned char c : s.value)
        if (c < 0x20 || c == 0x7F) return Fail(s, "a user name has no control characters");
      identity_.userName = s.value;
    }
    // Reached by the branches that wrote public fields or the identity; those that call a helper
    // last return its result directly.
    return true;
  }

  // Complete only when every Apply has succeeded. It refers to the writer's own member, so copy it
  // before the writer goes.
  const JobIdentity& identity() const { return identity_; }

 private:
  // A query that fails is treated like a feature the model lacks.
  bool Feature(DWORD flag) {
    DWORD value = 0;
    return Driver().GetDescriptionFeature(config_->GetDescription(config_), flag, &value) && value != 0;
  }

  // The type of value decides how many bytes the driver is given. This is why callers spell out
  // BYTE{1} or DWORD{1}: a plain int would pass four bytes for a one-byte setting.
  template <class T>
  bool Set(const PrintSetting& s, DWORD id, T value, const char* what) {
    if (config_->SetDevmodeProperty(config_, dm(), id, &value, sizeof value)) return true;
    return Fail(s, std::string("the driver refused the ") + what + " (devmode setting " + std::to_string(id) + ")");
  }

  // The module's settings block in the job's devmode, found through the configuration library's
  // settings-block address item; null (with the fault told) when it cannot be had.
  BYTE* SettingsBlock(const PrintSetting& s) {
    // Asked for again at each use rather than kept, since the address belongs to the devmode
    // passed in the call.
    UINT_PTR address = 0;
    if (!config_->GetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::SettingsBlockAddress), &address, sizeof address) || address == 0) {
      Fail(s, "the devmode has no module settings block");
      return nullptr;
    }
    const auto* base = reinterpret_cast<const BYTE*>(dm());
    const auto* block = reinterpret_cast<BYTE*>(address);
    // The whole block must lie inside the buffer. With a buffer of 1000 bytes and a block of 300,
    // the last offset accepted is 700.
    if (block < base || block + Driver().cbSettingsBlock > base + bytes_->size()) {
      Fail(s, "the module settings block lies outside the devmode");
      return nullptr;
    }
    // Turned back into an offset and applied to the buffer itself, which gives a writable pointer
    // without casting const away.
    return bytes_->data() + (block - base);
  }

  // A field of the settings block, written through the module's layout.
  bool ModuleSetting(const PrintSetting& s, const char* field, DWORD value) {
    BYTE* block = SettingsBlock(s);
    // SettingsBlock has already recorded the reason; another Fail here would replace it with a
    // less exact one.
    if (block == nullptr) return false;
    if (!Driver().WriteSettingsField(block, Driver().cbSettingsBlock, field, value))
      return Fail(s, "the module settings block has no place for it");
    return true;
  }

  // Works like ModuleSetting for a text field. The text is passed as a terminated string, so its
  // length must have been checked by the caller.
  bool ModuleText(const PrintSetting& s, const char* field, const std::u16string& text) {
    BYTE* block = SettingsBlock(s);
    if (block == nullptr) return false;
    if (!Driver().WriteSettingsText(block, Driver().cbSettingsBlock, field, text.c_str()))
      return Fail(s, "the module settings block has no place for it");
    return true;
  }

  // A device option of the printer: its device options record, read from the configuration
  // library, changed in the module's private block and written back for the printer.
  template <class Change>
  bool DeviceOption(const PrintSetting& s, Change change) {
    const DWORD size = config_->GetDeviceOptionsSize(config_);
    // The configuration keeps the record it loaded; the options of this run build on the record
    // the previous one wrote, so that each adds to the others.
    std::vector<BYTE>& record = deviceOptions_;
    // The offset takes bytes 12 and 13, so a record under 14 bytes cannot be read.
    if (size < kDeviceOptionsModuleOffsetAt + 2) return Fail(s, "the configuration library gives no device options for the printer");
    // True on the first device option, when the record is still empty. Later ones skip the copy
    // and go on with the bytes already changed.
    if (record.size() != size) {
      record.assign(size, 0);
      if (!config_->CopyDeviceOptions(config_, record.data())) {
        // Emptied again, so that a later attempt does not take the zeroed buffer for a loaded
        // record.
        record.clear();
        return Fail(s, "the configuration library gives no device options for the printer");
      }
    }
    // Little-endian: the bytes 0x40 0x01 give 0x140, an offset of 320.
    const DWORD at = record[kDeviceOptionsModuleOffsetAt] | (DWORD{record[kDeviceOptionsModuleOffsetAt + 1]} << 8);
    // The sum is made in 64 bits so that it cannot wrap. Offset 0 means that the record has no
    // module block.
    if (at == 0 || static_cast<unsigned long long>(at) + Driver().cbPrivateBlock > size)
      return Fail(s, "the printer's device options hold no module block");
    if (!change(record.data() + at)) return Fail(s, "the module block has no place for it");
    // Written at once, while the setting is being applied. When a later setting fails,
    // BuildDevmode drops the devmode changes, but a record written here stays written.
    if (!config_->WriteDeviceOptions(config_, record.data())) return Fail(s, "the configuration library refused the device options");
    return true;
  }

  // Changes one bit and keeps the others, so collating, stapling, punching and folding can be set
  // one after another. It fails when the flags cannot be read, even if the bit is only to be
  // cleared.
  bool Finishing(const PrintSetting& s, DWORD flag, bool on) {
    DWORD flags = 0;
    if (!config_->GetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::FinishingFlags), &flags, sizeof flags))
      return Fail(s, "the driver gives no finishing settings for this model");
    flags = on ? (flags | flag) : (flags & ~flag);
    return Set(s, DM_Id(DevmodeItem::FinishingFlags), flags, "finishing flags");
  }

  bool Punch(const PrintSetting& s, const std::string& v) {
    // 0 is a real edge, so the edge value cannot say whether punching is on; the finishing flag
    // does that.
    static const std::map<std::string, BYTE> k = {{"left", 0}, {"right", 1}, {"top", 2}, {"bottom", 3}};
    auto it = k.find(v);
    if (v != "off" && it == k.end()) return Fail(s, "expected off, left, right, top or bottom");
    // The edge stays as stored, and the finisher is not asked for.
    if (v == "off") return Finishing(s, kFinishPunch, false);
    if (!Feature(kFeatureFinisherUnits)) return Fail(s, "this model has no finisher unit to punch with");
    // Edge first, flag second: if the edge is refused, punching is not switched on.
    return Set(s, DM_Id(DevmodeItem::BindingEdge), it->second, "punch edge") && Finishing(s, kFinishPunch, true);
  }

  bool Booklet(const PrintSetting& s, const std::string& v) {
    if (v != "on" && v != "off") return Fail(s, "expected on or off");
    BYTE layout = 0;
    // The result is not checked. If the item cannot be read, layout stays 0, which "off" takes as
    // nothing to undo provided the booklet value is another one.
    config_->GetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::PageArrangement), &layout, sizeof layout);
    // Resets the arrangement only if it is the booklet one, so "off" does not undo an N-up layout
    // set before it.
    if (v == "off") return layout != kArrangementBooklet || Set(s, DM_Id(DevmodeItem::PageArrangement), BYTE{0}, "page layout");
    if (!Feature(kFeatureDuplex)) return Fail(s, "this model prints one side only, a booklet needs both");
    DWORD flags = 0;
    config_->GetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::PageOptionFlags), &flags, sizeof flags);
    // A booklet is printed on both sides turning on the long edge, whatever an earlier duplex
    // setting said. A duplex setting that follows still overwrites this.
    dm()->dmDuplex = 2;
    dm()->dmFields |= kDmDuplex;
    // Three writes that stop at the first refusal. The last one clears a single bit: layout flags
    // 0x0C become 0x04.
    return Set(s, DM_Id(DevmodeItem::PageArrangement), kArrangementBooklet, "page layout") && Set(s, DM_Id(DevmodeItem::BookletOption), BYTE{0}, "booklet option") &&
           Set(s, DM_Id(DevmodeItem::PageOptionFlags), flags & ~kLayoutFlagBookletDirection, "layout flags");
  }

  bool Nup(const PrintSetting& s, const std::string& v) {
    long pages = 0;
    if (!Integer(v, 1, 16, &pages)) return Fail(s, "expected a pages-per-sheet count");
    // One page per sheet is the absence of N-up. Only an N-up arrangement is taken back, so a
    // booklet chosen before stays.
    if (pages == 1) {
      BYTE layout = 0;
      config_->GetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::PageArrangement), &layout, sizeof layout);
      return layout != kArrangementNup || (Set(s, DM_Id(DevmodeItem::PageArrangement), BYTE{0}, "page layout") && Set(s, DM_Id(DevmodeItem::PagesPerSheet), BYTE{0}, "pages per sheet"));
    }
    const PrinterDescription* d = config_->GetDescription(config_);
    std::string known;
    WORD code = 0;
    const auto* layouts = reinterpret_cast<const LayoutEntry*>(Driver().GetDescriptionProperty(d, QMD_PROP_LAYOUT_ITEMS));
    const auto layoutCount = static_cast<WORD>(Driver().GetDescriptionProperty(d, QMD_PROP_LAYOUT_COUNT));
    // A model without a layout list gives a null pointer; the loop is then skipped and the refusal
    // says one page per sheet only.
    for (WORD i = 0; layouts != nullptr && i < layoutCount; ++i) {
      for (const NupCode& n : kNupCodes) {
        // A count is offered only if its code is in the model's list and in kNupCodes. With the
        // codes 4 and 5 listed, known becomes "2, 4", and asking for 6 is refused with that text.
        if (n.code != layouts[i].layout) continue;
        known += (known.empty() ? "" : ", ") + std::to_string(n.pages);
        if (n.pages == pages) code = n.code;
      }
    }
    if (code == 0) return Fail(s, "the model prints " + (known.empty() ? std::string("one page per sheet only") : "1, " + known + " pages per sheet"));
    // For 9 pages the code is 8, so PagesPerSheet receives 8 and the selector 4. The first item
    // holds the code, despite its name, and not the number of pages.
    return Set(s, DM_Id(DevmodeItem::PageArrangement), kArrangementNup, "page layout") && Set(s, DM_Id(DevmodeItem::PagesPerSheet), static_cast<BYTE>(code), "pages per sheet") &&
           Set(s, DM_Id(DevmodeItem::NupSelector), static_cast<BYTE>(code - 4), "pages-per-sheet selector");
  }

  bool Resolution(const PrintSetting& s, const std::string& v) {
    long dpi = 0;
    if (!Integer(v, 1, 32767, &dpi)) return Fail(s, "expected dots per inch");
    const PrinterDescription* d = config_->GetDescription(config_);
    DWORD needed = 0, count = 0;
    // The first call passes no buffer and only learns the count; the second one fills the list.
    Driver().GetResolutions(d, 0, nullptr, 0, &needed, &count);
    // One element more than needed, so the vector is never empty.
    std::vector<int32_t> list(count + 1);
    std::string known;
    bool found = false;
    if (count != 0 && Driver().GetResolutions(d, 0, list.data(), static_cast<DWORD>(list.size() * sizeof(int32_t)), &needed, &count)) {
      for (DWORD i = 0; i < count; ++i) {
        // The loop goes on after a match because it also gathers the resolutions for the message.
        found = found || list[i] == dpi;
        known += (known.empty() ? "" : ", ") + std::to_string(list[i]);
      }
    }
    if (!found) return Fail(s, "the model prints at " + (known.empty() ? std::string("its own resolution only") : known) + " dpi");
    // The same value goes to both directions here and to the driver's own Resolution item below.
    // The bound 32767 on dpi keeps the SHORT casts exact.
    dm()->dmPrintQuality = dm()->dmYResolution = static_cast<SHORT>(dpi);
    dm()->dmFields |= kDmPrintQuality | kDmYResolution;
    SHORT value = static_cast<SHORT>(dpi);
    if (!config_->SetDevmodeProperty(config_, dm(), DM_Id(DevmodeItem::Resolution), &value, 2)) return Fail(s, "the driver refused the resolution");
    return true;
  }

  // A size in tenths of a millimetre as "WxHmm", with a decimal only where there is one.
  static std::string Millimetres(LONG width, LONG length) {
    // 2970 becomes "297" and 4318 becomes "431.8", the same forms that Tenths reads. Meant for
    // sizes of 0 or more.
    auto mm = [](LONG tenths) {
      return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : std::string());
    };
    return mm(width) + "x" + mm(length) + "mm";
  }

  // "custom sizes from 70x148mm to 216x356mm (width x length)" from the model's custom-size range,
  // empty for a model that takes none.
  std::string CustomSizeRange() {
    // Callers test the returned text for being empty to learn whether the model takes custom
    // sizes.
    CustomPaperRange range{};
    if (!Driver().GetCustomPaperRange(config_->GetDescription(config_), &range)) return "";
    return "custom sizes from " + Millimetres(range.minWidth, range.minLength) + " to " +
           Millimetres(range.maxWidth, range.maxLength) + " (width x length)";
  }

  // Decides first whether the value is a size or a name, then walks the model's list once. A size
  // needs the list entry with the custom paper id, a name needs an entry with that name regardless
  // of case.
  bool Paper(const PrintSetting& s, const std::string& v) {
    DWORD bytes = config_->GetPaperListSize(config_, 0);
    const PaperRecord* list = config_->GetPaperList(config_, 0);
    // The list size is in bytes. Without a list the count is 0, and the search falls through to
    // the refusals below.
    const DWORD count = list != nullptr ? bytes / sizeof(PaperRecord) : 0;
    long w = 0, l = 0;  // tenths of a millimetre
    const std::size_t x = v.find('x');
    // For "297x431.8mm" the length is 11 and x is 3, so the second number is the 11 - 3 - 3 = 5
    // characters from position 4, "431.8". The size test comes first because it keeps v.size() - 2
    // from wrapping.
    const bool custom = v.size() > 2 && v.compare(v.size() - 2, 2, "mm") == 0 && x != std::string::npos &&
                        Tenths(v.substr(0, x), &w) && Tenths(v.substr(x + 1, v.size() - x - 3), &l);
    std::string known;
    for (DWORD i = 0; i < count; ++i) {
      // Entries whose kind is 0 or less can neither be chosen nor appear in the message.
      if (list[i].kind <= 0) continue;
      std::string name = XlUtf8FromUtf16(std::u16string(list[i].name, std::char_traits<char16_t>::length(list[i].name)));
      if (custom ? list[i].paperId == kUserDefinedPaper : Lower(name) == v && !name.empty()) {
        // Written before the range is checked. A refused size therefore leaves the paper id
        // changed, which does no harm as long as the caller drops the buffer on failure.
        dm()->dmPaperSize = list[i].paperId;
        dm()->dmFields |= kDmPaperSize;
        if (custom) {
          // A size outside the model's range would be changed to another one by the driver.
          CustomPaperRange range{};
          if (Driver().GetCustomPaperRange(config_->GetDescription(config_), &range) &&
              !Driver().CustomPaperFits(range, w, l)) {
            return Fail(s, "the model takes " + CustomSizeRange());
          }
          // The public devmode fields count tenths of a millimetre too, so no conversion is
          // needed: 210x297mm is stored as 2100 and 2970.
          dm()->dmPaperWidth = static_cast<SHORT>(w);
          dm()->dmPaperLength = static_cast<SHORT>(l);
          dm()->dmFields |= kDmPaperWidth | kDmPaperLength;
        }
        return true;
      }
      // The custom entry is left out here because the message gives it as a range of sizes instead
      // of a name.
      if (!name.empty() && list[i].paperId != kUserDefinedPaper) known += (known.empty() ? "" : ", ") + name;
    }
    // A valid size gets this far only if no usable list entry has the custom paper id.
    if (custom) return Fail(s, "this model takes no custom paper size");
    const std::string range = CustomSizeRange();
    // A size meant as WxHmm that does not read as one says what one looks like and what fits.
    if (v.size() > 2 && v.compare(v.size() - 2, 2, "mm") == 0 && x != std::string::npos)
      return Fail(s, "a custom size is WxHmm in millimetres, to a tenth (210x297mm, 297x431.8mm); " +
                         (range.empty() ? std::string("this model takes no custom paper size") : "the model takes " + range));
    return Fail(s, "the model's papers are " + (known.empty() ? std::string("not listed") : known) +
                       (range.empty() ? std::string() : ", or WxHmm: " + range));
  }

  // Looks for the name regardless of case and takes the first match, so of two sources with the
  // same name the later one cannot be chosen. Names passed on the way are gathered for the
  // refusal.
  bool Source(const PrintSetting& s, const std::string& v) {
    DWORD bytes = config_->GetSourceListSize(config_, 0);
    const PaperSourceRecord* list = config_->GetSourceList(config_, 0);
    const DWORD count = list != nullptr ? bytes / sizeof(PaperSourceRecord) : 0;
    std::string known;
    for (DWORD i = 0; i < count; ++i) {
      std::string name = XlUtf8FromUtf16(std::u16string(list[i].name, std::char_traits<char16_t>::length(list[i].name)));
      // A nameless entry could be neither typed nor shown, so it is skipped.
      if (name.empty()) continue;
      if (Lower(name) == v) {
        dm()->dmDefaultSource = list[i].sourceId;
        dm()->dmFields |= kDmDefaultSource;
        return true;
      }
      known += (known.empty() ? "" : ", ") + name;
    }
    return Fail(s, "the model's sources are " + (known.empty() ? std::string("not listed") : known));
  }

  // Borrowed from the PrinterConfig in BuildDevmode.
  DriverConfigInterface* config_;
  std::vector<unsigned char>* bytes_;
  // The device options record of this run, empty until the first device option is applied. Its
  // size tells DeviceOption whether it has been loaded.
  std::vector<BYTE> deviceOptions_;
  std::string error_;
  // Filled by the branches of Apply as they succeed.
  JobIdentity identity_;
};

}  // namespace

// Also true for a listed setting that is refused, so such a name can be passed on and get its own
// refusal text.
bool IsPrintSettingName(const std::string& name) { return FindSetting(name) != nullptr; }

// The return value is meant as an exit status; there is nothing that can fail.
int ListPrintSettings() {
  for (const auto& s : kSettings) std::printf("--%-12s %s%s\n", s.name, s.values, s.built ? "" : " (refused: no devmode property sets it)");
  return 0;
}

// On success *devmode holds the exported form, or nothing when no settings were given, which
// leaves the printer's own defaults in force for the caller. On failure it is empty and *error
// says why.
bool BuildDevmode(DriverHost& host, const std::vector<PrintSetting>& settings, std::vector<unsigned char>* devmode,
                  JobIdentity* identity, std::string* error) {
  devmode->clear();
  *identity = JobIdentity{};
  if (settings.empty()) return true;
  // Goes over the whole list before the printer is opened, so a setting that is always refused
  // costs no printer access. Unknown names pass here and are refused in Apply.
  for (const auto& s : settings) {
    const SettingInfo* info = FindSetting(s.name);
    if (info != nullptr && !info->built) {
      *error = "--" + s.name + " " + s.value + ": " + info->refusal;
      return false;
    }
  }
  PrinterConfig config(host);
  DriverConfigInterface* cfg = config.get();
  if (cfg == nullptr) {
    *error = "the configuration library cannot open the printer's settings (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  const DEVMODEW* current = cfg->GetDevmode(cfg, CFGDM_Current);
  // The writer puts values into the public fields without looking at dmSize, so a shorter
  // structure is turned away before it is copied.
  if (current == nullptr || current->dmSize < DEVMODEW_SIZE) {
    *error = "the configuration library gives no devmode for the printer (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // The driver's private part follows the public one directly. With a dmSize of 220 and 1000 extra
  // bytes, 1220 bytes are copied.
  const std::size_t size = static_cast<std::size_t>(current->dmSize) + current->dmDriverExtra;
  devmode->assign(reinterpret_cast<const unsigned char*>(current), reinterpret_cast<const unsigned char*>(current) + size);
  SettingsWriter writer(cfg, devmode);
  // Applied in the order given, and each setting sees what the earlier ones left. The first
  // failure ends the run.
  for (const auto& s : settings) {
    if (!writer.Apply(s)) {
      *error = writer.error();
      devmode->clear();
      return false;
    }
  }
  // The raster path's own settings do nothing on the vector path: taken silently, the user would
  // believe them in force.
  const bool raster = std::any_of(settings.begin(), settings.end(), [](const PrintSetting& s) { return s.name == "raster"; });
  // Runs after the settings have been applied and looks at the whole list, so raster may stand
  // before or after the settings that need it.
  for (const auto& s : settings) {
    if (!raster && (s.name == "band-rows" || s.name == "thin-lines" || s.name == "enlarge-sources")) {
      *error = "--" + s.name + " " + CutValue(s.value) + ": only the raster path (--raster MODE) takes it";
      devmode->clear();
      return false;
    }
  }
  // An application holds the devmode in the driver's exported form, the one a driver takes
  // back whole from any caller; the working form keeps only its public part when handed in.
  const DWORD exportedSize = cfg->GetExportDevmodeSize(cfg);
  std::vector<unsigned char> exported(exportedSize);
  // The size is tested before the call, so that the driver is never asked to export into an empty
  // buffer.
  if (exportedSize < DEVMODEW_SIZE || !cfg->ExportDevmode(cfg, reinterpret_cast<DEVMODEW*>(devmode->data()), exported.data())) {
    *error = "the configuration library cannot export the job's devmode (error " + std::to_string(GetLastError()) + ")";
    devmode->clear();
    return false;
  }
  // The caller gets the exported bytes; the working form ends up in the local vector and is freed
  // with it.
  devmode->swap(exported);
  *identity = writer.identity();
  return true;
}

namespace {

// A name that fills its slot completely has no terminator, so the length stops at chars at the
// latest and cannot run into the next slot.
std::string Utf8Slot(const std::vector<char16_t>& all, std::size_t index, std::size_t chars) {
  const char16_t* p = all.data() + index * chars;
  std::size_t n = 0;
  while (n < chars && p[n] != 0) ++n;
  return XlUtf8FromUtf16(std::u16string(p, n));
}

// A name list answer: the count first, then the slots.
std::string NameList(DriverConfigInterface* cfg, DWORD capability, std::size_t slotChars) {
  // Asked twice: without a buffer the driver returns the number of names, with one it fills the
  // slots. 0xFFFFFFFF is the -1 that means failure, and is shown like an empty list.
  const DWORD n = cfg->DeviceCapabilities(cfg, nullptr, capability, nullptr, nullptr);
  if (n == 0 || n == 0xFFFFFFFF) return "none";
  // Room for n slots plus one element: 3 names of 64 characters need 193.
  std::vector<char16_t> names(static_cast<std::size_t>(n) * slotChars + 1, 0);
  cfg->DeviceCapabilities(cfg, nullptr, capability, names.data(), nullptr);
  std::string out;
  for (DWORD i = 0; i < n; ++i) out += (i == 0 ? "" : ", ") + Utf8Slot(names, i, slotChars);
  return out;
}

}  // namespace

// Hands the devmode to the driver as an application's own and replaces it with what the driver
// makes of it, in exported form. On failure *devmode keeps its old bytes.
bool SettleDevmode(DriverHost& host, std::vector<unsigned char>* devmode, std::string* error) {
  PrinterConfig config(host, reinterpret_cast<const DEVMODEW*>(devmode->data()));
  DriverConfigInterface* cfg = config.get();
  // A missing configuration object gives a null devmode here and a size of 0 below, so the three
  // kinds of failure share one error exit.
  const DEVMODEW* current = cfg != nullptr ? cfg->GetDevmode(cfg, CFGDM_Current) : nullptr;
  const DWORD exportedSize = cfg != nullptr ? cfg->GetExportDevmodeSize(cfg) : 0;
  std::vector<unsigned char> exported(exportedSize);
  if (current == nullptr || exportedSize < DEVMODEW_SIZE ||
      !cfg->ExportDevmode(cfg, const_cast<DEVMODEW*>(current), exported.data())) {
    *error = "the configuration library cannot take the devmode in (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  devmode->swap(exported);
  return true;
}

// Reads the record through a new configuration object of its own. On failure *record is empty,
// never partly filled.
bool CopyPrinterDeviceOptions(DriverHost& host, std::vector<unsigned char>* record, std::string* error) {
  record->clear();
  PrinterConfig config(host);
  DriverConfigInterface* cfg = config.get();
  const DWORD size = cfg != nullptr ? cfg->GetDeviceOptionsSize(cfg) : 0;
  if (size != 0) record->assign(size, 0);
  // The size is tested first, so the copy runs only into a buffer of the full size and only when
  // there is an object to ask.
  if (size == 0 || !cfg->CopyDeviceOptions(cfg, record->data())) {
    record->clear();
    *error = "the configuration library gives no device options for the printer (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

// Prints what the driver answers to the standard capability queries. The model number is only
// printed, not used to choose anything. Returns 1 when the printer cannot be opened, else 0.
int ListPrinterCapabilities(DriverHost& host, unsigned modelId) {
  PrinterConfig config(host);
  DriverConfigInterface* cfg = config.get();
  if (cfg == nullptr) {
    std::fprintf(stderr, "xlprint: the configuration library cannot open the printer (error %u)\n",
                 static_cast<unsigned>(GetLastError()));
    return 1;
  }
  // Without a buffer the answer is the return value alone, a count or a plain number; list queries
  // are repeated with a buffer of the size the count calls for.
  auto ask = [cfg](DWORD capability, void* out = nullptr) {
    return cfg->DeviceCapabilities(cfg, nullptr, capability, out, nullptr);
  };
  std::printf("\nmodel %u answers:\n", modelId);
  std::printf("  papers       %s\n", NameList(cfg, DC_PAPERNAMES, kDcPaperNameChars).c_str());
  std::printf("  sources      %s\n", NameList(cfg, DC_BINNAMES, kDcBinNameChars).c_str());
  std::printf("  media ready  %s\n", NameList(cfg, DC_MEDIAREADY, kDcPaperNameChars).c_str());
  const DWORD resolutions = ask(DC_ENUMRESOLUTIONS);
  // Each resolution is a pair of LONGs, across and down, hence the factor 2. A failed query counts
  // as none before the multiplication; otherwise 0xFFFFFFFF would ask for a huge buffer.
  std::vector<LONG> dpi(2 * static_cast<std::size_t>(resolutions == 0xFFFFFFFF ? 0 : resolutions) + 2, 0);
  if (resolutions != 0xFFFFFFFF) ask(DC_ENUMRESOLUTIONS, dpi.data());
  std::string list;
  for (DWORD i = 0; resolutions != 0xFFFFFFFF && i < resolutions; ++i)
    list += (i == 0 ? "" : ", ") + std::to_string(dpi[2 * i]);
  std::printf("  resolutions  %s dpi\n", list.empty() ? "none" : list.c_str());
  const DWORD nupCount = ask(DC_NUP);
  // A failure is turned into an empty list, which also skips the second query.
  std::vector<DWORD> nup(nupCount == 0xFFFFFFFF ? 0 : nupCount, 0);
  if (!nup.empty()) ask(DC_NUP, nup.data());
  list.clear();
  for (std::size_t i = 0; i < nup.size(); ++i) list += (i == 0 ? "" : ", ") + std::to_string(nup[i]);
  std::printf("  pages/sheet  %s\n", list.c_str());
  // Each answer packs two sizes in tenths of a millimetre, the width in the low word and the
  // length in the high one. 0x05C802BC holds 700 and 1480 and prints as 70.0x148.0mm.
  const DWORD minExtent = ask(DC_MINEXTENT), maxExtent = ask(DC_MAXEXTENT);
  std::printf("  paper sizes  %.1fx%.1fmm to %.1fx%.1fmm\n", (minExtent & 0xFFFF) / 10.0, (minExtent >> 16) / 10.0,
              (maxExtent & 0xFFFF) / 10.0, (maxExtent >> 16) / 10.0);
  std::printf("  copies       up to %u\n", static_cast<unsigned>(ask(DC_COPIES)));
  // Only 1 counts as yes, so the failure value 0xFFFFFFFF reads as "no" and not as a capability.
  auto yesNo = [](DWORD v) { return v == 1 ? "yes" : "no"; };
  std::printf("  duplex %s, collate %s, staple %s, colour %s\n", yesNo(ask(DC_DUPLEX)), yesNo(ask(DC_COLLATE)),
              yesNo(ask(DC_STAPLE)), yesNo(ask(DC_COLORDEVICE)));
  // Zero-filled, so the language prints as empty text if the driver writes nothing.
  char16_t personality[kDcPersonalityChars] = {};
  ask(DC_PERSONALITY, personality);
  std::printf("  language     %s\n", XlUtf8FromUtf16(std::u16string(personality)).c_str());
  std::printf("  print rate   %u pages per minute, memory %u\n", static_cast<unsigned>(ask(DC_PRINTRATEPPM)),
              static_cast<unsigned>(ask(DC_PRINTERMEM)));
  std::printf("  devmode      %u bytes public, %u private, version 0x%X\n", static_cast<unsigned>(ask(DC_SIZE)),
              static_cast<unsigned>(ask(DC_EXTRA)), static_cast<unsigned>(ask(DC_VERSION)));
  return 0;
}

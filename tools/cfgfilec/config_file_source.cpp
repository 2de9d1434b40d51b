/*
 * Parses the text of a configuration source into a ConfigFileSource. The text is cut into lines,
 * Words splits a line into words, and Statement checks them and stores the result, with Settings
 * and Name handling the parts that several statements share. Parsing stops at the first fault,
 * which is reported with its line number. Rules that span lines, such as the current profile being
 * one of the profiles, are checked after the last line, so statements may come in any order. The
 * length limits enforced here are what the later copying into fixed-size items relies on.
 */
#include "tools/cfgfilec/config_file_source.h"

#include <cstdlib>

namespace {

// What the items can hold: the header item's 320 bytes with a terminator, the 27 characters of
// the header name, the settings name item's 31 wide characters and a profile record's 31.
constexpr std::size_t kHeaderTextBytes = 319;
constexpr std::size_t kHeaderNameBytes = 27;
constexpr std::size_t kNameChars = 31;

// The settings that change the printer's device options, not a devmode.
bool IsDeviceOptionSetting(const std::string& name) {
  return name == "device-option" || name == "option-level" || name == "source-paper";
}

// Counts lead bytes and skips continuation bytes (10xxxxxx). A lead byte of F0 or above stands for
// a character outside the basic plane, which takes a surrogate pair: C3 A9 counts 1, F0 9F 98 80
// counts 2.
std::size_t Utf16Length(const std::string& utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Splits a line at blanks and quotes. A carriage return counts as a blank, so lines ending in CR
// LF parse the same. A quoted text is pushed even when empty, which lets a statement tell "" from
// a missing argument.
bool Words(const std::string& line, std::vector<std::string>* words, std::string* why) {
  words->clear();
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    // Reached only where a word would start, so a#b stays one word and a '#' inside quotes is
    // text.
    if (line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // The backslash is special only inside quotes; an unquoted word keeps it as an ordinary
        // character.
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          word += line[i++];
        } else if (c == '\\') {
          *why = "a text knows only the escapes \\\" and \\\\";
          return false;
        } else {
          word += c;
        }
      }
      if (!closed) {
        *why = "a text is not closed by a double quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words->push_back(word);
  }
  return true;
}

// Reads name and value pairs starting at index from and appends them without the dashes: --paper
// A5 --nup 2 gives {paper, A5} and {nup, 2}. The word after a name is taken as its value whatever
// it looks like. No words at all is a success, so callers that need a setting test for an empty
// list.
bool Settings(const std::vector<std::string>& words, std::size_t from, std::vector<PrintSetting>* out,
              std::string* why) {
  for (std::size_t i = from; i < words.size(); i += 2) {
    const std::string& w = words[i];
    if (w.size() < 3 || w.compare(0, 2, "--") != 0 || !IsPrintSettingName(w.substr(2))) {
      *why = "'" + w + "' is not a print setting (xlprint --list-settings names them)";
      return false;
    }
    if (i + 1 >= words.size()) {
      *why = w + " has no value";
      return false;
    }
    out->push_back({w.substr(2), words[i + 1]});
  }
  return true;
}

// The limit is counted in UTF-16 units, not bytes, because the name is stored as a wide string in
// a field with room for 31 units and a terminator.
bool Name(const std::string& name, std::string* why) {
  if (name.empty() || Utf16Length(name) > kNameChars) {
    *why = "a settings name is 1 to 31 characters";
    return false;
  }
  return true;
}

// Needs at least one word, as w[0] is read unchecked. A failing statement may leave its fields
// partly filled, so the source is of use only after the whole parse succeeds.
bool Statement(const std::vector<std::string>& w, ConfigFileSource* s, std::string* why) {
  const std::string& key = w[0];
  // Callers pass whether the statement was already seen. Where an empty value is refused, the
  // field being non-empty tells that; stamp and header have flags, because 0 and "" are valid
  // values.
  auto once = [&](bool taken) {
    if (taken) *why = key + " is given twice";
    return !taken;
  };
  if (key == "description") {
    if (!once(!s->description.empty())) return false;
    // Separators are refused so that the model is named by file name alone; the directory is given
    // separately on the command line.
    if (w.size() != 2 || w[1].empty() || w[1].find_first_of("/\\") != std::string::npos) {
      *why = "description takes the bare file name of the model's description";
      return false;
    }
    s->description = w[1];
  } else if (key == "stamp") {
    if (!once(s->hasStamp)) return false;
    char* end = nullptr;
    // The digit test comes before strtoul, which would itself accept leading blanks and a sign.
    // Ten characters is the length of 4294967295.
    if (w.size() != 2 || w[1].empty() || w[1].size() > 10 || w[1].find_first_not_of("0123456789") != std::string::npos ||
        (s->stamp = std::strtoul(w[1].c_str(), &end, 10)) > 0xFFFFFFFFul) {
      *why = "stamp takes a number of 0 to 4294967295";
      return false;
    }
    s->hasStamp = true;
  } else if (key == "header") {
    if (!once(s->hasHeader)) return false;
    if (w.size() != 2 || w[1].size() > kHeaderTextBytes) {
      *why = "header takes one text of at most 319 bytes";
      return false;
    }
    s->header = w[1];
    s->hasHeader = true;
  } else if (key == "header-name") {
    if (!once(!s->headerName.empty())) return false;
    if (w.size() != 2 || w[1].empty() || w[1].size() > kHeaderNameBytes) {
      *why = "header-name takes a name of 1 to 27 bytes";
      return false;
    }
    s->headerName = w[1];
  } else if (key == "device-options") {
    if (!once(!s->deviceOptions.empty())) return false;
    if (!Settings(w, 1, &s->deviceOptions, why)) return false;
    for (const auto& setting : s->deviceOptions) {
      if (!IsDeviceOptionSetting(setting.name)) {
        *why = "--" + setting.name + " is a print setting, not a device option";
        return false;
      }
    }
    if (s->deviceOptions.empty()) {
      *why = "device-options needs at least one device option";
      return false;
    }
  } else if (key == "default" || key == "profile") {
    // A second default is an error, while profile lines may repeat as long as their names differ.
    if (key == "default" && !once(s->hasDefault)) return false;
    NamedSettings named;
    if (w.size() < 2 || !Name(w[1], why)) return false;
    named.name = w[1];
    if (!Settings(w, 2, &named.settings, why)) return false;
    if (named.settings.empty()) {
      // The model's built default stands without a stored one.
      *why = key + " needs at least one print setting";
      return false;
    }
    for (const auto& setting : named.settings) {
      if (IsDeviceOptionSetting(setting.name)) {
        *why = "--" + setting.name + " is a device option: it belongs on the device-options line";
        return false;
      }
    }
    if (key == "default") {
      s->storedDefault = named;
      s->hasDefault = true;
    } else {
      // Names are compared byte for byte, so "Draft" and "draft" are two profiles.
      for (const auto& p : s->profiles) {
        if (p.name == named.name) {
          *why = "the profile \"" + named.name + "\" is given twice";
          return false;
        }
      }
      s->profiles.push_back(named);
    }
  } else if (key == "current-profile") {
    if (!once(!s->currentProfile.empty())) return false;
    if (w.size() != 2 || !Name(w[1], why)) return false;
    s->currentProfile = w[1];
  } else {
    *why = "unknown statement '" + key + "'";
    return false;
  }
  return true;
}

}  // namespace

bool ParseConfigFileSource(const std::string& text, ConfigFileSource* source, std::string* error) {
  *source = ConfigFileSource{};
  std::size_t start = 0;
  int line = 0;
  // The test is <= so that a last line without a newline, and an empty text, still get their pass.
  // For "a\nb" start goes 0, 2, 4 and the loop ends, the size being 3.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++line;
    std::vector<std::string> words;
    std::string why;
    // Blank and comment lines give no words and must skip Statement, which reads the first one.
    if (!Words(text.substr(start, end - start), &words, &why) || (!words.empty() && !Statement(words, source, &why))) {
      *error = "line " + std::to_string(line) + ": " + why;
      return false;
    }
    start = end + 1;
  }
  if (source->description.empty()) {
    *error = "no description names the model";
    return false;
  }
  if (!source->currentProfile.empty()) {
    bool found = false;
    for (const auto& p : source->profiles) found = found || p.name == source->currentProfile;
    if (!found) {
      *error = "the current profile \"" + source->currentProfile + "\" is none of the profiles";
      return false;
    }
  }
  return true;
}

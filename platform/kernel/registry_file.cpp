// The registry file: a text form of the trees, so that a command-line run can keep per-user
// settings between runs.
//
//   XLREG1
//   [HKEY_CURRENT_USER\Software\Kyrel\Printer]
//   "Name"=dword:00000001
//   "Other"=hex(3):00,01,ff
//   @=hex(1):41,00,00,00
//
// Names are UTF-8 in double quotes with \" and \\ escaped; "@" is the unnamed value. The file
// comes from outside: every line is checked and a damaged file is refused as a whole.
#include <cstdio>
#include <sstream>

#include "plat/input_file.h"
#include "plat/output_file.h"
#include "plat/path_translation.h"
#include "platform/kernel/registry_tree.h"

namespace xlk {

namespace {

// Turns the four registry trees into text and back. Saving walks each root with WriteNode into one
// string, which goes to the output writer in a single call. Loading reads the whole file, has
// ParseRegistryText build four separate roots, and moves their contents into the live registry
// only after every line has parsed. The functions with Locked in their names take no lock
// themselves, so the entry points at the end hold the registry's recursive mutex around them.
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr const char* kRootNames[4] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
constexpr const char* kHeader = "XLREG1";

// Works byte by byte on the UTF-8 form, where the bytes of a multi-byte character are all 0x80 or
// above and cannot be taken for a quote or backslash.
std::string Quote(const std::u16string& name) {
  std::string out = "\"";
  for (char c : XlUtf8FromUtf16(name)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Writes one key and then its subkeys, depth first. A key without values still gets its header
// line, so that it exists after a reload; only a root is left out when it has no values.
void WriteNode(std::ostringstream& out, const std::string& path, const RegNode& node, bool isRoot) {
  if (!isRoot || !node.values.empty()) {
    out << "[" << path << "]\n";
    for (const auto& v : node.values) {
      out << (v.name.empty() ? std::string("@") : Quote(v.name)) << "=";
      // A REG_DWORD of any other length takes the hex form, which keeps its exact bytes: 01 00 is
      // written as hex(4):01,00.
      if (v.type == REG_DWORD && v.data.size() == 4) {
        char hex[16];
        // The data is little-endian, so 01 02 00 00 prints as 00000201. The top byte is made
        // unsigned first, since an int of 0x80 or more shifted by 24 would run into the sign bit.
        std::snprintf(hex, sizeof hex, "%08x", v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                                                   (static_cast<unsigned>(v.data[3]) << 24));
        out << "dword:" << hex << "\n";
      } else {
        char head[32];
        std::snprintf(head, sizeof head, "hex(%x):", v.type);
        out << head;
        for (std::size_t i = 0; i < v.data.size(); ++i) {
          char b[4];
          std::snprintf(b, sizeof b, "%02x", v.data[i]);
          out << (i ? "," : "") << b;
        }
        out << "\n";
      }
    }
  }
  // Map order makes the output independent of the order in which keys were created. Skipping a
  // volatile key also skips everything below it.
  for (const auto& [upper, child] : node.subkeys)
    if (!child->isVolatile) WriteNode(out, path + "\\" + XlUtf8FromUtf16(child->name), *child, false);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Callers pass 8 as maxDigits, which keeps v within 32 bits. *out is written only on success.
bool ParseHexNumber(const std::string& s, std::size_t maxDigits, unsigned long* out) {
  if (s.empty() || s.size() > maxDigits) return false;
  unsigned long v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned long>(d);
  }
  *out = v;
  return true;
}

// "name" at the start of line; the position after the closing quote, or npos.
std::size_t ParseQuoted(const std::string& line, std::string* name) {
  if (line.empty() || line[0] != '"') return std::string::npos;
  name->clear();
  for (std::size_t i = 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\') {
      // A backslash may stand only before a quote or another backslash; any other escape, or a
      // backslash ending the line, is malformed.
      if (i + 1 >= line.size() || (line[i + 1] != '"' && line[i + 1] != '\\')) return std::string::npos;
      *name += line[++i];
    } else if (c == '"') {
      return i + 1;
    } else {
      *name += c;
    }
  }
  return std::string::npos;
}

// Fills type and data but leaves the name to the caller. On failure *v may be half changed, so it
// must be thrown away.
bool ParseValue(const std::string& text, RegValue* v) {
  if (text.rfind("dword:", 0) == 0) {
    unsigned long n;
    // Six characters of prefix and exactly eight digits make 14, so the short form dword:1 is
    // refused.
    if (text.size() != 14 || !ParseHexNumber(text.substr(6), 8, &n)) return false;
    v->type = REG_DWORD;
    v->data = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 24)};
    return true;
  }
  if (text.rfind("hex(", 0) != 0) return false;
  std::size_t close = text.find("):", 4);
  unsigned long type;
  if (close == std::string::npos || !ParseHexNumber(text.substr(4, close - 4), 8, &type)) return false;
  v->type = static_cast<DWORD>(type);
  v->data.clear();
  std::string bytes = text.substr(close + 2);
  // Nothing after the colon is a valid value with zero bytes of data.
  if (bytes.empty()) return true;
  // n bytes take 3n - 1 characters: 00,01,ff has 8, and 8 % 3 is 2. This check also guarantees
  // that bytes[i + 1] exists in the loop below.
  if (bytes.size() % 3 != 2) return false;
  v->data.reserve((bytes.size() + 1) / 3);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    int hi = HexDigit(bytes[i]), lo = HexDigit(bytes[i + 1]);
    if (hi < 0 || lo < 0 || (i + 2 < bytes.size() && bytes[i + 2] != ',')) return false;
    v->data.push_back(static_cast<BYTE>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

// Past the size check *roots is overwritten at once, so a failed parse leaves half-built trees
// there. Pass scratch roots, not the live ones.
bool ParseRegistryText(const std::string& text, std::array<std::shared_ptr<RegNode>, 4>* roots) {
  if (text.size() > kMaxFileBytes) return false;
  for (int i = 0; i < 4; ++i) {
    (*roots)[i] = std::make_shared<RegNode>();
    (*roots)[i]->name = XlUtf16FromUtf8(kRootNames[i]);
  }
  std::istringstream in(text);
  std::string line;
  bool first = true;
  RegNode* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      if (line != kHeader) return false;
      first = false;
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // A lone "[" ends in itself and is refused here, so size() - 2 below cannot wrap.
      if (line.back() != ']') return false;
      std::u16string path = XlUtf16FromUtf8(line.substr(1, line.size() - 2));
      std::size_t slash = path.find(u'\\');
      // Without a backslash, slash is npos: substr takes the whole path, the walk below is skipped
      // and the root itself becomes the current key.
      std::u16string rootName = path.substr(0, slash);
      int root = -1;
      for (int i = 0; i < 4; ++i)
        if (rootName == XlUtf16FromUtf8(kRootNames[i])) root = i;
      if (root < 0) return false;
      RegNode* node = (*roots)[root].get();
      // Each round takes the part between two backslashes. In HKEY_CURRENT_USER\Software\Fonts
      // slash is 17 and next is 26, giving 8 characters, "Software". A doubled or trailing
      // backslash gives an empty part and fails.
      while (slash != std::u16string::npos) {
        std::size_t next = path.find(u'\\', slash + 1);
        std::u16string part = path.substr(slash + 1, next == std::u16string::npos ? std::u16string::npos : next - slash - 1);
        if (part.empty() || part.size() > 255) return false;
        // Headers that differ only in case reach the same node, which keeps the spelling seen
        // first. A repeated header adds to the earlier key.
        auto& slot = node->subkeys[Upper(part)];
        if (!slot) {
          slot = std::make_shared<RegNode>();
          slot->name = part;
        }
        node = slot.get();
        slash = next;
      }
      current = node;
      continue;
    }
    if (current == nullptr) return false;
    RegValue v{};
    std::size_t eq;
    if (line[0] == '@') {
      eq = 1;
    } else {
      std::string name;
      eq = ParseQuoted(line, &name);
      if (eq == std::string::npos) return false;
      v.name = XlUtf16FromUtf8(name);
      if (v.name.size() > 16383) return false;
    }
    if (eq >= line.size() || line[eq] != '=' || !ParseValue(line.substr(eq + 1), &v)) return false;
    // When a name is repeated, the last line wins but the value keeps its first position.
    if (RegValue* existing = current->FindValue(v.name)) {
      *existing = v;
    } else {
      current->values.push_back(v);
    }
  }
  // Text without any line lacks the header and fails, while a header alone is a valid empty
  // registry.
  return !first;
}

// For a missing file the trees stay as they are and missingIsEmpty is simply the result.
bool LoadRegistryFileLocked(Registry& r, const std::string& path, bool missingIsEmpty) {
  std::string content, why;
  const XlInputResult read = XlReadInputFile(path, kMaxFileBytes, &content, &why);
  if (read == XlInputResult::Missing) return missingIsEmpty;
  std::array<std::shared_ptr<RegNode>, 4> roots;
  if (read != XlInputResult::Read || !ParseRegistryText(content, &roots)) return false;
  for (int i = 0; i < 4; ++i) {
    // Nodes are shared, so one held elsewhere outlives this map; it must be marked before the move
    // drops the map's reference. The root nodes stay in place and only their contents change.
    for (auto& [name, child] : r.roots[i]->subkeys) MarkDeleted(*child);
    r.roots[i]->subkeys = std::move(roots[i]->subkeys);
    r.roots[i]->values = std::move(roots[i]->values);
  }
  return true;
}

bool SaveRegistryFileLocked(Registry& r, const std::string& path, std::string* error) {
  std::ostringstream out;
  out << kHeader << "\n";
  for (int i = 0; i < 4; ++i) WriteNode(out, kRootNames[i], *r.roots[i], true);
  const std::string text = out.str();
  return XlWriteOutputFile(path, text.data(), text.size(), error);
}

}  // namespace xlk

BOOL XlRegistryLoadFile(const std::string& path) {
  xlk::Registry& r = xlk::TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  return xlk::LoadRegistryFileLocked(r, path, false) ? TRUE : FALSE;
}

BOOL XlRegistrySaveFile(const std::string& path, std::string* error) {
  xlk::Registry& r = xlk::TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  std::string ignored;
  return xlk::SaveRegistryFileLocked(r, path, error != nullptr ? error : &ignored) ? TRUE : FALSE;
}

// Only records the path and forgets the error kept for the previous one; nothing is read or
// written here.
void XlRegistrySetBackingFile(const std::string& path) {
  xlk::Registry& r = xlk::TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  r.backingFile = path;
  r.backingFileError.clear();
}

std::string XlRegistryBackingFileError() {
  xlk::Registry& r = xlk::TheRegistry();
  std::lock_guard<std::recursive_mutex> hold(r.lock);
  return r.backingFileError;
}

// A syntax check: the parsed trees are dropped on return and the live registry is not touched, so
// no lock is taken.
BOOL XlRegistryParseText(const std::string& text) {
  std::array<std::shared_ptr<xlk::RegNode>, 4> roots;
  return xlk::ParseRegistryText(text, &roots) ? TRUE : FALSE;
}

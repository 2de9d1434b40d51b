// xldump: lists a print job file (PJL, job-attribute packets, PCL XL) with byte offsets.
//   xldump FILE                  the listing
//   xldump --check FILE          validates the whole job; exit 1 with the offset and reason of
//                                every fault
//   xldump --check --model ID    the same, holding departures to the models they are allowed on
//   xldump --summary FILE        page count, operators by count, PJL lines, packets
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"
#include "tools/xldump/xl_protocol_table.h"

namespace {

constexpr int kExitFaults = 1;
constexpr int kExitTrouble = 2;  // bad command line, unreadable input, unwritable output

int Usage() {
  std::fprintf(stderr, "usage: xldump [--check] [--model ID] [--summary] FILE\n");
  return kExitTrouble;
}

// A stream that is no file of known size (a pipe, a device) is read to this many bytes at most:
// /dev/zero would otherwise fill the memory.
constexpr std::size_t kMaxUnsizedBytes = 256u << 20;

// The job's bytes: a regular file mapped as it is, anything else read to the limit. Empty
// bytes with the reason when it is no readable file.
class JobBytes {
 public:
  ~JobBytes() {
    if (mapped_ != nullptr) munmap(mapped_, size_);
  }
  bool Open(const char* path, std::string* why) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      *why = std::string("cannot be opened: ") + std::strerror(errno);
      return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      *why = S_ISDIR(st.st_mode) ? "is a directory, not a job file" : "cannot be read";
      close(fd);
      return false;
    }
    bool ok = true;
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
      size_ = static_cast<std::size_t>(st.st_size);
      void* at = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (at == MAP_FAILED) {
        *why = std::string("cannot be read: ") + std::strerror(errno);
        ok = false;
      } else {
        mapped_ = static_cast<uint8_t*>(at);
      }
    } else {
      ok = ReadUnsized(fd, why);
    }
    close(fd);
    return ok;
  }
  std::span<const uint8_t> bytes() const {
    return mapped_ != nullptr ? std::span<const uint8_t>(mapped_, size_) : std::span<const uint8_t>(read_);
  }

 private:
  bool ReadUnsized(int fd, std::string* why) {
    uint8_t chunk[65536];
    for (;;) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
      }
      if (n == 0) return true;
      read_.insert(read_.end(), chunk, chunk + n);
      if (read_.size() > kMaxUnsizedBytes) {
        *why = "is not a job file of a size to decode (a stream of over 256 MB)";
        return false;
      }
    }
  }
  uint8_t* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::vector<uint8_t> read_;
};

// Writes everything to standard output and makes sure it got there.
bool WriteOut(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return false;
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false, summary = false;
  uint32_t model = 0;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else if (std::strcmp(argv[i], "--summary") == 0) {
      summary = true;
    } else if (std::strcmp(argv[i], "--model") == 0) {
      if (i + 1 >= argc) return Usage();
      char* end = nullptr;
      const unsigned long id = std::strtoul(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || id == 0 || id > 0xFFFFFFFFul) {
        std::fprintf(stderr, "xldump: --model takes a model id, such as 2048\n");
        return kExitTrouble;
      }
      model = static_cast<uint32_t>(id);
      // A model no departure names is held to the public definition alone, as with no model.
      if (!xldump::ModelHasDepartures(model))
        std::fprintf(stderr, "xldump: note: no allowed departure names model %lu; the job is held to the public definition\n", id);
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return Usage();
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();

  JobBytes job;
  std::string why;
  if (!job.Open(path, &why)) {
    std::fprintf(stderr, "xldump: %s %s\n", path, why.c_str());
    return kExitTrouble;
  }

  xldump::DecodeOptions options;
  options.model = model;
  options.requireCompleteJob = check;
  // No operator is kept: the check and the summary let each go once checked, and the listing
  // writes each out as it is decoded, unless part of the job travels in block packets, whose
  // stream is decoded after the packets around it and placed among them by offset.
  options.keepOperators = false;
  const xldump::Decoding decoding = xldump::Decode(job.bytes(), options);
  const bool listing = !summary && !check;
  const bool blocks = std::any_of(decoding.packets.begin(), decoding.packets.end(),
                                  [](const xldump::Packet& p) { return p.blockPayloadSize != 0; });
  if (listing && !blocks) {
    bool written = true;
    xldump::DecodeOptions streamed = options;
    streamed.onItem = [&written](const xldump::Decoding& d, const xldump::ItemRef& item) {
      const std::string text = xldump::FormatItem(d, item);
      written = written && std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    };
    const xldump::Decoding again = xldump::Decode(job.bytes(), streamed);
    if (!written || !WriteOut(xldump::FormatErrors(again))) {
      std::fprintf(stderr, "xldump: cannot write to standard output: %s\n", std::strerror(errno));
      return kExitTrouble;
    }
    return 0;
  }
  if (listing) {
    options.keepOperators = true;
    const xldump::Decoding kept = xldump::Decode(job.bytes(), options);
    if (!WriteOut(xldump::FormatListing(kept))) {
      std::fprintf(stderr, "xldump: cannot write to standard output: %s\n", std::strerror(errno));
      return kExitTrouble;
    }
    return 0;
  }
  std::string out;
  if (summary) out += xldump::FormatSummary(decoding);
  if (check) {
    out += xldump::FormatErrors(decoding);
    if (decoding.ok()) out += "ok\n";
  }
  if (!WriteOut(out)) {
    std::fprintf(stderr, "xldump: cannot write to standard output: %s\n", std::strerror(errno));
    return kExitTrouble;
  }
  return check && !decoding.ok() ? kExitFaults : 0;
}

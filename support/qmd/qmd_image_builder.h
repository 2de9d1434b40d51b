// Builds printer description images token by token for tests: keywords open blocks, End() closes
// them, Value() adds a value token with its text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Collects 16-bit tokens and value texts in two separate lists and joins them in Image(). No
// offset ties a text to its token, so texts are matched to their tokens by the order of the
// Value() calls alone. Nothing checks that each Open() has its End().
class QmdImageBuilder {
 public:
  QmdImageBuilder& Open(std::uint16_t keyword) {
    tokens_.push_back(keyword);
    return *this;
  }
  QmdImageBuilder& End() {
    tokens_.push_back(0);
    return *this;
  }
  QmdImageBuilder& Token(std::uint16_t token) {
    tokens_.push_back(token);
    return *this;
  }
  QmdImageBuilder& Value(std::uint16_t token, const std::string& text) {
    tokens_.push_back(token);
    data_.insert(data_.end(), text.begin(), text.end());
    data_.push_back('\0');
    return *this;
  }
  // A block holding one value: keyword { [token] "text" }.
  QmdImageBuilder& Block(std::uint16_t keyword, std::uint16_t token, const std::string& text) {
    return Open(keyword).Value(token, text).End();
  }
  QmdImageBuilder& Stamp(std::uint32_t stamp) {
    stamp_ = stamp;
    return *this;
  }

  // Lays out an 80-byte header, the tokens low byte first, then the texts. One Block() with the
  // text "A4" gives three tokens, so the texts start at 86 and the image has 89 bytes.
  std::vector<std::uint8_t> Image() const {
    std::vector<std::uint8_t> image(80, 0);
    for (std::uint16_t t : tokens_) {
      image.push_back(static_cast<std::uint8_t>(t));
      image.push_back(static_cast<std::uint8_t>(t >> 8));
    }
    const std::uint32_t dataOffset = static_cast<std::uint32_t>(image.size());
    image.insert(image.end(), data_.begin(), data_.end());
    // The total size is known only now that the texts are in.
    Put32(image, 0, static_cast<std::uint32_t>(image.size()));
    Put32(image, 4, 80);
    Put32(image, 8, dataOffset);
    Put32(image, 44, stamp_);
    Put32(image, 76, 0xFFFFFFFFu);
    return image;
  }

  static void Put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }

 private:
  std::vector<std::uint16_t> tokens_;
  std::vector<char> data_;
  std::uint32_t stamp_ = 0;
};

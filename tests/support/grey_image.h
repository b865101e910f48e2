// Header-only: a page as a picture in grey levels (0 black, 255 white), read
// from the binary PGM that `pdftoppm -gray` writes, plain or gzip-compressed
// (a reference image kept in the repository), and how far two such
// pictures are apart.
#pragma once

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ctps::test {

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // row after row
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The picture at `path` (".pgm" or ".pgm.gz"); a file that is no 8-bit
// binary PGM fails the test and gives an empty picture.
inline GreyImage ReadGreyImage(const std::filesystem::path& path) {
  GreyImage image;
  gzFile in = gzopen(path.string().c_str(), "rb");
  if (in == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return image;
  }
  std::string bytes;
  char buffer[1 << 16];
  for (int read; (read = gzread(in, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(read));
  gzclose(in);
  // "P5 WIDTH HEIGHT 255" and one blank, then the pixels.
  size_t at = 0;
  const auto field = [&]() -> std::string {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    const size_t from = at;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    return bytes.substr(from, at - from);
  };
  const std::string magic = field();
  const int width = std::atoi(field().c_str());
  const int height = std::atoi(field().c_str());
  const std::string maxValue = field();
  ++at;
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (magic != "P5" || maxValue != "255" || width <= 0 || height <= 0 || bytes.size() - at != size) {
    ADD_FAILURE() << path << " is no 8-bit binary PGM";
    return image;
  }
  image.width = width;
  image.height = height;
  image.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return image;
}

// How many pixels of two pictures of one size differ by more than
// `tolerance` grey levels; every pixel when their sizes differ.
inline size_t PixelsApart(const GreyImage& a, const GreyImage& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return std::max(a.pixels.size(), b.pixels.size());
  size_t apart = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) apart += std::abs(a.pixels[i] - b.pixels[i]) > tolerance;
  return apart;
}

}  // namespace ctps::test

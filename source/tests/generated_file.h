#pragma once
// A one-file medium written by the generator, with its manifest entry and the file's bytes:
// what the stream source's benchmarks measure against.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tools/mediagen/mediagen.h"

namespace korvelle::testing {

struct GeneratedFile {
  mediagen::ManifestFile file;
  std::string path;
  std::vector<std::uint8_t> bytes;
};

// Writes a medium of one file into folder; nothing (and the reason in error) on failure.
inline std::optional<GeneratedFile> GenerateOneFile(const mediagen::MediumSpec& medium,
                                                    const std::string& folder,
                                                    std::string* error) {
  mediagen::Manifest manifest;
  if (!mediagen::GenerateMedium(medium, folder, &manifest, error)) return std::nullopt;
  if (manifest.files.empty()) {
    *error = "the medium has no file";
    return std::nullopt;
  }
  GeneratedFile g;
  g.file = manifest.files[0];
  g.path = folder + "/" + g.file.path;
  std::ifstream in(g.path, std::ios::binary);
  g.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return g;
}

}  // namespace korvelle::testing

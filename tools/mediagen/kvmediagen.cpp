// kvmediagen: writes a ready-made backup medium into a folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/mediagen/mediagen.h"

namespace {

// Prints the help and returns exit status 2, which main uses for every argument error.
int Usage() {
  std::fprintf(stderr,
               "usage: kvmediagen <medium> <folder> [--layout long|short] [--manifest <file>]\n"
               "                  [--threads <n>] [--quantizer <2..31>]\n"
               "media: demo       two days of eight channels with gaps, sizes and a midnight\n"
               "       tiny       six seconds of two channels (for unit tests)\n"
               "       realistic  16 channels (8 in the short layout) x 1 hour\n"
               "       edge       every size, gap, counter anomaly and odd record\n"
               "The same arguments always give the same bytes.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvelle::mediagen;
  if (argc < 3) return Usage();
  const std::string medium = argv[1], folder = argv[2];
  Layout layout = Layout::Long;
  std::string manifestPath;
  int threads = 0, quantizer = 0;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    // Every option takes a value, so an option at the end with no value is an argument error.
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    // A layout value other than long or short falls through to the usage branch.
    if (arg == "--layout" && !std::strcmp(value, "long")) {
      layout = Layout::Long;
    } else if (arg == "--layout" && !std::strcmp(value, "short")) {
      layout = Layout::Short;
    } else if (arg == "--manifest") {
      manifestPath = value;
    } else if (arg == "--threads") {
      // atoi yields 0 for text that is not a number, and a value of 0 or below leaves the medium's
      // own setting in place.
      threads = std::atoi(value);
    } else if (arg == "--quantizer") {
      quantizer = std::atoi(value);
    } else {
      return Usage();
    }
  }
  MediumSpec mediumSpec;
  if (medium == "demo") {
    mediumSpec = DemoMedium(layout);
  } else if (medium == "tiny") {
    mediumSpec = TinyMedium(layout);
  } else if (medium == "realistic") {
    mediumSpec = RealisticMedium(layout);
  } else if (medium == "edge") {
    mediumSpec = EdgeCaseMedium(layout);
  } else {
    return Usage();
  }
  // The overrides apply only to positive values.
  if (threads > 0) mediumSpec.threads = threads;
  if (quantizer > 0) mediumSpec.quantizer = quantizer;
  Manifest manifest;
  std::string error;
  // Generation failures give exit status 1, as does a manifest that cannot be written.
  if (!GenerateMedium(mediumSpec, folder, &manifest, &error)) {
    std::fprintf(stderr, "kvmediagen: %s\n", error.c_str());
    return 1;
  }
  // The manifest is written only after the medium itself was generated.
  if (!manifestPath.empty()) {
    const std::string json = ManifestToJson(manifest);
    FILE* f = std::fopen(manifestPath.c_str(), "wb");
    if (!f || std::fwrite(json.data(), 1, json.size(), f) != json.size()) {
      std::fprintf(stderr, "kvmediagen: cannot write %s\n", manifestPath.c_str());
      if (f) std::fclose(f);
      return 1;
    }
    std::fclose(f);
  }
  size_t records = 0;
  // The total counts every manifest record, block ends and odd records included.
  for (const auto& f : manifest.files) records += f.records.size();
  std::printf("%s: %zu files, %zu records, recorder type %d\n", folder.c_str(), manifest.files.size(),
              records, manifest.dvrType);
  return 0;
}

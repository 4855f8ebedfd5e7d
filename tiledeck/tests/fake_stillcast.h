#pragma once
// A frame export object for the tests: records each JpgConvert and answers as scripted. Like
// the real one it answers E_FAIL (retVal 0) for a backup file that does not exist.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/istillcast.h"

namespace korvelle::tiledeck::testing {

struct StillcastCall {
  std::string path;
  std::int32_t dvrType = 0, channel = 0, time = 0;
};

struct FakeStillcastScript {
  int answer = 1;
  std::vector<StillcastCall> calls;
  int alive = 0;
};

class FakeStillcast final : public ComObject<IStillcast> {
 public:
  explicit FakeStillcast(FakeStillcastScript* script) : script_(script) { ++script_->alive; }

  HRESULT JpgConvert(const std::string& bstrInputFile, std::int32_t DvrType,
                     std::int32_t nChannelIndex, std::int32_t TimeOffset, int* retVal) override {
    script_->calls.push_back({bstrInputFile, DvrType, nChannelIndex, TimeOffset});
    struct stat st {};
    if (::stat(bstrInputFile.c_str(), &st) != 0) {
      *retVal = 0;
      return E_FAIL;
    }
    *retVal = script_->answer;
    return S_OK;
  }

 private:
  ~FakeStillcast() override { --script_->alive; }
  FakeStillcastScript* script_;
};

// The component library's script (tiledeck_fake_stillcast): its one exported look-up.
using FakeStillcastScriptFn = FakeStillcastScript* (*)();
inline constexpr const char* kFakeStillcastScriptEntry = "FakeStillcastScriptOfModule";

}  // namespace korvelle::tiledeck::testing

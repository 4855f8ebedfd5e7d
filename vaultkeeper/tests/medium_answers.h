#pragma once
// What a connect of medium 0 answers, as text, so that two connects (a kept cache against an
// empty one) can be compared; and the bytes of test files.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vaultkeeper/tests/medium_fixture.h"

namespace korvelle::vault::vaulttest {

inline ComPtr<CVaultkeeper> NewVaultkeeper() {
  return ComPtr<CVaultkeeper>::Adopt(new CVaultkeeper());
}

// Everything the program asks of a connected medium about March 2024 and the given days of
// it, as text, so that two connects can be compared: the files and their layouts, the day
// state, each day's time state and, per recorded interval, the file data and positions at its
// start.
inline std::string AnswersOn(CVaultkeeper* vk, const std::vector<int>& days) {
  std::ostringstream out;
  if (const auto m = vk->Published())
    for (const auto& f : m->Files())
      out << f->Path() << " layout " << static_cast<int>(f->Layout()) << "\n";
  std::uint32_t mask = 0;
  vk->GetDayState(2024, 3, &mask);
  out << "days " << mask << "\n";
  for (const int day : days) {
    std::string ts;
    vk->GetTimeState(day, &ts);
    for (const TimeRecord& r : ParseTimeState(ts)) {
      const std::int64_t at = r.start - UtcDayStart(2024, 3, day);
      std::string fd;
      vk->GetFileData(static_cast<std::int32_t>(at / 3600),
                      static_cast<std::int32_t>(at / 60 % 60), static_cast<std::int32_t>(at % 60),
                      &fd);
      const std::string path = ParseFileData(fd).at(static_cast<std::size_t>(r.channel)).path;
      const auto t = static_cast<std::int32_t>(r.start);
      const std::int64_t key = AtTime(vk, path, t, r.channel);
      out << "ch " << r.channel << " " << r.start << "-" << r.end << " " << r.letter << " in "
          << path << " at " << key << " next " << Next(vk, path, t, key + 1, r.channel) << "\n";
    }
  }
  return out.str();
}

inline std::string ConnectAndAnswer(const std::vector<int>& days) {
  auto vk = NewVaultkeeper();
  const HRESULT hr = vk->ConnectMedia(0);
  return "connect " + std::to_string(hr) + "\n" + AnswersOn(vk.Get(), days);
}

inline void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<char> RandomBytes(std::size_t n, unsigned seed) {
  std::vector<char> bytes(n);
  std::mt19937 random(seed);
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

}  // namespace korvelle::vault::vaulttest

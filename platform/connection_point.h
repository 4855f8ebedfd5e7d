#pragma once
// The event sinks of one outgoing interface. Fire calls every advised sink synchronously,
// in advise order, over a snapshot of the list: a sink may advise or unadvise (itself or
// another) during the call; a sink unadvised during a fire is not called after that.
// Sinks are not reference-counted: a sink unadvises before it is destroyed.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/hresult.h"

namespace korvelle {

template <class Sink>
class ConnectionPoint {
 public:
  HRESULT Advise(Sink* sink, std::uint32_t* cookie) {
    if (!sink || !cookie) return E_POINTER;
    std::lock_guard lock(mutex_);
    *cookie = ++lastCookie_;
    sinks_.emplace_back(*cookie, sink);
    return S_OK;
  }

  HRESULT Unadvise(std::uint32_t cookie) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(sinks_.begin(), sinks_.end(),
                           [&](const auto& s) { return s.first == cookie; });
    if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
    sinks_.erase(it);
    return S_OK;
  }

  template <class Fn>
  void Fire(Fn&& call) {
    std::vector<std::pair<std::uint32_t, Sink*>> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = sinks_;
    }
    for (const auto& [cookie, sink] : snapshot) {
      if (IsAdvised(cookie)) call(sink);
    }
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return sinks_.size();
  }

 private:
  bool IsAdvised(std::uint32_t cookie) const {
    std::lock_guard lock(mutex_);
    return std::any_of(sinks_.begin(), sinks_.end(),
                       [&](const auto& s) { return s.first == cookie; });
  }

  mutable std::mutex mutex_;
  std::vector<std::pair<std::uint32_t, Sink*>> sinks_;
  std::uint32_t lastCookie_ = 0;
};

}  // namespace korvelle

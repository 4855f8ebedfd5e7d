#pragma once
// The object model every component speaks: reference-counted objects reached through
// interfaces that are asked for by identifier.
#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/guid.h"
#include "platform/hresult.h"

struct IUnknown {
  static constexpr IID kIid = MakeGuid("{00000000-0000-0000-C000-000000000046}");
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};
inline constexpr IID IID_IUnknown = IUnknown::kIid;

namespace korvelle {

// Objects alive in this module; hidden visibility makes this one counter per library,
// which is what DllCanUnloadNow answers from.
inline std::atomic<long> g_moduleObjectCount{0};
inline std::atomic<long> g_moduleLockCount{0};

// Implements IUnknown for a class that derives from the listed interfaces.
// QueryInterface answers IUnknown and each listed interface (by its kIid); a class with
// further interfaces overrides QueryInterface and falls back to this one.
template <class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  ComObject() { ++g_moduleObjectCount; }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!Find<First, Rest...>(iid, object)) {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const std::uint32_t n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  ~ComObject() override { --g_moduleObjectCount; }

 private:
  template <class I, class... More>
  bool Find(REFIID iid, void** object) {
    if (iid == I::kIid) {
      *object = static_cast<I*>(this);
      return true;
    }
    if constexpr (sizeof...(More) > 0) return Find<More...>(iid, object);
    return false;
  }

  std::atomic<std::uint32_t> refs_{1};  // the creator holds the first reference
};

// Owning interface pointer.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Adopts a reference the caller already owns.
  static ComPtr Adopt(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> u;
    if (p_) p_->QueryInterface(U::kIid, u.PutVoid());
    return u;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace korvelle

/*
 * Declares the test counter's class id and its one-method interface, which QueryInterface finds by
 * kIid.
 */
#pragma once
#include "platform/unknown.h"

inline constexpr CLSID CLSID_TestCounter = MakeGuid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

struct ITestCounter : IUnknown {
  static constexpr IID kIid = MakeGuid("{11223344-5566-7788-99AA-BBCCDDEEFF00}");
  virtual int Next() = 0;
};

/*
 * Tests the component layer through a test library. Each test points KORVELLE_CLASSES at an ini
 * file of its own, registers the library, makes objects by class id and by ProgID and unregisters
 * it. It also checks the error codes of broken registrations, and that the library's
 * DllCanUnloadNow follows its live objects.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <fstream>

#include "platform/component.h"
#include "platform/registry.h"
#include "platform/testing/test_environment.h"
#include "platform/tests/test_component.h"

using korvelle::ComPtr;

namespace {

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A file named after the test keeps one test's registrations from being seen by another in the
    // same process.
    classes_ = korvelle::testing::TempDir() + "/" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    setenv("KORVELLE_CLASSES", classes_.c_str(), 1);
  }
  void TearDown() override { unsetenv("KORVELLE_CLASSES"); }
  std::string classes_;
};

TEST_F(ComponentTest, RegisterCreateUnregister) {
  ComPtr<ITestCounter> counter;
  EXPECT_EQ(korvelle::CreateInstance(CLSID_TestCounter, &counter), REGDB_E_CLASSNOTREG);

  ASSERT_EQ(korvelle::RegisterComponentLibrary(TEST_COMPONENT_PATH), S_OK);
  ASSERT_EQ(korvelle::CreateInstance(CLSID_TestCounter, &counter), S_OK);
  EXPECT_EQ(counter->Next(), 1);
  EXPECT_EQ(counter->Next(), 2);

  for (const char* progId : {"KorvelleTest.Counter", "KorvelleTest.Counter.1"}) {
    ComPtr<ITestCounter> byName;
    ASSERT_EQ(korvelle::CreateInstanceByProgId(progId, ITestCounter::kIid, byName.PutVoid()), S_OK)
        << progId;
    // Next counts from 1 on each new object; a shared object would answer 3 and then 4 here.
    EXPECT_EQ(byName->Next(), 1) << "a new object per creation";
  }

  // Asking for an interface the class lacks fails without leaking an object.
  ComPtr<IClassFactory> notThere;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, IID_IClassFactory, notThere.PutVoid()),
            E_NOINTERFACE);
  // The failed call must leave the pointer empty.
  EXPECT_FALSE(notThere);

  ASSERT_EQ(korvelle::UnregisterComponentLibrary(TEST_COMPONENT_PATH), S_OK);
  ComPtr<ITestCounter> gone;
  EXPECT_EQ(korvelle::CreateInstance(CLSID_TestCounter, &gone), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(gone);
  CLSID clsid;
  // Unregistering drops the ProgID too, so looking it up gives CO_E_CLASSSTRING.
  EXPECT_EQ(CLSIDFromProgID("KorvelleTest.Counter", &clsid), CO_E_CLASSSTRING);
}

TEST_F(ComponentTest, BrokenRegistrationsFailCleanly) {
  // The default value under InprocServer32 names the library that serves the class.
  const std::string key = "CLSID\\" + GuidToString(CLSID_TestCounter) + "\\InprocServer32";
  struct Case {
    const char* library;
    HRESULT expected;
  } cases[] = {
      {"/nonexistent/libnothing.so", CO_E_DLLNOTFOUND},
      {TEST_NOEXPORTS_PATH, CO_E_ERRORINDLL},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(korvelle::Registry::SetString(korvelle::Hive::ClassesRoot, key, "", c.library));
    ComPtr<ITestCounter> counter;
    EXPECT_EQ(korvelle::CreateInstance(CLSID_TestCounter, &counter), c.expected) << c.library;
    EXPECT_FALSE(counter);
    EXPECT_EQ(korvelle::RegisterComponentLibrary(c.library), c.expected) << c.library;
  }
  // A ProgID that names a malformed class id.
  ASSERT_TRUE(korvelle::Registry::SetString(korvelle::Hive::ClassesRoot, "Bad.Thing\\CLSID", "",
                                            "{not-a-guid}"));
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID("Bad.Thing", &clsid), CO_E_CLASSSTRING);
}

TEST_F(ComponentTest, CanUnloadNowFollowsLiveObjects) {
  ASSERT_EQ(korvelle::RegisterComponentLibrary(TEST_COMPONENT_PATH), S_OK);
  ComPtr<ITestCounter> counter;
  ASSERT_EQ(korvelle::CreateInstance(CLSID_TestCounter, &counter), S_OK);
  // The library is already loaded; look its export up the same way the layer does.
  void* handle = dlopen(TEST_COMPONENT_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  // S_FALSE while counter lives; once Reset frees the last object, S_OK.
  EXPECT_EQ(canUnload(), S_FALSE);
  counter.Reset();
  EXPECT_EQ(canUnload(), S_OK);
  dlclose(handle);
}

}  // namespace

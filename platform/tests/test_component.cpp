/*
 * Builds a component library with one class: a counter whose Next returns 1, 2, 3 and so on,
 * registered under CLSID_TestCounter and its two ProgIDs.
 */
#include "platform/module.h"
#include "platform/tests/test_component.h"

namespace {

class TestCounter final : public korvelle::ComObject<ITestCounter> {
 public:
  int Next() override { return ++value_; }

 private:
  int value_ = 0;
};

const korvelle::ClassEntry kClasses[] = {
    {CLSID_TestCounter, "KorvelleTest.Counter", "KorvelleTest.Counter.1", "Test counter",
     &korvelle::CreateComObject<TestCounter>},
};

}  // namespace

KORVELLE_COMPONENT_MODULE(kClasses)

// The library's only definition: a C-linkage function that returns 0, with no component module.
extern "C" int korvelle_test_nothing_here() { return 0; }

#pragma once
// Names of process-shared objects. Every name gets the KORVELLE_NAMESPACE suffix (default: the
// user id) so that parallel test runs and different users never share an object, and nothing
// else (no session or runtime folder) scopes them: one namespace, one set of objects.
#include <string>
#include <string_view>

namespace korvelle {

std::string NamespaceSuffix();
// A file-system-safe form of "<name>.<namespace>": characters other than letters, digits,
// '.', '-' and '_' become '_'.
std::string ObjectFileName(std::string_view name);

}  // namespace korvelle

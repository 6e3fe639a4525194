/*
 * Keeps two maps under the same names: which type claimed a name, and the record described.
 * Reserving fills both, leaving the fields empty until they are set; setting fields for a name not
 * reserved panics.
 */
#include "base/json_shape.h"

#include "base/panic.h"

namespace sorvi {

bool WireRecordCatalog::reserve(std::string_view name, const void* type) {
  const auto known = types_.find(name);
  if (known != types_.end()) {
    if (known->second != type) panic("two records are named " + std::string(name));
    return false;
  }
  types_.emplace(std::string(name), type);
  records_.emplace(std::string(name), WireRecord{std::string(name), {}});
  return true;
}

void WireRecordCatalog::set_fields(std::string_view name, std::vector<WireField> fields) {
  const auto found = records_.find(name);
  if (found == records_.end()) panic("record " + std::string(name) + " was never reserved");
  found->second.fields = std::move(fields);
}

}  // namespace sorvi

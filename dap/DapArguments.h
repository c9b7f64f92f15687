// A client's numbers read safely: a JSON number (integer, unsigned or float) taken as an integer
// in the range the request allows, or a clear error the session answers with.
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

namespace quarvo::dap {

// Thrown for an argument that is not a whole number in its range; the session answers the
// request with what() as its error.
struct ArgumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Offsets and counts a request may carry: far past the 64 KB address space, yet small enough that
// adding any two of them to an address cannot overflow.
constexpr std::int64_t kMaxClientOffset = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMinClientOffset = std::numeric_limits<std::int32_t>::min();

// `value` as an integer in [min, max]. A float counts when it is whole (5.0); `name` is what the
// error calls it ("offset is out of range (0 to 65535).").
std::int64_t integerIn(const nlohmann::json& value, std::string_view name, std::int64_t min,
                       std::int64_t max);
// The member `name` of `object` as above; `fallback` when it is absent or null.
std::int64_t integerArgument(const nlohmann::json& object, std::string_view name, std::int64_t min,
                             std::int64_t max, std::int64_t fallback);
// The same for a member the request cannot do without.
std::int64_t requiredInteger(const nlohmann::json& object, std::string_view name, std::int64_t min,
                             std::int64_t max);

}  // namespace quarvo::dap

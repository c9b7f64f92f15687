// Reading a client's JSON numbers as integers in a range, never by an unchecked conversion.
#include "dap/DapArguments.h"

#include <cmath>
#include <string>

namespace quarvo::dap {

namespace {

[[noreturn]] void outOfRange(std::string_view name, std::int64_t min, std::int64_t max) {
    throw ArgumentError(std::string(name) + " is out of range (" + std::to_string(min) + " to " +
                        std::to_string(max) + ").");
}

}  // namespace

std::int64_t integerIn(const nlohmann::json& value, std::string_view name, std::int64_t min,
                       std::int64_t max) {
    std::int64_t result = 0;
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            outOfRange(name, min, max);
        result = static_cast<std::int64_t>(u);
    } else if (value.is_number_integer()) {
        result = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d))
            throw ArgumentError(std::string(name) + " must be a whole number.");
        // 2^63 is exactly representable; anything at or past it (or below -2^63) does not fit.
        if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) outOfRange(name, min, max);
        result = static_cast<std::int64_t>(d);
    } else {
        throw ArgumentError(std::string(name) + " must be a number.");
    }
    if (result < min || result > max) outOfRange(name, min, max);
    return result;
}

std::int64_t integerArgument(const nlohmann::json& object, std::string_view name, std::int64_t min,
                             std::int64_t max, std::int64_t fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return fallback;
    return integerIn(*it, name, min, max);
}

std::int64_t requiredInteger(const nlohmann::json& object, std::string_view name, std::int64_t min,
                             std::int64_t max) {
    const auto it = object.is_object() ? object.find(name) : object.end();
    if (!object.is_object() || it == object.end() || it->is_null())
        throw ArgumentError(std::string(name) + " is missing.");
    return integerIn(*it, name, min, max);
}

}  // namespace quarvo::dap

// JSON for stored records (the saved board, the player record). Members keep the order they
// were written in, so a record reads back in the order its fields are declared. Nothing here
// throws: malformed text and members of the wrong kind are logged and read as the fallback.
#pragma once

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/log.h"

namespace engine {

using Json = nlohmann::ordered_json;

// `what` names the record in the log line ("saved board").
inline std::optional<Json> ParseJson(std::string_view text, std::string_view what) {
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    Log::Warning("{}: not valid JSON ({} bytes); ignored", what, text.size());
    return std::nullopt;
  }
  return j;
}

// Compact text; a string that is not valid UTF-8 gets replacement characters rather than failing.
inline std::string DumpJson(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The member `key` of `object` as T, or `fallback` when the member is absent. A member of
// another kind (a text where a number belongs, a number past T's range) is logged and gives
// the fallback too.
template <typename T>
T JsonMember(const Json& object, std::string_view key, T fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  const Json& v = *it;
  bool fits = false;
  if constexpr (std::is_same_v<T, bool>) {
    fits = v.is_boolean();
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    using I = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    if (v.is_number_unsigned()) {
      fits = v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<I>::max());
    } else if (v.is_number_integer()) {
      auto i = v.get<int64_t>();
      fits = i >= static_cast<int64_t>(std::numeric_limits<I>::min()) &&
             (i < 0 || static_cast<uint64_t>(i) <= static_cast<uint64_t>(std::numeric_limits<I>::max()));
    }
    if (fits) return static_cast<T>(v.get<I>());
  } else if constexpr (std::is_floating_point_v<T>) {
    fits = v.is_number();
  } else if constexpr (std::is_same_v<T, std::string>) {
    fits = v.is_string();
  } else {
    static_assert(sizeof(T) == 0, "JsonMember reads booleans, numbers, enumerations and texts");
  }
  if (!fits) {
    Log::Warning("JSON member \"{}\" holds {} where another kind is expected; using the default", key,
                 v.type_name());
    return fallback;
  }
  return v.get<T>();
}

}  // namespace engine

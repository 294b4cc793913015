#pragma once
// The JSON type of the command surface: members keep the order they were written or received in.

#include <nlohmann/json.hpp>

namespace skrivo {
using Json = nlohmann::ordered_json;
}

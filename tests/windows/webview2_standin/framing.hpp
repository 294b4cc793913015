// The connection's framing: one line of JSON per message, followed by `bodyLength` raw bytes when
// the message has that field.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skrivo::webview2_standin {

struct Frame {
  nlohmann::json message;
  std::string body;
};

// Cuts the incoming byte stream into frames, whatever pieces it arrives in.
class FrameReader {
 public:
  // The frames these bytes complete. A line that is not a JSON object, or whose bodyLength is not
  // a count, is dropped with a note on stderr; the stream goes on after it.
  std::vector<Frame> feed(std::string_view bytes);

 private:
  std::string buffer_;
  // A message whose body has not all arrived yet.
  std::optional<Frame> waiting_;
  std::size_t body_length_ = 0;
};

// The bytes of one message; with a body, bodyLength is set from it.
std::string encode_frame(nlohmann::json message,
                         std::optional<std::string_view> body = std::nullopt);

}  // namespace skrivo::webview2_standin

#include "framing.hpp"

#include <cstdio>

namespace skrivo::webview2_standin {

std::vector<Frame> FrameReader::feed(std::string_view bytes) {
  buffer_.append(bytes);
  std::vector<Frame> frames;
  std::size_t start = 0;
  while (true) {
    if (waiting_) {
      if (buffer_.size() - start < body_length_) break;
      waiting_->body = buffer_.substr(start, body_length_);
      start += body_length_;
      frames.push_back(std::move(*waiting_));
      waiting_.reset();
      continue;
    }
    const std::size_t end = buffer_.find('\n', start);
    if (end == std::string::npos) break;
    const std::string_view line(buffer_.data() + start, end - start);
    start = end + 1;
    nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
    if (!message.is_object()) {
      std::fprintf(stderr, "webview2 stand-in: dropped a line that is no JSON object: %.200s\n",
                   std::string(line).c_str());
      continue;
    }
    const auto length = message.find("bodyLength");
    if (length == message.end()) {
      frames.push_back({std::move(message), {}});
      continue;
    }
    if (!length->is_number_unsigned()) {
      std::fprintf(stderr,
                   "webview2 stand-in: dropped a message whose bodyLength is no count: %.200s\n",
                   std::string(line).c_str());
      continue;
    }
    body_length_ = length->get<std::size_t>();
    waiting_ = Frame{std::move(message), {}};
  }
  buffer_.erase(0, start);
  return frames;
}

std::string encode_frame(nlohmann::json message, std::optional<std::string_view> body) {
  if (body) message["bodyLength"] = body->size();
  // Text from the program was converted from UTF-16; anything odd in it must not stop the message.
  std::string bytes = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  bytes += '\n';
  if (body) bytes.append(*body);
  return bytes;
}

}  // namespace skrivo::webview2_standin

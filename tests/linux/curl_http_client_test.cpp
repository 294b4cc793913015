// The libcurl client against a loopback server of the test's own, for what the local service
// cannot be made to send.
#include "curl_http_client.hpp"

#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>
#include <string>
#include <thread>

namespace skrivo::linux_platform {
namespace {

using asio::ip::tcp;

// Answers one request with a body of the given size, and the given header lines besides its own.
class OneAnswer {
 public:
  explicit OneAnswer(std::size_t body_size, std::string more_head = "")
      : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)),
        more_head_(std::move(more_head)),
        thread_([this, body_size] { serve(body_size); }) {}
  ~OneAnswer() { thread_.join(); }
  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/big";
  }

 private:
  void serve(std::size_t body_size) {
    std::error_code error;
    tcp::socket socket = acceptor_.accept(error);
    if (error) return;
    asio::streambuf request;
    asio::read_until(socket, request, "\r\n\r\n", error);
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(body_size) + "\r\n" + more_head_ + "Connection: close\r\n\r\n";
    asio::write(socket, asio::buffer(head), error);
    // The client may stop reading part way: the write then fails, which is expected.
    asio::write(socket, asio::buffer(std::string(body_size, 'b')), error);
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::string more_head_;
  std::thread thread_;
};

TEST(CurlHttpClient, AnAnswerLargerThanTheBodyLimitIsNotReadWhole) {
  auto client = CurlHttpClient::create();
  ASSERT_TRUE(client) << client.error();
  for (const std::size_t size : {platform::kHttpBodyLimit, platform::kHttpBodyLimit + 1}) {
    SCOPED_TRACE(size);
    OneAnswer server(size);
    auto answer = (*client)->send({"GET", server.url(), {}, std::nullopt});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->content_type, "application/json");
    const bool within = size <= platform::kHttpBodyLimit;
    EXPECT_EQ(answer->body_complete, within);
    if (within) {
      EXPECT_EQ(answer->body.size(), size);
    }
    EXPECT_LE(answer->body.size(), platform::kHttpBodyLimit);
  }
}

TEST(CurlHttpClient, TheAnswersHeadersAskedForComeBackUnderTheNameAskedEachTimeTheyCame) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  auto client = CurlHttpClient::create();
  ASSERT_TRUE(client) << client.error();
  const std::string head =
      "X-Skrivo-Pages-Token: 0a1b\r\nx-skrivo-pages-token: 2c3d\r\nX-Other: e4\r\n";
  struct Case {
    std::vector<std::string> asked;
    Headers kept;
  };
  for (const Case& c : {Case{{"X-Skrivo-Pages-Token"},
                             {{"X-Skrivo-Pages-Token", "0a1b"}, {"X-Skrivo-Pages-Token", "2c3d"}}},
                        Case{{"x-other", "X-Missing"}, {{"x-other", "e4"}}}, Case{{}, {}}}) {
    OneAnswer server(2, head);
    auto answer = (*client)->send({"GET", server.url(), {}, std::nullopt, c.asked});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->headers, c.kept) << ::testing::PrintToString(c.asked);
  }
}

}  // namespace
}  // namespace skrivo::linux_platform

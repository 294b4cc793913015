// Signing in through the local service's approval page and the loopback callback, with a
// stand-in browser that follows the redirect the way a real one does.
#include <gtest/gtest.h>

#include <thread>

#include "core/command_fixture.hpp"
#include "devservice/testing/devservice_process.hpp"
#include "native/native_http.hpp"
#include "native/native_system.hpp"

namespace skrivo {
namespace {

using namespace std::chrono_literals;

using testing::browse;

class ConnectFlow : public testing::CommandFixture {
 protected:
  ConnectFlow() {
    config.api_origin = service.base_url();
    config.app_origin = service.base_url();
    http = testing::make_native_http_client();
    fake.http.handler = [this](const platform::HttpRequest& request) {
      return http->send(request);
    };
    fake.system.digest = [this](std::string_view data) { return real_system->sha256(data); };
  }

  // Waits until the sign-in page was handed to the browser for the `n`-th time.
  std::string wait_for_sign_in(std::size_t n = 1) {
    for (int i = 0; i < 500; ++i) {
      if (fake.opener.count() >= n) return *fake.opener.last();
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the sign-in page was never opened";
    return "";
  }

  devservice::DevserviceProcess service;
  std::unique_ptr<platform::HttpClient> http;
  std::unique_ptr<platform::System> real_system = testing::make_native_system();
};

TEST_F(ConnectFlow, ApprovalSignsInStoresTheSessionAndTellsThePages) {
  auto answer = start(WindowLabel::settings, "connect");
  const std::string url = wait_for_sign_in();
  EXPECT_TRUE(url.starts_with(service.base_url() +
                              "/connect-desktop?redirect_uri=http%3A%2F%2F127.0.0.1%3A"));
  EXPECT_EQ(browse(url + "&auto=allow"), 200);

  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  auto user = answer.get();
  ASSERT_TRUE(user) << user.error();
  EXPECT_EQ(user->at("id"), "DEMOUSER000000000000000001");
  EXPECT_EQ(fake.shell.events_copy(), (std::vector<std::string>{"session:changed"}));
  ASSERT_TRUE(fake.credentials.secret);
  EXPECT_EQ(parse_saved_session(*fake.credentials.secret)->user.id, "DEMOUSER000000000000000001");

  auto snapshot = call(WindowLabel::popup, "state");
  EXPECT_TRUE(snapshot->at("connected").get<bool>());
  EXPECT_EQ(snapshot->at("notebooks").size(), 2u);
}

TEST_F(ConnectFlow, DenyingOrCancellingEndsWithCancelled) {
  auto denied = start(WindowLabel::popup, "connect");
  EXPECT_EQ(browse(wait_for_sign_in(1) + "&auto=deny"), 200);
  ASSERT_EQ(denied.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(denied.get().error(), "cancelled");

  auto first = start(WindowLabel::panel, "connect");
  wait_for_sign_in(2);
  auto second = start(WindowLabel::panel, "connect");  // a newer sign-in ends the older one
  wait_for_sign_in(3);
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(first.get().error(), "cancelled");

  EXPECT_TRUE(call(WindowLabel::panel, "cancel_connect"));
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(second.get().error(), "cancelled");
  EXPECT_TRUE(call(WindowLabel::panel, "cancel_connect"));  // nothing pending: still null
  EXPECT_FALSE(fake.credentials.secret);
}

TEST_F(ConnectFlow, NoBrowserMeansError) {
  fake.opener.refuse = true;
  EXPECT_EQ(call(WindowLabel::settings, "connect").error(), "error");
}

}  // namespace
}  // namespace skrivo

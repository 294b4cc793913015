// The web app's notebook and word pages.
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace devservice::test {
namespace {

using json = nlohmann::json;

TEST(PagesTest, HomeAndWordPagesShowTheWordsEscaped) {
  RunningService service;
  httplib::Client client = service.client();
  const std::string token = mint(client)["accessToken"];
  const json word = {
      {"headword", "<b>bold</b>"},
      {"pos", "noun"},
      {"memo", "Seen in <Terminal> & co"},
      {"meanings",
       {{{"meaning", "a \"quoted\" <meaning>"},
         {"gloss", "g<loss>"},
         {"examples", {{{"sentence", "an <i>example</i>"}, {"translation", "t<r>"}}}}}}}};
  const auto added = post_json(client, "/api/v1/notebooks/DEMONOTEBOOKENGLISH0000001/words",
                               {{"items", {word}}}, token);
  ASSERT_EQ(added->status, 201);
  const std::string id = body_of(added)[0]["id"];

  const auto home = client.Get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
  EXPECT_NE(home->body.find("English"), std::string::npos);
  EXPECT_NE(home->body.find("Persian"), std::string::npos);
  EXPECT_NE(home->body.find("href=\"/words/" + id + "\""), std::string::npos);
  EXPECT_NE(home->body.find("&lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(home->body.find("<b>bold"), std::string::npos);

  const auto page = client.Get("/words/" + id);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  for (const char* shown : {"&lt;b&gt;bold&lt;/b&gt;", "a &quot;quoted&quot; &lt;meaning&gt;",
                            "g&lt;loss&gt;", "an &lt;i&gt;example&lt;/i&gt;", "t&lt;r&gt;",
                            "Seen in &lt;Terminal&gt; &amp; co", "noun"}) {
    EXPECT_NE(page->body.find(shown), std::string::npos) << shown;
  }
  for (const char* raw : {"<b>bold", "<i>example", "<meaning>", "<Terminal>"}) {
    EXPECT_EQ(page->body.find(raw), std::string::npos) << raw;
  }
}

TEST(PagesTest, UnknownWordIsNotFound) {
  RunningService service;
  httplib::Client client = service.client();
  for (const char* path : {"/words/01J00000000000000000000000", "/words/%3Cscript%3E"}) {
    const auto result = client.Get(path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
    EXPECT_EQ(result->body.find("<script>"), std::string::npos);
  }
}

}  // namespace
}  // namespace devservice::test

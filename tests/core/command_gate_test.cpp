#include <gtest/gtest.h>

#include <map>

#include "commands/gate.hpp"

namespace skrivo {
namespace {

// Which window may call which command: card ("popup"), panel, settings.
const std::map<std::string, std::array<bool, 3>> kExpectedGrants = {
    {"state", {true, true, true}},
    {"connect", {true, true, true}},
    {"cancel_connect", {true, true, true}},
    {"set_notebook", {true, true, true}},
    {"open_accessibility_settings", {true, true, true}},
    {"accessibility", {true, false, true}},
    {"open_settings", {true, true, false}},
    {"lookup", {true, false, false}},
    {"add_word", {true, false, false}},
    {"hide_popup", {true, false, false}},
    {"fit_popup", {true, false, false}},
    {"card_drawn_ahead", {true, false, false}},
    {"panel_add", {false, true, false}},
    {"recent", {false, true, false}},
    {"hide_panel", {false, true, false}},
    {"fit_panel", {false, true, false}},
    {"open_web", {false, true, false}},
    {"quit", {false, true, false}},
    {"get_settings", {false, false, true}},
    {"set_shortcut", {false, false, true}},
    {"set_start_on_login", {false, false, true}},
    {"set_read_in_browsers", {false, false, true}},
    {"app_info", {false, false, true}},
    {"disconnect", {false, false, true}},
};

// Arguments that pass each command's check.
const std::map<std::string, std::string> kValidArguments = {
    {"lookup", R"({"notebookId":"N","headword":"h","hint":null})"},
    {"add_word", R"({"notebookId":"N","word":{}})"},
    {"set_notebook", R"({"notebookId":"N"})"},
    {"fit_popup", R"({"height":200})"},
    {"card_drawn_ahead", R"({"id":"1"})"},
    {"fit_panel", R"({"height":200.5})"},
    {"accessibility", R"({"request":true})"},
    {"set_shortcut", R"({"shortcut":"Alt+K"})"},
    {"set_start_on_login", R"({"on":false})"},
    {"set_read_in_browsers", R"({"on":false})"},
    {"panel_add", R"({"text":"word"})"},
    {"open_web", R"({"wordId":null})"},
};

TEST(CommandGate, TheTableHoldsExactlyTheTwentyFourCommands) {
  std::set<std::string> names;
  for (const CommandRule& command : command_table()) names.insert(std::string(command.name));
  std::set<std::string> expected;
  for (const auto& [name, grants] : kExpectedGrants) expected.insert(name);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(command_table().size(), 24u);
}

TEST(CommandGate, GrantsEveryWindowExactlyItsCommands) {
  for (const auto& [name, grants] : kExpectedGrants) {
    auto args_text = kValidArguments.count(name) ? kValidArguments.at(name) : std::string("{}");
    const Json args = Json::parse(args_text);
    for (std::size_t w = 0; w < kAllWindows.size(); ++w) {
      auto admitted = admit_call(kAllWindows[w], name, args);
      EXPECT_EQ(admitted.has_value(), grants[w]) << name << " from " << window_name(kAllWindows[w]);
      if (!grants[w] && !admitted) {
        EXPECT_NE(admitted.error().find(name), std::string::npos);
        EXPECT_NE(admitted.error().find("not allowed"), std::string::npos);
      }
    }
  }
}

TEST(CommandGate, RefusesUnknownCommandsByName) {
  auto admitted = admit_call(WindowLabel::settings, "format_disk", Json::object());
  ASSERT_FALSE(admitted);
  EXPECT_EQ(admitted.error(), "unknown command \"format_disk\"");
}

TEST(CommandGate, NamesTheArgumentAndTheCommandOfABadCall) {
  struct Case {
    WindowLabel window;
    std::string command;
    std::string args;
    std::string error;  // empty: admitted
  };
  const Case cases[] = {
      {WindowLabel::settings, "set_notebook", "{}",
       "command \"set_notebook\" is missing its argument \"notebookId\""},
      {WindowLabel::settings, "set_notebook", R"({"notebookId":null})",
       "argument \"notebookId\" of command \"set_notebook\" must be a string"},
      {WindowLabel::popup, "fit_popup", R"({"height":"200"})",
       "argument \"height\" of command \"fit_popup\" must be a number"},
      {WindowLabel::settings, "set_start_on_login", R"({"on":1})",
       "argument \"on\" of command \"set_start_on_login\" must be a boolean"},
      {WindowLabel::popup, "add_word", R"({"notebookId":"N","word":[]})",
       "argument \"word\" of command \"add_word\" must be an object"},
      {WindowLabel::popup, "lookup", R"({"notebookId":"N","headword":"h","hint":3})",
       "argument \"hint\" of command \"lookup\" must be a string or null"},
      // Null is a value, absence is not.
      {WindowLabel::popup, "lookup", R"({"notebookId":"N","headword":"h"})",
       "command \"lookup\" is missing its argument \"hint\""},
      {WindowLabel::panel, "open_web", "{}",
       "command \"open_web\" is missing its argument \"wordId\""},
      {WindowLabel::panel, "open_web", R"({"wordId":7})",
       "argument \"wordId\" of command \"open_web\" must be a string or null"},
      {WindowLabel::panel, "quit", "[]", "the arguments of command \"quit\" must be a JSON object"},
      {WindowLabel::panel, "quit", R"({"unexpected":1})", ""},
  };
  for (const Case& c : cases) {
    auto admitted = admit_call(c.window, c.command, Json::parse(c.args));
    if (c.error.empty()) {
      EXPECT_TRUE(admitted) << c.command << " " << c.args;
    } else {
      ASSERT_FALSE(admitted) << c.command << " " << c.args;
      EXPECT_EQ(admitted.error(), c.error);
    }
  }
}

// Arguments are kept (a word waiting for the service is stored, up to 100 of them): a page may
// not hand over more than a real call needs.
TEST(CommandGate, RefusesArgumentsTooLargeOrNestedTooDeeply) {
  const auto word_args = [](Json word) {
    Json args = Json::object();
    args["notebookId"] = "N";
    args["word"] = std::move(word);
    return args;
  };
  // The largest real record: a card with its meanings and examples, and a whole paragraph.
  Json card =
      Json::parse(R"({"headword":"h","category":"general","source":"ai","memo":"Seen in Editor"})");
  for (int m = 0; m < 8; ++m) {
    Json meaning = {{"meaning", std::string(200, 'm')}, {"examples", Json::array()}};
    for (int e = 0; e < 3; ++e)
      meaning["examples"].push_back(
          {{"sentence", std::string(300, 's')}, {"translation", nullptr}});
    card["meanings"].push_back(meaning);
  }
  card["meanings"][0]["examples"][0]["sentence"] = std::string(2400, 's') + "\u00e9";
  EXPECT_TRUE(admit_call(WindowLabel::popup, "add_word", word_args(card)));

  Json deep = "bottom";
  for (int level = 0; level < 40; ++level) deep = Json::array({deep});
  Json large = Json::object();
  large["headword"] = "h";
  large["padding"] = std::string(kArgumentBytesLimit, 'p');
  Json many = word_args(Json{{"headword", "h"}});
  many["extra"] = std::vector<int>(kArgumentBytesLimit, 0);
  struct Case {
    const char* name;
    Json args;
    const char* error;
  };
  const Case cases[] = {
      {"nested", word_args(Json{{"headword", "h"}, {"meanings", deep}}),
       "the arguments of command \"add_word\" are nested more than 16 levels deep"},
      {"large", word_args(large),
       "the arguments of command \"add_word\" are larger than 32768 bytes"},
      {"many small values", many,
       "the arguments of command \"add_word\" are larger than 32768 bytes"},
  };
  for (const Case& c : cases) {
    auto admitted = admit_call(WindowLabel::popup, "add_word", c.args);
    ASSERT_FALSE(admitted) << c.name;
    EXPECT_EQ(admitted.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace skrivo

// The dictionary reader: binary search, inflection rules, glosses and cards.
#include "wordnet.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace devservice {
namespace {

class WordNetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wordnet = WordNet::open(DEVSERVICE_WORDNET_DIR).release(); }
  static void TearDownTestSuite() {
    delete wordnet;
    wordnet = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(wordnet, nullptr) << "WordNet files missing in " << DEVSERVICE_WORDNET_DIR;
  }
  static WordNet* wordnet;
};

WordNet* WordNetTest::wordnet = nullptr;

TEST_F(WordNetTest, InflectedFormsFindTheirLemma) {
  const std::vector<std::tuple<const char*, PartOfSpeech, const char*>> cases = {
      {"mice", PartOfSpeech::noun, "mouse"},
      {"geese", PartOfSpeech::noun, "goose"},
      {"cats", PartOfSpeech::noun, "cat"},
      {"boxes", PartOfSpeech::noun, "box"},
      {"churches", PartOfSpeech::noun, "church"},
      {"ponies", PartOfSpeech::noun, "pony"},
      {"ran", PartOfSpeech::verb, "run"},
      {"running", PartOfSpeech::verb, "run"},
      {"studied", PartOfSpeech::verb, "study"},
      {"hoped", PartOfSpeech::verb, "hope"},
      {"went", PartOfSpeech::verb, "go"},
      {"happier", PartOfSpeech::adjective, "happy"},
      {"larger", PartOfSpeech::adjective, "large"},
      {"best", PartOfSpeech::adjective, "good"},
      {"serendipity", PartOfSpeech::noun, "serendipity"},
  };
  for (const auto& [word, pos, lemma] : cases) {
    SCOPED_TRACE(word);
    const auto forms = wordnet->base_forms(word, pos);
    EXPECT_NE(std::find(forms.begin(), forms.end(), lemma), forms.end());
  }
  EXPECT_TRUE(wordnet->base_forms("qwxzzyv", PartOfSpeech::noun).empty());
  EXPECT_TRUE(wordnet->base_forms("", PartOfSpeech::verb).empty());
}

TEST_F(WordNetTest, CardsCarryMeaningsPartsOfSpeechAndExamples) {
  const auto run = wordnet->card("Run");
  EXPECT_EQ(run["headword"], "Run");
  EXPECT_EQ(run["pos"], "verb");
  ASSERT_GE(run["meanings"].size(), 4U);
  bool has_noun = false;
  for (const auto& meaning : run["meanings"]) {
    EXPECT_FALSE(meaning["meaning"].get<std::string>().empty());
    EXPECT_TRUE(meaning["examples"].is_array());
    has_noun = has_noun || meaning["pos"] == "noun";
  }
  EXPECT_TRUE(has_noun);  // other parts of speech follow the leading one

  const auto phrase = wordnet->card("ice cream");
  EXPECT_EQ(phrase["category"], "phrase");
  ASSERT_FALSE(phrase["meanings"].empty());

  const auto unknown = wordnet->card("qwxzzyv");
  EXPECT_EQ(unknown["headword"], "qwxzzyv");
  EXPECT_TRUE(unknown["meanings"].empty());
  EXPECT_FALSE(unknown.contains("pos"));
}

TEST(GlossTest, SplitsDefinitionAndExamples) {
  std::string definition;
  std::vector<std::string> examples;
  split_gloss(
      R"(move fast; cut and run; "Don't run--you'll be out of breath"; "The children ran to the store")",
      definition, examples);
  EXPECT_EQ(definition, "move fast; cut and run");
  ASSERT_EQ(examples.size(), 2U);
  EXPECT_EQ(examples[1], "The children ran to the store");

  definition.clear();
  examples.clear();
  split_gloss("good luck in making unexpected and fortunate discoveries", definition, examples);
  EXPECT_EQ(definition, "good luck in making unexpected and fortunate discoveries");
  EXPECT_TRUE(examples.empty());
}

TEST(MappedFileTest, BinarySearchFindsEveryLineAndNoOther) {
  const auto path =
      std::filesystem::temp_directory_path() / ("devservice-sorted-" + std::to_string(getpid()));
  {
    std::ofstream out(path);
    out << "  1 licence text\n  2 more licence\n";
    for (const char* key : {"a", "ab", "abc", "b", "ba", "c_d", "z"})
      out << key << " value-of-" << key << "\n";
  }
  const auto file = MappedFile::open(path.string());
  ASSERT_NE(file, nullptr);
  for (const char* key : {"a", "ab", "abc", "b", "ba", "c_d", "z"}) {
    const auto line = file->find_line(key);
    ASSERT_TRUE(line) << key;
    EXPECT_EQ(*line, std::string(key) + " value-of-" + key);
  }
  for (const char* key : {"", "aa", "abcd", "c", "zz", "0"})
    EXPECT_FALSE(file->find_line(key)) << key;
  std::filesystem::remove(path);
  EXPECT_EQ(MappedFile::open(path.string()), nullptr);
}

}  // namespace
}  // namespace devservice

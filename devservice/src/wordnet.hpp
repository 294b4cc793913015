// A read-only WordNet 3.0 dictionary: the sorted index, data and exception files are
// mapped into memory and searched by binary search, the way WordNet's own tools do.
// Immutable after opening, so one instance serves every thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace devservice {

enum class PartOfSpeech { noun, verb, adjective, adverb };

std::string_view pos_name(PartOfSpeech pos);

// A read-only memory map of one file.
class MappedFile {
 public:
  static std::unique_ptr<MappedFile> open(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view text() const { return {data_, size_}; }

  // The line whose first space-separated field equals `key`, in a file sorted by byte order.
  std::optional<std::string_view> find_line(std::string_view key) const;

 private:
  MappedFile(const char* data, std::size_t size) : data_(data), size_(size) {}
  const char* data_;
  std::size_t size_;
};

struct Synset {
  PartOfSpeech pos = PartOfSpeech::noun;
  std::vector<std::string> words;  // with spaces, markers such as "(a)" removed
  std::string definition;
  std::vector<std::string> examples;
};

struct IndexEntry {
  std::string lemma;
  PartOfSpeech pos = PartOfSpeech::noun;
  int tagged_senses = 0;
  std::vector<std::string> offsets;
};

class WordNet {
 public:
  // Opens the dictionary in `dir`; nothing when its files cannot be read.
  static std::unique_ptr<WordNet> open(const std::string& dir);

  // Base forms of `word` (lower case, spaces as underscores) for one part of speech, found
  // through the exception lists and the regular suffix rules; only forms in the index.
  std::vector<std::string> base_forms(std::string_view word, PartOfSpeech pos) const;

  std::optional<IndexEntry> index_entry(std::string_view lemma, PartOfSpeech pos) const;
  std::optional<Synset> synset(PartOfSpeech pos, std::string_view offset) const;

  // The word card for a headword: meanings, parts of speech and examples. A word that
  // WordNet does not know gives a card without meanings.
  nlohmann::json card(std::string_view headword) const;

 private:
  struct Files {
    std::unique_ptr<MappedFile> index;
    std::unique_ptr<MappedFile> data;
    std::unique_ptr<MappedFile> exceptions;
  };
  Files files_[4];
};

// The card of a word that has no dictionary entry (or a language the dictionary lacks).
nlohmann::json empty_card(std::string_view headword);

// Splits a WordNet gloss into its definition and its quoted examples.
void split_gloss(std::string_view gloss, std::string& definition,
                 std::vector<std::string>& examples);

}  // namespace devservice

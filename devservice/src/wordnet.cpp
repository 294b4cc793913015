#include "wordnet.hpp"

#include "text.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

namespace devservice {

std::string_view pos_name(PartOfSpeech pos) {
  switch (pos) {
    case PartOfSpeech::noun:
      return "noun";
    case PartOfSpeech::verb:
      return "verb";
    case PartOfSpeech::adjective:
      return "adjective";
    case PartOfSpeech::adverb:
      return "adverb";
  }
  return "noun";
}

std::unique_ptr<MappedFile> MappedFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size <= 0) {
    ::close(fd);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  void* address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (address == MAP_FAILED) return nullptr;
  return std::unique_ptr<MappedFile>(new MappedFile(static_cast<const char*>(address), size));
}

MappedFile::~MappedFile() {
  munmap(const_cast<char*>(data_), size_);
}

std::optional<std::string_view> MappedFile::find_line(std::string_view key) const {
  if (key.empty()) return std::nullopt;  // the licence lines at the top have an empty first field
  const std::string_view all = text();
  std::size_t low = 0;
  std::size_t high = all.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    std::size_t start = middle;
    while (start > 0 && all[start - 1] != '\n') --start;
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(start, end - start);
    const std::string_view field = line.substr(0, line.find(' '));
    const int order = key.compare(field);
    if (order == 0) return line;
    if (order < 0)
      high = start;
    else
      low = end + 1;
  }
  return std::nullopt;
}

namespace {

constexpr std::array<PartOfSpeech, 4> all_pos = {PartOfSpeech::noun, PartOfSpeech::verb,
                                                 PartOfSpeech::adjective, PartOfSpeech::adverb};

std::string_view file_suffix(PartOfSpeech pos) {
  switch (pos) {
    case PartOfSpeech::noun:
      return "noun";
    case PartOfSpeech::verb:
      return "verb";
    case PartOfSpeech::adjective:
      return "adj";
    case PartOfSpeech::adverb:
      return "adv";
  }
  return "noun";
}

std::size_t slot(PartOfSpeech pos) {
  return static_cast<std::size_t>(pos);
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) break;
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    out.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

int to_int(std::string_view text, int base = 10) {
  int value = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return -1;
    value = value * base + digit;
    if (value > 100000000) return -1;
  }
  return value;
}

std::string readable(std::string_view word) {
  std::string out(word);
  // Adjective markers: "(a)", "(p)", "(ip)".
  if (const auto paren = out.find('(');
      paren != std::string::npos && !out.empty() && out.back() == ')') {
    out.erase(paren);
  }
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

// The regular inflection rules: (suffix, replacement) per part of speech.
const std::vector<std::pair<std::string_view, std::string_view>>& suffix_rules(PartOfSpeech pos) {
  static const std::vector<std::pair<std::string_view, std::string_view>> noun = {
      {"s", ""},      {"ses", "s"},   {"xes", "x"},   {"zes", "z"},
      {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}};
  static const std::vector<std::pair<std::string_view, std::string_view>> verb = {
      {"s", ""},   {"ies", "y"}, {"es", "e"},  {"es", ""},
      {"ed", "e"}, {"ed", ""},   {"ing", "e"}, {"ing", ""}};
  static const std::vector<std::pair<std::string_view, std::string_view>> adjective = {
      {"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};
  static const std::vector<std::pair<std::string_view, std::string_view>> none;
  switch (pos) {
    case PartOfSpeech::noun:
      return noun;
    case PartOfSpeech::verb:
      return verb;
    case PartOfSpeech::adjective:
      return adjective;
    case PartOfSpeech::adverb:
      return none;
  }
  return none;
}

}  // namespace

std::unique_ptr<WordNet> WordNet::open(const std::string& dir) {
  auto wordnet = std::unique_ptr<WordNet>(new WordNet());
  for (const PartOfSpeech pos : all_pos) {
    Files& files = wordnet->files_[slot(pos)];
    const std::string suffix(file_suffix(pos));
    files.index = MappedFile::open(dir + "/index." + suffix);
    files.data = MappedFile::open(dir + "/data." + suffix);
    files.exceptions = MappedFile::open(dir + "/" + suffix + ".exc");
    if (!files.index || !files.data) return nullptr;
  }
  return wordnet;
}

std::optional<IndexEntry> WordNet::index_entry(std::string_view lemma, PartOfSpeech pos) const {
  if (lemma.empty() || lemma.find('\n') != std::string_view::npos) return std::nullopt;
  const auto line = files_[slot(pos)].index->find_line(lemma);
  if (!line) return std::nullopt;
  const auto parts = fields(*line);
  // lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt synset_offset...
  if (parts.size() < 6) return std::nullopt;
  const int synsets = to_int(parts[2]);
  const int pointers = to_int(parts[3]);
  if (synsets < 0 || pointers < 0) return std::nullopt;
  const std::size_t tagged_at = 4 + static_cast<std::size_t>(pointers) + 1;
  const std::size_t offsets_at = tagged_at + 1;
  if (parts.size() < offsets_at + static_cast<std::size_t>(synsets)) return std::nullopt;
  IndexEntry entry;
  entry.lemma = std::string(parts[0]);
  entry.pos = pos;
  entry.tagged_senses = std::max(0, to_int(parts[tagged_at]));
  for (std::size_t i = 0; i < static_cast<std::size_t>(synsets); ++i) {
    entry.offsets.emplace_back(parts[offsets_at + i]);
  }
  return entry;
}

std::optional<Synset> WordNet::synset(PartOfSpeech pos, std::string_view offset) const {
  const int byte_offset = to_int(offset);
  const std::string_view all = files_[slot(pos)].data->text();
  if (byte_offset < 0 || static_cast<std::size_t>(byte_offset) >= all.size()) return std::nullopt;
  const auto start = static_cast<std::size_t>(byte_offset);
  std::size_t end = all.find('\n', start);
  if (end == std::string_view::npos) end = all.size();
  const std::string_view line = all.substr(start, end - start);
  const std::size_t bar = line.find(" | ");
  const auto parts = fields(line.substr(0, bar));
  // synset_offset lex_filenum ss_type w_cnt word lex_id [word lex_id...] ...
  if (parts.size() < 4 || parts[0] != offset) return std::nullopt;
  const int count = to_int(parts[3], 16);
  if (count < 0 || parts.size() < 4 + 2 * static_cast<std::size_t>(count)) return std::nullopt;
  Synset result;
  result.pos = pos;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    result.words.push_back(readable(parts[4 + 2 * i]));
  }
  if (bar != std::string_view::npos) {
    split_gloss(trim_blank(line.substr(bar + 3)), result.definition, result.examples);
  }
  return result;
}

void split_gloss(std::string_view gloss, std::string& definition,
                 std::vector<std::string>& examples) {
  const std::size_t first_quote = gloss.find('"');
  std::string_view head = gloss.substr(0, first_quote);
  definition = trim_blank(head);
  while (!definition.empty() && (definition.back() == ';' || definition.back() == ':')) {
    definition.pop_back();
    definition = trim_blank(definition);
  }
  std::size_t pos = first_quote;
  while (pos != std::string_view::npos && pos < gloss.size()) {
    const std::size_t close = gloss.find('"', pos + 1);
    if (close == std::string_view::npos) break;
    std::string example = trim_blank(gloss.substr(pos + 1, close - pos - 1));
    if (!example.empty()) examples.push_back(std::move(example));
    pos = gloss.find('"', close + 1);
  }
}

std::vector<std::string> WordNet::base_forms(std::string_view word, PartOfSpeech pos) const {
  std::vector<std::string> out;
  const auto add = [&](std::string form) {
    if (std::find(out.begin(), out.end(), form) == out.end() && index_entry(form, pos)) {
      out.push_back(std::move(form));
    }
  };
  if (word.empty()) return out;
  if (const auto& exceptions = files_[slot(pos)].exceptions) {
    if (const auto line = exceptions->find_line(word)) {
      const auto parts = fields(*line);
      for (std::size_t i = 1; i < parts.size(); ++i) add(std::string(parts[i]));
    }
  }
  add(std::string(word));
  for (const auto& [suffix, replacement] : suffix_rules(pos)) {
    if (word.size() > suffix.size() && word.ends_with(suffix)) {
      add(std::string(word.substr(0, word.size() - suffix.size())) + std::string(replacement));
    }
  }
  return out;
}

nlohmann::json empty_card(std::string_view headword) {
  return nlohmann::json{{"headword", std::string(headword)},
                        {"category", "general"},
                        {"meanings", nlohmann::json::array()}};
}

nlohmann::json WordNet::card(std::string_view headword) const {
  const std::string shown = trim_blank(headword);
  // WordNet keys are lower case with underscores for spaces.
  std::string key;
  for (const char c : shown) {
    if (c == ' ' || c == '\t') {
      if (!key.empty() && key.back() != '_') key += '_';
    } else if (c >= 'A' && c <= 'Z') {
      key += static_cast<char>(c - 'A' + 'a');
    } else {
      key += c;
    }
  }
  nlohmann::json card = empty_card(shown);
  if (shown.find(' ') != std::string::npos) card["category"] = "phrase";
  if (key.empty() || key.size() > 80) return card;

  std::vector<IndexEntry> entries;
  for (const PartOfSpeech pos : all_pos) {
    const auto forms = base_forms(key, pos);
    if (forms.empty()) continue;
    if (auto entry = index_entry(forms.front(), pos)) entries.push_back(std::move(*entry));
  }
  if (entries.empty()) return card;
  // The part of speech most often met in tagged text leads; ties keep noun, verb, adjective,
  // adverb.
  std::stable_sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return a.tagged_senses > b.tagged_senses;
  });

  constexpr std::size_t most_meanings = 6;
  constexpr std::size_t lead_meanings = 4;
  constexpr std::size_t other_meanings = 2;
  constexpr std::size_t most_examples = 3;
  constexpr std::size_t most_synonyms = 4;
  nlohmann::json meanings = nlohmann::json::array();
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const IndexEntry& entry = entries[e];
    const std::size_t budget = e == 0 ? lead_meanings : other_meanings;
    std::size_t taken = 0;
    for (const auto& offset : entry.offsets) {
      if (taken >= budget || meanings.size() >= most_meanings) break;
      const auto found = synset(entry.pos, offset);
      if (!found || found->definition.empty()) continue;
      nlohmann::json meaning{{"meaning", found->definition},
                             {"pos", std::string(pos_name(entry.pos))}};
      std::string synonyms;
      std::size_t synonym_count = 0;
      const std::string lemma = readable(entry.lemma);
      for (const auto& word : found->words) {
        if (word == lemma || synonym_count >= most_synonyms) continue;
        if (!synonyms.empty()) synonyms += ", ";
        synonyms += word;
        ++synonym_count;
      }
      if (!synonyms.empty()) meaning["gloss"] = synonyms;
      nlohmann::json examples = nlohmann::json::array();
      for (std::size_t i = 0; i < found->examples.size() && i < most_examples; ++i) {
        examples.push_back({{"sentence", found->examples[i]}});
      }
      meaning["examples"] = std::move(examples);
      meanings.push_back(std::move(meaning));
      ++taken;
    }
  }
  card["pos"] = std::string(pos_name(entries.front().pos));
  card["lemma"] = readable(entries.front().lemma);
  card["meanings"] = std::move(meanings);
  return card;
}

}  // namespace devservice

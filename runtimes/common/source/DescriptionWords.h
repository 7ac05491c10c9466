#pragma once
// The words and numbers of a description statement. Every reader throws
// DescriptionFile::Read_Malformed with the reason.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ZarvelStandIn {

// text without blanks and tabs at either end.
std::string trim(const std::string& text);

// The first word of text and what follows it without surrounding blanks.
std::pair<std::string, std::string> splitFirst(const std::string& text);

// The words of text, separated by blanks or tabs.
std::vector<std::string> words(const std::string& text);

// A decimal or "0x" hexadecimal number from 0 to max, the whole word.
uint64_t number(const std::string& word, uint64_t max);

// Throws unless `found` holds `count` words; the reason says that keyword needs `what`.
void expectWords(const std::vector<std::string>& found, std::size_t count, const std::string& keyword,
                 const std::string& what);

} // namespace ZarvelStandIn

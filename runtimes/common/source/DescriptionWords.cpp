#include "DescriptionWords.h"

#include "DescriptionFile.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace ZarvelStandIn {
namespace {

const char* const Blanks = " \t";

} // namespace

std::string trim(const std::string& text) {
    std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string::npos)
        return std::string();
    std::size_t last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

std::pair<std::string, std::string> splitFirst(const std::string& text) {
    std::size_t end = text.find_first_of(Blanks);
    if (end == std::string::npos)
        return {text, std::string()};
    return {text.substr(0, end), trim(text.substr(end))};
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> result;
    std::string word;
    while (in >> word)
        result.push_back(word);
    return result;
}

uint64_t number(const std::string& word, uint64_t max) {
    bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    std::string digits = hex ? word.substr(2) : word;
    const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
        throw DescriptionFile::Read_Malformed("\"" + word + "\" is not a number");
    errno = 0;
    unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (errno == ERANGE || value > max)
        throw DescriptionFile::Read_Malformed("\"" + word + "\" is larger than " + std::to_string(max));
    return value;
}

void expectWords(const std::vector<std::string>& found, std::size_t count, const std::string& keyword,
                 const std::string& what) {
    if (found.size() != count)
        throw DescriptionFile::Read_Malformed("\"" + keyword + "\" needs " + what);
}

} // namespace ZarvelStandIn

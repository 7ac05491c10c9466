#include "ValueText.h"

namespace ZarvelReg {

using ZarvelPlatform::RegistryValue;

namespace {

struct TypeName {
    const char* name;
    std::uint32_t type;
};

const TypeName typeNames[] = {
    {"sz", ZarvelPlatform::RegSz},         {"expand_sz", ZarvelPlatform::RegExpandSz},
    {"dword", ZarvelPlatform::RegDword},   {"multi_sz", ZarvelPlatform::RegMultiSz},
    {"binary", ZarvelPlatform::RegBinary},
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string hexText(const std::string& bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (char c : bytes) {
        unsigned char b = static_cast<unsigned char>(c);
        text += hex[b >> 4];
        text += hex[b & 0xF];
    }
    return text;
}

bool dwordFromText(const std::string& text, std::string& bytes) {
    if (text.empty() || text.size() > 10)
        return false;
    unsigned long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number > 0xFFFFFFFFull)
        return false;
    bytes.clear();
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
    return true;
}

bool binaryFromText(const std::string& text, std::string& bytes) {
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = hexDigit(text[i]);
        int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

} // namespace

bool typeFromName(const std::string& name, std::uint32_t& type) {
    for (const TypeName& entry : typeNames) {
        if (name == entry.name) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

bool valueFromText(std::uint32_t type, const std::string& text, RegistryValue& value, std::string& reason) {
    value.type = type;
    switch (type) {
    case ZarvelPlatform::RegDword:
        if (!dwordFromText(text, value.data)) {
            reason = "a dword value is a decimal number from 0 to 4294967295";
            return false;
        }
        return true;
    case ZarvelPlatform::RegBinary:
        if (!binaryFromText(text, value.data)) {
            reason = "a binary value is written as pairs of hex digits";
            return false;
        }
        return true;
    case ZarvelPlatform::RegMultiSz: {
        std::vector<std::string> elements;
        if (!text.empty()) {
            std::size_t start = 0;
            for (;;) {
                std::size_t end = text.find('\n', start);
                elements.push_back(text.substr(start, end == std::string::npos ? end : end - start));
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
        if (!ZarvelPlatform::encodeMultiString(elements, value.data)) {
            reason = "a multi_sz value holds one non-empty element per line";
            return false;
        }
        return true;
    }
    default:
        value.data = text;
        return true;
    }
}

std::string textFromValue(const RegistryValue& value) {
    switch (value.type) {
    case ZarvelPlatform::RegSz:
    case ZarvelPlatform::RegExpandSz:
        return ZarvelPlatform::withoutTrailingZeros(value.data) + "\n";
    case ZarvelPlatform::RegDword:
        if (value.data.size() == 4) {
            unsigned long number = 0;
            for (int i = 3; i >= 0; --i)
                number = number * 256 + static_cast<unsigned char>(value.data[i]);
            return std::to_string(number) + "\n";
        }
        break;
    case ZarvelPlatform::RegMultiSz: {
        std::string text;
        for (const std::string& element :
             ZarvelPlatform::decodeMultiString(ZarvelPlatform::withoutTrailingZeros(value.data)))
            text += element + "\n";
        return text;
    }
    default:
        break;
    }
    return hexText(value.data) + "\n";
}

} // namespace ZarvelReg

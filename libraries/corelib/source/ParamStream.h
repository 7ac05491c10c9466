#pragma once
// In-memory list of values: the parameters of messages, log entries and exceptions,
// substituted into the "%" placeholders of a message template.

#include "StreamBase.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ZarvelCorelib {

class ParamStream : public StreamBase {
public:
    ParamStream();
    // Copies every value and puts the cursor on the first one.
    ParamStream(const ParamStream& other);
    ParamStream& operator=(const ParamStream& other);
    ~ParamStream() override;

    // A stream holding the given values in order.
    template <typename... Values> static ParamStream of(const Values&... values) {
        ParamStream stream;
        (void)(stream << ... << values);
        return stream;
    }

    bool read(Primitive& value) override;
    bool write(const Primitive& value) override;

    // The text form of the next value, "" when there is none.
    std::string readString();
    std::u16string readStringW();

    // The template with every "%" replaced by the next value's text (see the .cpp).
    std::string format(const std::string& messageTemplate);
    std::u16string format(const std::u16string& messageTemplate);
    // The same with each value's text passed through `transform` first.
    std::string format(const std::string& messageTemplate, std::string (*transform)(const std::string&));

    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

private:
    static constexpr std::size_t pastEnd = static_cast<std::size_t>(-1);
    // Puts the cursor on the first value (past the end when there is none).
    void rewind();

    std::vector<Primitive> values_;
    // Index of the next value to read, or pastEnd once the last value was read.
    std::size_t cursor_ = pastEnd;
};

} // namespace ZarvelCorelib

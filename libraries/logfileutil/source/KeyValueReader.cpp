#include "KeyValueReader.h"

namespace Zarvel {

KeyValueReader::KeyValueReader(std::string_view text, const KeywordTable& keys, char separator,
                               char terminator)
    : text_(text), keys_(keys), separator_(separator), terminator_(terminator),
      scan_(text, keys, separator, terminator),
      // An empty text is the parser's: it logs the error of its void probe.
      scanning_(!text.empty() && !KeyValueParser::floodEntriesWritten()) {}

bool KeyValueReader::tryNext() {
    if (scanning_) {
        switch (scan_.next()) {
        case KeyValueScan::Pair:
            key_ = scan_.key();
            value_ = scan_.value();
            ++scanned_;
            return true;
        case KeyValueScan::End:
            return false;
        case KeyValueScan::Unsure:
            break;
        }
    }
    return parserMove(false);
}

void KeyValueReader::assertNext() {
    // The end is left to the parser, which throws it.
    if (scanning_ && scan_.next() == KeyValueScan::Pair) {
        key_ = scan_.key();
        value_ = scan_.value();
        ++scanned_;
        return;
    }
    parserMove(true);
}

bool KeyValueReader::tryNextUnlessDebug(const ZarvelCorelib::Logger& endLogger) {
    if (!endLogger.isDebugEnabled())
        return tryNext();
    assertNext();
    return true;
}

bool KeyValueReader::parserMove(bool assert) {
    scanning_ = false;
    if (!parser_) {
        KeyValueParser& parser = parser_.emplace(std::string(text_), keys_, separator_, terminator_, 0, 0);
        // The parser finds the scan's pairs again, as the scan found them.
        for (; scanned_ > 0; --scanned_)
            parser.tryNext();
    }
    if (assert)
        parser_->assertNext();
    else if (!parser_->tryNext())
        return false;
    key_ = parser_->matchView();
    value_ = parsedValues_.emplace_front(parser_->getValue());
    return true;
}

} // namespace Zarvel

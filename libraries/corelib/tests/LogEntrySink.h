#pragma once
// Receives the log entries of the process the way a file logger does, keeping those of
// the given modules in the order they were sent.

#include "ImsAgent.h"
#include "Logger.h"
#include "ParamStream.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace ZarvelTest {

class LogEntrySink : public ZarvelCorelib::ImsAgent {
public:
    struct Entry {
        std::string group;
        std::string messageType;
        ZarvelCorelib::Logger::LogMessageParameter fields;
        std::string filled; // the text with its placeholders filled
    };

    explicit LogEntrySink(const std::string& module) : LogEntrySink(std::set<std::string>{module}) {}
    explicit LogEntrySink(const std::set<std::string>& modules) : ImsAgent("entry-sink"), modules_(modules) {
        functional_ = setMessageHook(false, "debug", "functional", "", 1);
        debug_ = setMessageHook(false, "debug", "debug", "", 1);
    }
    ~LogEntrySink() override {
        removeMessageHook(functional_);
        removeMessageHook(debug_);
    }

    int handleHookedMessage(std::uint64_t id, const ZarvelCorelib::ImsMessage& message) override {
        if (id != functional_ && id != debug_)
            return NotHandled;
        auto* entry = dynamic_cast<ZarvelCorelib::Logger::LogMessageParameter*>(message.parameter);
        if (entry != nullptr && modules_.count(entry->module) != 0) {
            ZarvelCorelib::ParamStream parameters = entry->parameters;
            entries.push_back(
                Entry{message.groupType, message.messageType, *entry, parameters.format(entry->text)});
        }
        return Handled;
    }

    // Each entry as its level name, a blank and its filled text.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        for (const Entry& entry : entries)
            result.push_back(ZarvelCorelib::logLevelName(entry.fields.level) + " " + entry.filled);
        return result;
    }

    std::vector<Entry> entries;

private:
    std::set<std::string> modules_;
    std::uint64_t functional_;
    std::uint64_t debug_;
};

} // namespace ZarvelTest

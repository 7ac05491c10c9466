#pragma once
// Every test of this library starts and ends with empty node and probe registries.

#include "LogLevels.h"
#include "Node.h"
#include "Probe.h"

#include <gtest/gtest.h>

class RegistryFixture : public testing::Test {
protected:
    void SetUp() override {
        Zarvel::Node::freeAll();
        Zarvel::Probe::clearRegistry();
    }
    void TearDown() override {
        Zarvel::Node::freeAll();
        Zarvel::Probe::clearRegistry();
    }
};

// Runs `operation`, expects it to throw E and returns the exception's message template.
template <class E, class Operation> std::string templateOf(Operation operation) {
    try {
        operation();
    } catch (const E& error) {
        return error.getTemplate();
    }
    ADD_FAILURE() << "expected exception not thrown";
    return std::string();
}

// Lowers the process-wide log level for the lifetime of the value, where only the tree is
// measured or exercised, not the trace entries of every step.
class QuietLogs {
public:
    QuietLogs() : saved_(ZarvelCorelib::maxLogLevel()) {
        ZarvelCorelib::setMaxLogLevel(ZarvelCorelib::LogLevelError);
    }
    ~QuietLogs() { ZarvelCorelib::setMaxLogLevel(saved_); }

private:
    int saved_;
};

#pragma once
// Every test of this library starts and ends with empty node and probe registries.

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

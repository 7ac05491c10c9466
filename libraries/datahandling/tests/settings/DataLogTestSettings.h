#pragma once
// The settings that the data-log tests of this library and of the libraries built on it run
// with: an empty local-settings store of their own, the zone UTC (TZ and ZARVEL_TZ) and the
// shipped signature key file (ZARVEL_SIGNATURE_KEYS). A test program registers one as a
// global GoogleTest environment; a test that needs other settings changes them for itself.

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ZarvelTest {

// Path of the key file that the project ships.
std::string defaultKeyFilePath();

class DataLogTestSettings : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<TempDirectory> store_;
};

} // namespace ZarvelTest

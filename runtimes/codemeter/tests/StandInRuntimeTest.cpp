// The stand-in CodeMeter runtime driven directly: its description format, its handle
// table and the argument checks that the end-to-end runs of corbly do not reach.

#include "StandInRuntime.h"
#include "DescriptionFile.h"
#include "MachineReader.h"

#include "FileContents.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace {

using namespace ZarvelCodeMeter;

Machine machineOf(const std::string& description) {
    Machine machine;
    MachineReader reader(machine);
    std::istringstream in(description);
    ZarvelStandIn::DescriptionFile::read(in, [&reader](const std::string& keyword, const std::string& rest) {
        reader.readStatement(keyword, rest);
    });
    return machine;
}

CmAccessBlock block(uint32_t control) {
    CmAccessBlock access;
    std::memset(&access, 0, sizeof access);
    access.control = control;
    return access;
}

CmAccessBlock firmBlock(uint16_t mask, uint32_t serial, uint32_t firm) {
    CmAccessBlock access = block(CM_CONTROL_FIRM_ITEM);
    access.boxMask = mask;
    access.serialNumber = serial;
    access.firmCode = firm;
    return access;
}

const char* const Example = "version 6.10 1867 2015-12-03 4\n"
                            "container 3-2000123 1.18\n"
                            "firm 100001 0x21 1 Example Firm\n"
                            "product 11 1 7\n"
                            "data 0x400 Product One\n"
                            "data 0x20 ignored\n"
                            "server 192.0.2.1\n"
                            "cluster 3-2000123 1 100001 11 0 0 5\n"
                            "users 2\n";

struct ReaderError {
    std::string description;
    std::string message;
};

TEST(CodeMeterDescription, MalformedLinesNameTheLineAndTheReason) {
    const std::vector<ReaderError> cases = {
        {"bogus 1\n", "line 1: unknown keyword \"bogus\""},
        {"version 6.10 1867\n", "line 1: \"version\" needs"},
        {"version 6.10 1 2015-12-03\nversion 6.10 1 2015-12-03\n", "line 2: \"version\" is given twice"},
        {"version 6-10 1 2015-12-03\n", "\"6-10\" is not <version>.<subversion>"},
        {"container 3-2000123 1.256\n", "\"256\" is larger than 255"},
        {"container 65536-1 1.1\n", "\"65536\" is larger than 65535"},
        {"container 3-1 1.1\ncontainer 3-1 2.2\n", "line 2: container 3-1 is given twice"},
        {"firm 1 0 0 text\n", "line 1: \"firm\" does not follow a \"container\""},
        {"container 3-1 1.1\nfirm 1 0\n", "line 2: \"firm\" needs a firm code"},
        {"container 3-1 1.1\nfirm 1 0 0 " + std::string(513, 't') + "\n", "longer than 512 bytes"},
        {"container 3-1 1.1\nfirm 1 0 0 a\nfirm 1 0 0 b\n", "line 3: firm code 1 is given twice"},
        {"container 3-1 1.1\nproduct 1 0 0\n", "\"product\" does not follow a \"firm\""},
        {"container 3-1 1.1\nfirm 1 0 0\nproduct 2 0 256\n", "\"256\" is larger than 255"},
        {"container 3-1 1.1\nfirm 1 0 0\nproduct 2 0 0\nproduct 2 0 0\n", "product code 2 is given twice"},
        {"container 3-1 1.1\nfirm 1 0 0\ndata 0x400 x\n", "\"data\" does not follow a \"product\""},
        {"container 3-1 1.1\nfirm 1 0 0\nproduct 2 0 0\ncheckout 2016-01-20\n", "line 4: \"checkout\" needs"},
        {"container 3-1 1.1\nfirm 1 0 0\nproduct 2 0 0\ncheckout 2016-01-20 08:15\n",
         "is not <hour>:<minute>"},
        {"server " + std::string(128, 'a') + "\n", "is longer than 127 bytes"},
        {"server a\nserver a\n", "line 2: server a is given twice"},
        {"cluster 3-1 1 1 1 1 1 1\n", "\"cluster\" does not follow a \"server\""},
        {"server a\ncluster 3-1 65536 1 1 1 1 1\n", "\"65536\" is larger than 65535"},
        {"server a\nusers 65536\n", "\"65536\" is larger than 65535"},
        {"server a\nusers 1\nusers 2\n", "\"users\" is given twice"},
        {"fail contents 3\n", "\"contents\" is not a call of this place (access, boxes, info 11)"},
        {"server a\nfail info 1 3\n", "\"info 1\" is not a call of this place (access, info 18, info 19)"},
        {"fail access\n", "\"fail\" needs a call, a code"},
        {"fail access 1 0\n", "the number of the failing call counts from 1"},
        {"fail access 1\nfail access 2 3\n", "line 2: \"fail access\" is given twice for the same place"},
        {"fail info x 1\n", "\"x\" is not a number"},
    };
    for (const ReaderError& c : cases) {
        try {
            machineOf(c.description);
            ADD_FAILURE() << "accepted: " << c.description;
        } catch (const MachineReader::Read_Malformed& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.description << "\ngave: " << error.what();
        }
    }
}

TEST(CodeMeterDescription, StatementsFillTheMachine) {
    Machine machine = machineOf(std::string(Example) + "container 0x10-0xFF 0.0\n"
                                                       "firm 0 0 0\n"
                                                       "product 5 0 0\n"
                                                       "checkout 2016-01-20 08:15:00 0x801 0\n");
    EXPECT_EQ(machine.version.subversion, 10);
    EXPECT_EQ(machine.version.count, 4);
    ASSERT_EQ(machine.containers.size(), 2u);
    const Firm& firm = machine.containers[0].firms.at(0);
    EXPECT_EQ(firm.dependency, 0x21u);
    EXPECT_EQ(firm.text, "Example Firm");
    EXPECT_EQ(firm.products.at(0).dependency, 7);
    EXPECT_EQ(firm.products.at(0).data.size(), 2u);
    EXPECT_EQ(machine.containers[1].mask, 0x10);
    EXPECT_EQ(machine.containers[1].serial, 0xFFu);
    EXPECT_EQ(machine.containers[1].firms.at(0).text, "");
    const CheckoutTime& checkout = machine.containers[1].firms.at(0).products.at(0).checkout;
    EXPECT_EQ(checkout.fields[3], 8);
    EXPECT_EQ(checkout.flags, 0x801u);
    EXPECT_EQ(checkout.valid, 0u);
    EXPECT_EQ(machine.servers.at(0).userCount, 2u);
}

class StandIn : public testing::Test {
protected:
    StandIn() : runtime(machineOf(Example)) {}
    StandInRuntime runtime;
};

TEST_F(StandIn, HandlesAreUnknownOnceReleased) {
    CmAccessBlock access = block(CM_CONTROL_SUBSYSTEM);
    CmHandle first = runtime.access(CM_CONTROL_NONE, &access);
    CmHandle second = runtime.access(CM_CONTROL_NONE, &access);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, first);
    EXPECT_EQ(runtime.handles().unreleased(), 2u);

    EXPECT_EQ(runtime.release(first), 1);
    EXPECT_EQ(runtime.lastError(), 0);
    EXPECT_EQ(runtime.release(first), 0);
    EXPECT_EQ(runtime.lastError(), ErrorInvalidHandle);
    EXPECT_EQ(runtime.getBoxes(first, 0, nullptr, 0), 0);
    EXPECT_EQ(runtime.lastError(), ErrorInvalidHandle);
    EXPECT_EQ(runtime.getInfo(12345, CM_INFO_VERSION, nullptr, 0), 0);
    EXPECT_EQ(runtime.lastError(), ErrorInvalidHandle);
    // The other handle still works.
    EXPECT_EQ(runtime.getBoxes(second, 0, nullptr, 0), 1);
    EXPECT_EQ(runtime.release(second), 1);
    EXPECT_EQ(runtime.handles().obtained(), 2u);
    EXPECT_EQ(runtime.handles().unreleased(), 0u);
}

TEST_F(StandIn, AccessesOutsideTheInterfaceAreRefused) {
    struct Case {
        std::string name;
        uint32_t control;
        CmAccessBlock access;
        int error;
    };
    CmAccessBlock product = block(CM_CONTROL_PRODUCT_ITEM);
    product.boxMask = 3;
    product.serialNumber = 2000123;
    product.firmCode = 100001;
    product.productCode = 11;
    CmAccessBlock server = block(CM_CONTROL_SUBSYSTEM);
    std::strcpy(server.serverName, "192.0.2.1");
    CmAccessBlock unterminated = server;
    std::memset(unterminated.serverName, 'a', CM_SERVER_NAME_SIZE);
    CmAccessBlock noServer = server;
    std::strcpy(noServer.serverName, "192.0.2.2");
    CmAccessBlock referenceTooLarge = product;
    referenceTooLarge.productOptions = CM_PRODUCT_ACCESS_OPTIONS;
    referenceTooLarge.itemReference = 0x10000;
    CmAccessBlock unknownProduct = product;
    unknownProduct.productOptions = CM_PRODUCT_ACCESS_OPTIONS;
    unknownProduct.productCode = 12;

    const std::vector<Case> cases = {
        {"server name without the subsystem control", CM_CONTROL_NONE, server, ErrorInvalidArgument},
        {"subsystem control without a server name", CM_CONTROL_SUBSYSTEM, block(CM_CONTROL_SUBSYSTEM),
         ErrorInvalidArgument},
        {"server name without its end", CM_CONTROL_SUBSYSTEM, unterminated, ErrorInvalidArgument},
        {"no server at the address", CM_CONTROL_SUBSYSTEM, noServer, ErrorNoServer},
        {"unknown control", CM_CONTROL_NONE, block(0x1234), ErrorInvalidArgument},
        {"product access without its options", CM_CONTROL_NONE, product, ErrorInvalidArgument},
        {"item reference beyond 16 bits", CM_CONTROL_NONE, referenceTooLarge, ErrorInvalidArgument},
        {"unknown container", CM_CONTROL_NONE, firmBlock(3, 1, 100001), ErrorUnknownContainer},
        {"firm item not in the container", CM_CONTROL_NONE, firmBlock(3, 2000123, 7), CM_ERROR_NO_FIRM_ITEM},
        {"product item not in the firm item", CM_CONTROL_NONE, unknownProduct, ErrorUnknownProduct},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runtime.access(c.control, &c.access), 0u) << c.name;
        EXPECT_EQ(runtime.lastError(), c.error) << c.name;
    }
    EXPECT_EQ(runtime.access(CM_CONTROL_NONE, nullptr), 0u);
    EXPECT_EQ(runtime.lastError(), ErrorInvalidArgument);
    EXPECT_EQ(runtime.handles().obtained(), 0u);
}

TEST_F(StandIn, CallsCheckTheHandleKindAndTheArguments) {
    CmAccessBlock subsystemBlock = block(CM_CONTROL_SUBSYSTEM);
    CmHandle subsystem = runtime.access(CM_CONTROL_NONE, &subsystemBlock);
    CmAccessBlock firmAccess = firmBlock(3, 2000123, 100001);
    CmHandle firm = runtime.access(CM_CONTROL_NONE, &firmAccess);
    ASSERT_NE(subsystem, 0u);
    ASSERT_NE(firm, 0u);
    CmBoxRecord box;
    std::memset(&box, 0, sizeof box);
    box.boxMask = 3;
    box.serialNumber = 2000123;
    CmBoxRecord otherBox = box;
    otherBox.serialNumber = 1;
    CmBoxEntry entries[2];

    EXPECT_EQ(runtime.getBoxes(firm, 0, nullptr, 0), 0);
    EXPECT_EQ(runtime.lastError(), ErrorInvalidArgument);
    EXPECT_EQ(runtime.getBoxes(subsystem, 1, nullptr, 0), 0);
    EXPECT_EQ(runtime.getBoxes(subsystem, 0, nullptr, 1), 0);
    EXPECT_EQ(runtime.getBoxContents(subsystem, 3, 100001, &box, nullptr, 0), 0);
    EXPECT_EQ(runtime.getBoxContents(firm, 2, 100001, &box, nullptr, 0), 0);
    EXPECT_EQ(runtime.getBoxContents(firm, 3, 100002, &box, nullptr, 0), 0);
    EXPECT_EQ(runtime.getBoxContents(firm, 3, 100001, &otherBox, nullptr, 0), 0);
    EXPECT_EQ(runtime.getBoxContents(firm, 3, 100001, nullptr, nullptr, 0), 0);
    EXPECT_EQ(runtime.getInfo(firm, CM_INFO_VERSION, nullptr, 0), 0);
    EXPECT_EQ(runtime.getInfo(subsystem, CM_INFO_BOX, nullptr, 0), 0);
    EXPECT_EQ(runtime.getInfo(subsystem, CM_INFO_VERSION, nullptr, 16), 0);
    EXPECT_EQ(runtime.lastError(), ErrorInvalidArgument);

    // The firm item first, then its product items; as many as fit, the count of all.
    EXPECT_EQ(runtime.getBoxContents(firm, 3, 100001, &box, nullptr, 0), 2);
    EXPECT_EQ(runtime.getBoxContents(firm, 3, 100001, &box, entries, 1), 2);
    EXPECT_EQ(entries[0].productCode, 0u);
    EXPECT_EQ(runtime.getBoxContents(firm, 3, 100001, &box, entries, 2), 2);
    EXPECT_EQ(entries[1].productCode, 11u);
    EXPECT_EQ(entries[1].productDependency, 7);
    EXPECT_EQ(entries[1].dependency, 0x21u);
    EXPECT_EQ(std::string(entries[1].firmItemText), "Example Firm");

    // Size queries give whole answers; a buffer takes whole records only.
    CmVersionRecord version;
    EXPECT_EQ(runtime.getInfo(subsystem, CM_INFO_VERSION, nullptr, 0), 16);
    EXPECT_EQ(runtime.getInfo(subsystem, CM_INFO_VERSION, &version, 15), 0);
    EXPECT_EQ(runtime.lastError(), ErrorBufferTooSmall);
    EXPECT_EQ(runtime.getInfo(subsystem, CM_INFO_VERSION, &version, 100), 16);
    EXPECT_EQ(version.build, 1867);
    EXPECT_EQ(version.count, 4);
    EXPECT_EQ(runtime.lastError(), 0);

    EXPECT_EQ(runtime.release(firm), 1);
    EXPECT_EQ(runtime.release(subsystem), 1);
}

TEST_F(StandIn, ServersAndProductItemsAnswerTheirInfoCodes) {
    CmAccessBlock serverBlock = block(CM_CONTROL_SUBSYSTEM);
    std::strcpy(serverBlock.serverName, "192.0.2.1");
    CmHandle server = runtime.access(CM_CONTROL_SUBSYSTEM, &serverBlock);
    ASSERT_NE(server, 0u);
    EXPECT_EQ(runtime.getInfo(server, CM_INFO_CLUSTER, nullptr, 0), 56);
    EXPECT_EQ(runtime.getInfo(server, CM_INFO_USERS, nullptr, 0), 128);
    CmUserRecord users[3];
    EXPECT_EQ(runtime.getInfo(server, CM_INFO_USERS, users, sizeof users), 128);
    EXPECT_EQ(runtime.getInfo(server, CM_INFO_USERS, users, 100), 64);

    CmAccessBlock productBlock = block(CM_CONTROL_PRODUCT_ITEM);
    productBlock.boxMask = 3;
    productBlock.serialNumber = 2000123;
    productBlock.firmCode = 100001;
    productBlock.productCode = 11;
    productBlock.productOptions = CM_PRODUCT_ACCESS_OPTIONS;
    CmHandle product = runtime.access(CM_CONTROL_NONE, &productBlock);
    ASSERT_NE(product, 0u);
    std::vector<unsigned char> state(CM_PRODUCT_STATE_SIZE, 1);
    EXPECT_EQ(runtime.getInfo(product, CM_INFO_PRODUCT_STATE, state.data(), CM_PRODUCT_STATE_SIZE), 1024);
    CmEntryData data[2];
    EXPECT_EQ(runtime.getInfo(product, CM_INFO_ENTRY_DATA, data, sizeof data), 1056);
    EXPECT_EQ(data[0].kind, 0x400);
    EXPECT_EQ(std::string(data[0].text), "Product One");
    EXPECT_EQ(data[1].kind, 0x20);
    EXPECT_EQ(runtime.release(product), 1);
    EXPECT_EQ(runtime.release(server), 1);
}

TEST(StandInFailures, AFailureHitsEveryCallOrOnlyTheNumberedOne) {
    StandInRuntime runtime(machineOf("fail access 70 2\nfail boxes 71\ncontainer 1-1 1.1\n"));
    CmAccessBlock access = block(CM_CONTROL_SUBSYSTEM);
    CmHandle first = runtime.access(CM_CONTROL_NONE, &access);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(runtime.access(CM_CONTROL_NONE, &access), 0u);
    EXPECT_EQ(runtime.lastError(), 70);
    CmHandle third = runtime.access(CM_CONTROL_NONE, &access);
    EXPECT_NE(third, 0u);
    EXPECT_EQ(runtime.getBoxes(first, 0, nullptr, 0), 0);
    EXPECT_EQ(runtime.lastError(), 71);
    EXPECT_EQ(runtime.getBoxes(third, 0, nullptr, 0), 0);
    EXPECT_EQ(runtime.lastError(), 71);
    runtime.release(first);
    runtime.release(third);
}

TEST(StandInFailures, AnUnusableRuntimeFailsEveryCall) {
    StandInRuntime runtime;
    CmAccessBlock access = block(CM_CONTROL_SUBSYSTEM);
    EXPECT_EQ(runtime.access(CM_CONTROL_NONE, &access), 0u);
    EXPECT_EQ(runtime.lastError(), ErrorUnusable);
    EXPECT_EQ(runtime.getInfo(1, CM_INFO_VERSION, nullptr, 0), 0);
    EXPECT_EQ(runtime.release(1), 0);
    EXPECT_EQ(runtime.lastError(), ErrorUnusable);
}

TEST(StandInReport, HandlesNeverReleasedAreReportedWhenTheRuntimeGoes) {
    ZarvelTest::TempDirectory directory;
    const std::string report = directory / "report.txt";
    setenv("ZARVEL_SIM_CODEMETER_REPORT", report.c_str(), 1);
    testing::internal::CaptureStderr();
    {
        StandInRuntime runtime{Machine()};
        CmAccessBlock access = block(CM_CONTROL_SUBSYSTEM);
        runtime.release(runtime.access(CM_CONTROL_NONE, &access));
        runtime.access(CM_CONTROL_NONE, &access);
        runtime.access(CM_CONTROL_NONE, &access);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ZarvelTest::readFile(report), "obtained=3 released=1 unreleased=2\n");
    EXPECT_NE(err.find("libwibucm32.so: 2 of 3 handles obtained with CmAccess2 were never released"),
              std::string::npos)
        << err;

    testing::internal::CaptureStderr();
    { StandInRuntime runtime{Machine()}; }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ZarvelTest::readFile(report), "obtained=0 released=0 unreleased=0\n");
    unsetenv("ZARVEL_SIM_CODEMETER_REPORT");
}

} // namespace

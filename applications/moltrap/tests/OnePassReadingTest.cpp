// The one-pass reading of the usual dump lines against the parsers' reading: the same
// dumps give the same CSV bytes at the default settings (usual lines read in one pass) and
// with "--debug trace" (every line read with the parsers).

#include "FileContents.h"
#include "MoltrapSandbox.h"
#include "WibuKeyFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace MoltrapTest {
namespace {

// Picks the texts of a dump: mostly one of the usual forms, now and then one of the edges
// that the one-pass readers must leave to the parsers.
class Picker {
public:
    explicit Picker(unsigned seed) : random_(seed) {}
    std::string pick(const std::vector<std::string>& usual, const std::vector<std::string>& edges = {}) {
        const std::vector<std::string>& texts = edges.empty() || !chance(6) ? usual : edges;
        return texts[static_cast<std::size_t>(upTo(static_cast<int>(texts.size()) - 1))];
    }
    bool chance(int percent) { return upTo(99) < percent; }
    int upTo(int most) { return std::uniform_int_distribution<int>(0, most)(random_); }

private:
    std::mt19937 random_;
};

std::string dongleLine(Picker& picker, const std::string& kind) {
    return picker.pick({"# "}, {"#", "x ", "## "}) + kind + picker.pick({"="}, {"= ", ";=", "=;"}) +
           picker.pick({"Version "}, {"Version  ", "version ", "Version\t"}) +
           picker.pick({"6.30", "6.10", "6", "10.2.1"}, {"6.3a", "", "6;3"}) +
           picker.pick({" of "}, {" of  ", "of "}) +
           picker.pick({"2023", "2014", "0"}, {"-2023", "", "2o23"}) + "-" +
           picker.pick({"Nov", "Jun", "nov", "Xyz", "MAY"}, {"N0v", "", "No-v"}) + "-" +
           picker.pick({"07", "10", "7"}, {"07x", "", "0-7"}) +
           picker.pick({" (Build "}, {"(Build ", " (Build  ", " Build "}) +
           picker.pick({"3045", "1234", "0"}, {"12a", ""}) + picker.pick({")"}, {"))", ") ", "", ");"}) +
           "\n";
}

std::string boxValue(Picker& picker) {
    return picker.pick({"LPT1", "USB", "10-1234567", "3-55001", "4", "7", "1.2", "-"},
                       {"usb", "A B", "report", "", "x=y", "PORT"});
}

std::string number(Picker& picker) {
    return picker.pick({"0", "1", "10", "13", "1001", "007", "00"}, {"-5", "+3", "1.5", "", "2a", " 4"});
}

std::string entry(Picker& picker) {
    std::string text = picker.pick({"standard_firmcode_usercode", "master_firmcode_usercode", "userdata"},
                                   {"additional_data", "expiration_date", "additional_limit_entry", "port"}) +
                       picker.pick({"["}, {"", "[["}) + number(picker) +
                       picker.pick({"]="}, {"]", "] =", "="}) + number(picker) +
                       picker.pick({":"}, {"-", ".", "::"}) + number(picker) +
                       picker.pick({"; "}, {";", " ; ", ";;", ""});
    if (picker.chance(50)) {
        const std::string further = picker.pick(
            {"additional_data", "additional_limit_entry", "expiration_date"}, {"userdata", "expiration_dat"});
        text += further + picker.pick({"["}, {"", "]"}) + number(picker) + picker.pick({"]="}, {"]", "=="});
        if (further == "expiration_date")
            text += picker.chance(30) ? picker.pick({"<expired>"}, {"expired", "<expired", ""})
                                      : number(picker) + picker.pick({"."}, {"-", ".."}) + number(picker) +
                                            "." + picker.pick({"2024", "0024", "2015"}, {"24.1", "2024-"});
        else
            text +=
                number(picker) + (picker.chance(50) ? picker.pick({"-"}, {":", "--"}) + number(picker) : "");
        text += picker.pick({"; "}, {";", ""});
    }
    return text;
}

std::string randomDump(Picker& picker) {
    std::string text;
    if (picker.chance(95))
        text += dongleLine(picker, "dll");
    if (picker.chance(95))
        text += dongleLine(picker, "driver");
    const int boxes = picker.upTo(3);
    for (int box = 0; box <= boxes; ++box) {
        text += picker.pick({"port="}, {"port =", "port=;", "xport="}) + boxValue(picker) +
                picker.pick({"; serial="}, {";serial=", "; serial:", "; port="}) + boxValue(picker) +
                picker.pick({"; hardware_version="}, {"; hw=", "; hardware_version=;"}) + boxValue(picker) +
                picker.pick({"; "}, {";", "", " ;"});
        const int entries = picker.upTo(3);
        for (int line = 0; line < entries; ++line)
            text += entry(picker) + (picker.chance(60) ? "\n" : "");
        text += picker.chance(95) ? "\n" : "\n\n";
    }
    return text + "#\n# exitcode=0\n";
}

// The exit code, the CSV files and the status file of a run over the dump.
std::string csvOf(const std::string& dump, const std::vector<std::string>& more) {
    Sandbox sandbox;
    sandbox.addDump(dump, dumpAt(jan15));
    const ZarvelTest::ProcessResult result = sandbox.convert("csv", more);
    std::string text = "exit " + std::to_string(result.exitCode) + "\n";
    for (const std::string& name : sandbox.names(sandbox.targetDir()))
        text += name + ":\n" + ZarvelTest::readFile(sandbox.targetDir() + "/" + name);
    return text;
}

// The dumps of the comparison, always the same: one per run, since a run publishes all or
// nothing and a failed dump would hide the rows of the others.
const std::vector<std::string>& randomDumps() {
    static const std::vector<std::string> dumps = [] {
        Picker picker(20240115);
        std::vector<std::string> made;
        for (int run = 0; run < 24; ++run)
            made.push_back(randomDump(picker));
        return made;
    }();
    return dumps;
}

// Each dump a test of its own: the traced runs are slow, and the shards spread them.
class OnePassReading : public testing::TestWithParam<int> {};

TEST_P(OnePassReading, GivesTheParsersValuesForUsualAndUnusualLines) {
    const std::string& dump = randomDumps().at(static_cast<std::size_t>(GetParam()));
    EXPECT_EQ(csvOf(dump, {}), csvOf(dump, {"--debug", "trace"})) << dump;
}

INSTANTIATE_TEST_SUITE_P(Dumps, OnePassReading, testing::Range(0, 24));

} // namespace
} // namespace MoltrapTest

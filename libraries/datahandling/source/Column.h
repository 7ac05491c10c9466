#pragma once
// One column of a data log: its name, type code and sum code.
//
// Type codes: 0 string, 1 double, 2 int32, 3 uint32, 4 int64, 5 uint64, 6 time.
// Sum codes: 0 none, 1 sum, 2 max, 3 min, 4 avg. The sum code is only stored and written.

#include <cstdint>
#include <string>

namespace ZarvelCorelib {

struct Column {
    enum Type : std::int32_t {
        TypeString = 0,
        TypeDouble = 1,
        TypeInt32 = 2,
        TypeUInt32 = 3,
        TypeInt64 = 4,
        TypeUInt64 = 5,
        TypeTime = 6,
        TypeUnknown = 7,
    };
    enum Sum : std::int32_t {
        SumNone = 0,
        SumSum = 1,
        SumMax = 2,
        SumMin = 3,
        SumAvg = 4,
        SumUnknown = 5,
    };

    std::string name;
    std::int32_t type = TypeString;
    std::int32_t sum = SumNone;

    bool operator==(const Column& other) const {
        return name == other.name && type == other.type && sum == other.sum;
    }
};

} // namespace ZarvelCorelib

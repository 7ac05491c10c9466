// The column schema of a data log: column lines, column entries and the tables of
// column types, sum types and the characters of each log version.

#include "DataCommons.h"

#include "StringTools.h"

namespace ZarvelCorelib {

namespace {

// The position of a name is its code and the array length is the code for unknown, so both tables
// must match the constants of Column. A name added here also moves the unknown code.
const char* const columnTypeNames[] = {"string", "double", "int32", "uint32", "int64", "uint64", "time"};
const char* const sumTypeNames[] = {"none", "sum", "max", "min", "avg"};

const char* const badLogTypeTemplate =
    "@data-commons.set-columns.bad-logtype{The meta key \"log.type\" must be set to \"zarvel\" before column "
    "parsing};";

// Exact, case-sensitive search: "int32" gives 2, while "Int32" gives 7, the length of the type
// table.
template <std::size_t Count> std::int32_t codeOf(const char* const (&names)[Count], const std::string& name) {
    for (std::size_t code = 0; code < Count; ++code)
        if (name == names[code])
            return static_cast<std::int32_t>(code);
    return static_cast<std::int32_t>(Count);
}

// The code that codeOf gives for an unknown name is out of range here and so comes back as
// "undef".
template <std::size_t Count> std::string nameOf(const char* const (&names)[Count], std::int32_t code) {
    if (code < 0 || static_cast<std::size_t>(code) >= Count)
        return "undef";
    return names[code];
}

} // namespace

std::int32_t DataCommons::columnTypeFromName(const std::string& name) {
    return codeOf(columnTypeNames, name);
}

std::string DataCommons::columnTypeName(std::int32_t type) {
    return nameOf(columnTypeNames, type);
}

std::int32_t DataCommons::sumTypeFromName(const std::string& name) {
    return name.empty() ? Column::SumNone : codeOf(sumTypeNames, name);
}

std::string DataCommons::sumTypeName(std::int32_t sum) {
    return nameOf(sumTypeNames, sum);
}

// The characters of each log version are in the header: every field written asks for them.
std::string DataCommons::columnEntry(const Column& column, bool isKey) {
    std::string spec = column.name + ":" + columnTypeName(column.type);
    // A key without a sum still needs the empty sum part, so that the "*" stands fourth:
    // "id:int32::*". With a sum it is "n:int32:sum:*", and with neither just "n:int32".
    if (column.sum != Column::SumNone || isKey)
        spec += ":";
    if (column.sum != Column::SumNone)
        spec += sumTypeName(column.sum);
    if (isKey)
        spec += ":*";
    return spec;
}

bool DataCommons::parseColumns(const std::string& spec) {
    commonsLogger_.debug("DataCommons::parseColumns: Setting \"%\"", ParamStream::of(spec));
    // Checked before anything is changed, so a wrong log type leaves the present schema as it was.
    // The call below is virtual and reaches the override of a derived class.
    if (getLogType() != LogTypeRecords)
        throw ParseColumns_BadLogType(badLogTypeTemplate, ZARVEL_LOGSRC);
    return parseColumnList(spec);
}

bool DataCommons::copyColumns(const std::vector<Column>& columns, const std::set<std::int32_t>& keyColumns) {
    if (getLogType() != LogTypeRecords)
        throw CopyColumns_BadLogType(badLogTypeTemplate, ZARVEL_LOGSRC);
    // The key positions are taken over unchecked and must refer to the given columns. The name
    // index is rebuilt, as it is not passed in.
    columns_ = columns;
    keyColumns_ = keyColumns;
    indexColumns();
    return true;
}

// The old schema goes first, and entries are added one by one: when an entry is refused, the
// columns before it remain and the exception leaves the function. The separator depends on the log
// version, which must therefore be set beforehand.
bool DataCommons::parseColumnList(const std::string& list) {
    columns_.clear();
    nameIndex_.clear();
    timeColumn_ = -1;
    keyColumns_.clear();
    std::vector<std::string> entries;
    StringTools::split(list, entries, fieldSeparator(logVersion_));
    for (const std::string& entry : entries) {
        bool isKey = false;
        Column column;
        try {
            column = parseColumnSpec(entry, isKey);
        } catch (const Exception& error) {
            // Passed on as the base class; the class-name text stays the raising class's.
            throw Exception(error);
        }
        // Taken before the push_back, so it is the index that this column will get.
        const auto position = static_cast<std::int32_t>(columns_.size());
        if (isKey)
            keyColumns_.insert(position);
        // A repeated name overwrites the earlier position, though both columns stay in the schema;
        // the time column follows the same rule.
        nameIndex_[column.name] = position;
        if (column.name == "time")
            timeColumn_ = position;
        columns_.push_back(column);
    }
    return true;
}

// "bytes:uint64:sum:*" gives a summed key column. The name and the type are required, and parts
// after the fourth are ignored. isKey is written only on success, so the caller must initialise
// it.
Column DataCommons::parseColumnSpec(const std::string& spec, bool& isKey) {
    std::vector<std::string> parts;
    StringTools::split(spec, parts, ':');
    if (parts.size() < 2)
        ZARVEL_THROW(ParseColumns_BadString,
                     "@data-commons.parse-columns.bad-string{Invalid columns definition string: \"%\"};",
                     spec);
    Column column;
    column.name = parts[0];
    column.type = columnTypeFromName(parts[1]);
    if (column.type == Column::TypeUnknown)
        ZARVEL_THROW(ParseColumns_InvalidType,
                     "@data-commons.parse-columns.invalid-type{Invalid column type \"%\"};", parts[1]);
    column.sum = Column::SumNone;
    if (parts.size() > 2) {
        // An empty third part counts as no sum, which the "::*" form of columnEntry relies on.
        column.sum = sumTypeFromName(parts[2]);
        if (column.sum == Column::SumUnknown)
            ZARVEL_THROW(ParseColumns_InvalidSum,
                         "@data-commons.parse-columns.invalid-sum{Invalid sum type \"%\"};", parts[2]);
    }
    // A fourth part other than "*" is no error; the column is then simply not a key.
    isKey = parts.size() > 3 && parts[3] == "*";
    return column;
}

std::int32_t DataCommons::columnIndex(const std::string& name) const {
    auto found = nameIndex_.find(name);
    return found == nameIndex_.end() ? -1 : found->second;
}

// Must give the same result as the indexing in parseColumnList: positions are visited in rising
// order, so the last column of a name wins.
void DataCommons::indexColumns() {
    nameIndex_.clear();
    timeColumn_ = -1;
    for (std::size_t position = 0; position < columns_.size(); ++position) {
        nameIndex_[columns_[position].name] = static_cast<std::int32_t>(position);
        if (columns_[position].name == "time")
            timeColumn_ = static_cast<std::int32_t>(position);
    }
}

} // namespace ZarvelCorelib

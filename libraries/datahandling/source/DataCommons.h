#pragma once
// What describes a data log apart from its records: the meta map (the "@META:" block,
// keys "section.name" in byte order) and the column schema (the column line). Writers fill
// both before a file is opened; readers get them from the file they open.

#include "Column.h"
#include "DateTime.h"
#include "Exception.h"
#include "Logger.h"
#include "Throws.h"
#include "TimeSpan.h"
#include "TimeZone.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ZarvelCorelib {

class DataCommons : public Throws {
public:
    ZARVEL_ERROR_CLASS(ParseColumns_BadLogType);
    ZARVEL_ERROR_CLASS(CopyColumns_BadLogType);
    ZARVEL_ERROR_CLASS(ParseColumns_BadString);
    ZARVEL_ERROR_CLASS(ParseColumns_InvalidType);
    ZARVEL_ERROR_CLASS(ParseColumns_InvalidSum);

    // Log types as getLogType gives them.
    enum LogType { LogTypeRecords = 0, LogTypeRaw = 1, LogTypeOther = 2 };

    // Looked up by any text form of a key, without a copy of it.
    using MetaMap = std::map<std::string, std::string, std::less<>>;

    // The entries of the meta block with the two values that every field and record written
    // asks for kept worked out: the log type and the rotation period change only when their
    // entry is set or the entries are cleared.
    class MetaEntries {
    public:
        // While one lives, the entries set replace the entries there: the ones not set
        // again are removed when it ends. Entries set again in the order of the map keep
        // their place and storage (a reader sets the same keys for one file after another).
        class Replacement {
        public:
            explicit Replacement(MetaEntries& entries) : entries_(entries) { entries_.startReplacing(); }
            ~Replacement() { entries_.dropNotSetAgain(); }
            Replacement(const Replacement&) = delete;
            Replacement& operator=(const Replacement&) = delete;

        private:
            MetaEntries& entries_;
        };

        // The stored value.
        const std::string& set(std::string_view key, std::string_view value);
        void clear();

        const MetaMap& map() const { return entries_; }
        MetaMap::const_iterator begin() const { return entries_.begin(); }
        MetaMap::const_iterator end() const { return entries_.end(); }
        MetaMap::const_iterator find(std::string_view key) const { return entries_.find(key); }
        std::size_t count(std::string_view key) const { return entries_.count(key); }

        // As getLogType gives it.
        std::int32_t logType() const { return logType_; }
        // "source.rotation-period" read as a signed number (0 when absent).
        std::int64_t rotationPeriod() const { return rotationPeriod_; }

    private:
        // Storage kept for the entries set next: the entries of the map cleared last, as
        // they were, and the nodes of earlier ones; while a replacement lives, where the
        // entries not set again start (from `kept` to the end of the map). A copy or move
        // of the entries starts without any of it.
        struct Recycled {
            MetaMap cleared;
            std::vector<MetaMap::node_type> nodes;
            bool replacing = false;
            MetaMap::iterator kept;
            Recycled() = default;
            Recycled(const Recycled&) {}
            Recycled(Recycled&&) noexcept {}
            Recycled& operator=(const Recycled&) {
                replacing = false;
                return *this;
            }
            Recycled& operator=(Recycled&&) noexcept {
                replacing = false;
                return *this;
            }
        };

        void startReplacing();
        void dropNotSetAgain();
        // Moves the entries of map from `from` to its end into the recycled nodes.
        void recycle(MetaMap& map, MetaMap::iterator from);
        MetaMap::iterator insertOrAssign(std::string_view key, std::string_view value);

        MetaMap entries_;
        Recycled recycled_;
        std::int32_t logType_ = LogTypeOther;
        std::int64_t rotationPeriod_ = 0;
    };

    // Empty meta map, no columns, log version 2, source version 1.
    DataCommons();
    ~DataCommons() override;

    // --- meta setters ---------------------------------------------------------------------

    // "log.type" = "zarvel" (kind 0), "raw" (1) or "undef"; "log.version" = the log
    // version, which becomes `version` first unless that is 0.
    void setLogType(std::int32_t kind, std::uint32_t version = 0);
    // The source entries: application, module, data type, the host facts, the system time
    // zone, "1900epoch", now, the two spans in milliseconds and the source version.
    void setSource(const std::string& application, const std::string& module, const std::string& datatype,
                   const TimeSpan& collectionInterval, const TimeSpan& rotationPeriod, std::uint32_t version);
    // meta[section + "." + key] = value; key "version" of "log" or "source" also sets that
    // version number.
    void setMeta(const std::string& section, const std::string& key, const std::string& value);
    void setSourceMeta(const std::string& key, const std::string& value);

    // --- meta getters ---------------------------------------------------------------------

    // The value, or "" when the key is absent.
    std::string getMeta(std::string_view fullKey) const;
    std::string getMeta(const std::string& section, const std::string& key) const;
    bool hasMeta(const std::string& section, const std::string& key) const;
    std::string getLogMeta(const std::string& key) const;
    std::string getSourceMeta(const std::string& key) const;
    const MetaMap& getMetaMap() const { return meta_.map(); }

    // 0 for "zarvel", 1 for "raw", 2 for anything else (an absent entry included).
    std::int32_t getLogType() const { return meta_.logType(); }
    // Spans of the milliseconds in "source.rotation-period" / "source.collection-interval".
    TimeSpan getRotationPeriod() const;
    TimeSpan getCollectionInterval() const;
    // The zone of the text of "source.tz".
    TimeZone getTimeZone() const;
    // The instant of "source.time" (0 when absent), in the system time zone.
    DateTime getSourceTime() const;

    std::uint32_t getLogVersion() const { return logVersion_; }
    std::uint32_t getSourceVersion() const { return sourceVersion_; }
    // The versions of a new log.
    static constexpr std::uint32_t firstLogVersion = 2;
    static constexpr std::uint32_t firstSourceVersion = 1;

    // --- schema ---------------------------------------------------------------------------

    // Replaces the schema by the one of a column line; "log.type" must be "zarvel".
    virtual bool parseColumns(const std::string& spec);
    // Replaces the schema by a copy; "log.type" must be "zarvel".
    virtual bool copyColumns(const std::vector<Column>& columns, const std::set<std::int32_t>& keyColumns);
    // Replaces the schema by the one of a column line (no log-type check).
    virtual bool parseColumnList(const std::string& list);

    // One column entry: name ":" type [":" sum [":" "*"]].
    static Column parseColumnSpec(const std::string& spec, bool& isKey);
    // The column line of a schema: the column entries joined by the field separator.
    static std::string columnEntry(const Column& column, bool isKey);

    // Position of the column of that name (the last one of that name), -1 when none.
    std::int32_t columnIndex(const std::string& name) const;
    const std::vector<Column>& getColumns() const { return columns_; }
    const std::set<std::int32_t>& getKeyColumns() const { return keyColumns_; }

    // --- characters and names -------------------------------------------------------------

    // Version 1: 0xA6, 0xAF and '|'; any other version: '|', '\' and '_'.
    static char fieldSeparator(std::uint32_t version) { return version == 1 ? '\xA6' : '|'; }
    static char escapeChar(std::uint32_t version) { return version == 1 ? '\xAF' : '\\'; }
    static char escapeSubstitute(std::uint32_t version) { return version == 1 ? '|' : '_'; }
    // Code of a type name, 7 for any other text; name of a code, "undef" for any other.
    static std::int32_t columnTypeFromName(const std::string& name);
    static std::string columnTypeName(std::int32_t type);
    // Code of a sum name ("" is none), 5 for any other text; name of a code, "undef".
    static std::int32_t sumTypeFromName(const std::string& name);
    static std::string sumTypeName(std::int32_t sum);

protected:
    // meta[fullKey] = value; "log.version" and "source.version" also set the version fields.
    void setMetaEntry(std::string_view fullKey, std::string_view value);
    // Empties the meta map and the schema (for a reset of the whole log).
    void clearCommons();

    // The log front end of the meta and schema operations (no module name of its own).
    Logger commonsLogger_;
    MetaEntries meta_;
    std::vector<Column> columns_;
    std::map<std::string, std::int32_t> nameIndex_;
    // columnIndex("time"), kept with the index for the rotation by record time.
    std::int32_t timeColumn_ = -1;
    std::set<std::int32_t> keyColumns_;
    std::uint32_t logVersion_ = firstLogVersion;
    std::uint32_t sourceVersion_ = firstSourceVersion;

private:
    std::uint64_t unsignedMeta(const std::string& fullKey) const;
    void indexColumns();
};

} // namespace ZarvelCorelib

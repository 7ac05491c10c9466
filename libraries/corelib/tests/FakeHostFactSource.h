/*
 * Answers host-fact queries from public members that a test fills beforehand, so that code under
 * test sees a known host instead of the real one.
 */
#pragma once
// A host-fact source whose facts a test sets; a fact marked missing reports failure.

#include "HostFactSource.h"

#include <map>
#include <string>
#include <vector>

namespace ZarvelTest {

class FakeHostFactSource : public ZarvelPlatform::HostFactSource {
public:
    // The flags start as true, so a fresh object succeeds for these facts; its group and address
    // lists are then empty.
    bool hasHostName = true, hasIdentity = true, hasOsRelease = true, hasUser = true, hasGroups = true,
         hasAddresses = true;
    std::string host = "build7.lab.example";
    ZarvelPlatform::SystemIdentity identity{"Linux", "6.1.0-18-amd64", "x86_64", "lab.example"};
    std::map<std::string, std::string> release{{"ID", "debian"}, {"VERSION_ID", "12"}};
    std::string user = "alice";
    std::vector<ZarvelPlatform::GroupEntry> groupList;
    std::vector<ZarvelPlatform::Ipv4Address> addresses;
    std::map<std::string, unsigned long long> volumes;
    std::map<std::string, std::string> environment;

    // The comma expression copies the fact and yields true. With the flag off, && stops before it
    // and the caller's variable keeps its old value.
    bool hostName(std::string& name) const override { return hasHostName && (name = host, true); }
    bool systemIdentity(ZarvelPlatform::SystemIdentity& out) const override {
        return hasIdentity && (out = identity, true);
    }
    bool osRelease(std::map<std::string, std::string>& fields) const override {
        return hasOsRelease && (fields = release, true);
    }
    bool currentUser(std::string& name) const override { return hasUser && (name = user, true); }
    bool groups(std::vector<ZarvelPlatform::GroupEntry>& entries) const override {
        return hasGroups && (entries = groupList, true);
    }
    bool ipv4Addresses(std::vector<ZarvelPlatform::Ipv4Address>& out) const override {
        return hasAddresses && (out = addresses, true);
    }
    // There is no flag here: a path without an entry fails, while an entry of 0 is found.
    bool volumeId(const std::string& path, unsigned long long& id) const override {
        auto found = volumes.find(path);
        return found != volumes.end() && (id = found->second, true);
    }
    bool environmentVariable(const std::string& name, std::string& value) const override {
        // A variable stored with an empty value is found, unlike one without an entry.
        auto found = environment.find(name);
        return found != environment.end() && (value = found->second, true);
    }
};

} // namespace ZarvelTest

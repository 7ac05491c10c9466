#pragma once
// Answers the bus's "system" messages: host-fact queries (HostInfo) and reads and writes
// of local settings, kept in the local-settings store under "SOFTWARE\Zarvel". Its errors
// never leave it: they become result codes of the query parameter.

#include "ImsAgent.h"
#include "SystemQueryParam.h"

#include <cstdint>

namespace ZarvelCorelib {

class SystemBase : public ImsAgent {
public:
    ZARVEL_ERROR_CLASS(SystemBase_FailedToSetIMSHook);

    // Hooks ("system", "query") and ("system", "set").
    SystemBase();
    ~SystemBase() override;

    int handleMessage(const ImsMessage& message) override;
    int handleHookedMessage(std::uint64_t hookId, const ImsMessage& message) override;

    int query(const ImsMessage& message);
    int set(const ImsMessage& message);
    int querySystem(SystemQueryParam& parameter);
    int getLocal(SystemQueryParam& parameter);
    int setLocal(SystemQueryParam& parameter);

    // Where a local setting lives: the hive by the per-user flag and the current user,
    // the key below "SOFTWARE\Zarvel" and the value name (the path's last component).
    static void localLocation(const SystemQueryParam& parameter, std::string& hive, std::string& key,
                              std::string& valueName);

private:
    std::uint64_t queryHook_ = 0;
    std::uint64_t setHook_ = 0;
};

} // namespace ZarvelCorelib

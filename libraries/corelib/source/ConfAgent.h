#pragma once
// The client side of the configuration: typed queries to the configuration base
// (("conf", "query")) and local-setting reads from the system base (("system", "query")),
// with every failing result turned into an error.

#include "ConfQueryParam.h"
#include "ImsAgent.h"
#include "SystemQueryParam.h"

#include <string>

namespace ZarvelCorelib {

class ConfAgent : public ImsAgent {
public:
    ZARVEL_ERROR_CLASS(Query_OutOfMemory);
    ZARVEL_ERROR_CLASS(Query_ImsNotWorking);
    ZARVEL_ERROR_CLASS(Query_NotFound);
    ZARVEL_ERROR_CLASS(Query_WrongType);
    ZARVEL_ERROR_CLASS(Query_BadListKind);
    ZARVEL_ERROR_CLASS(Query_InvalidPath);
    ZARVEL_ERROR_CLASS(Query_FailedToRemove);
    ZARVEL_ERROR_CLASS(GetLocal_OutOfMemory);
    ZARVEL_ERROR_CLASS(GetLocal_ImsNotWorking);
    ZARVEL_ERROR_CLASS(GetLocal_NotFound);
    ZARVEL_ERROR_CLASS(GetLocal_WrongType);
    ZARVEL_ERROR_CLASS(GetLocal_UnknownType);
    ZARVEL_ERROR_CLASS(GetLocal_NoAccess);

    ConfAgent();

    // Sends the query and raises the error of a failing result. Takes over the parameter
    // (null: it could not be made) and deletes it whatever happens.
    void query(ConfQueryParam* parameter);
    // Sends the local-setting query; the same ownership.
    void getLocal(SystemQueryParam* parameter);

    std::string queryString(const std::string& path);
    std::string queryDir(const std::string& path);
    std::string getLocalString(const std::string& key, bool perUser);
};

} // namespace ZarvelCorelib

#pragma once
// A handle obtained with CmAccess2, released with the handle release when it goes, so that
// every way out of a step gives back what the step obtained.

#include "CodeMeterRuntime.h"

#include <cstring>

namespace Zarvel {

// A zero-filled access block with its control field, naming the firm item `firmCode` of
// the container of `box` when a box is given.
inline CmAccessBlock accessBlock(uint32_t control, const CmBoxRecord* box = nullptr, uint32_t firmCode = 0) {
    CmAccessBlock block;
    std::memset(&block, 0, sizeof block);
    block.control = control;
    block.firmCode = firmCode;
    if (box != nullptr) {
        block.boxMask = box->boxMask;
        block.serialNumber = box->serialNumber;
    }
    return block;
}

class AccessHandle {
public:
    // Asks for the access; an empty handle (0) when the runtime refused it.
    AccessHandle(const CodeMeterRuntime& runtime, uint32_t control, const CmAccessBlock& block)
        : runtime_(runtime), handle_(runtime.access2(control, &block)) {}
    ~AccessHandle() { release(); }
    AccessHandle(const AccessHandle&) = delete;
    AccessHandle& operator=(const AccessHandle&) = delete;

    explicit operator bool() const { return handle_ != 0; }
    CmHandle get() const { return handle_; }

    // Releases the handle now (once).
    void release() {
        if (handle_ != 0)
            runtime_.release(handle_);
        handle_ = 0;
    }

private:
    const CodeMeterRuntime& runtime_;
    CmHandle handle_;
};

} // namespace Zarvel

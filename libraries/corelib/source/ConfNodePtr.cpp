#include "ConfNodePtr.h"

#include "ConfNode.h"

namespace ZarvelCorelib {

ConfNodePtr::ConfNodePtr(const ConfNodePtr& other) : node_(other.node_), count_(other.count_) {
    if (count_)
        ++*count_;
}

ConfNodePtr& ConfNodePtr::operator=(const ConfNodePtr& other) {
    if (count_ != other.count_) {
        // Take the new reference first so that releasing ours cannot free what we copy.
        if (other.count_)
            ++*other.count_;
        ConfNode* node = other.node_;
        int* count = other.count_;
        release();
        node_ = node;
        count_ = count;
    }
    return *this;
}

ConfNodePtr::~ConfNodePtr() {
    release();
}

void ConfNodePtr::release() {
    ConfNode* node = node_;
    int* count = count_;
    node_ = nullptr;
    count_ = nullptr;
    if (count && --*count == 0) {
        delete node;
        delete count;
    }
}

} // namespace ZarvelCorelib

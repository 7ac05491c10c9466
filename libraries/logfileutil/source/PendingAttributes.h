#pragma once
// Attribute values of one node, named in the order of a list, set in one step for
// converters that read them one by one from a line.
//
// While no trace entries are written, setting an attribute writes nothing, so setting the
// values later leaves the node as setting each when it was read; with trace entries each
// is set (and traced) when it is added. A caller sets the pending values before anything
// else sets an attribute of the node and before the node is read or left, also when a
// failure ends the line.

#include "Node.h"

#include <cstddef>
#include <string_view>

namespace Zarvel {

class PendingAttributes {
public:
    // The node handle and the names must outlive the values.
    template <std::size_t Count>
    PendingAttributes(Node& node, const Node::AttributeName (&names)[Count])
        : node_(node), names_(names), size_(Count), atOnce_(Node::isTracing()) {
        static_assert(Count <= most, "too many names");
    }

    // Whether the next value added is one of that name.
    bool nextIs(std::string_view name) const { return count_ < size_ && names_[count_].text() == name; }
    // The value of the next name; there must be one.
    void add(std::string_view value) {
        if (atOnce_)
            node_.setAttribute(names_[count_], value);
        else
            values_[count_] = value;
        ++count_;
    }
    // Sets the values added since the last call.
    void set() {
        if (!atOnce_ && count_ > done_)
            node_.setAttributes(names_ + done_, values_ + done_, count_ - done_);
        done_ = count_;
    }

private:
    static const std::size_t most = 8;

    Node& node_;
    const Node::AttributeName* const names_;
    const std::size_t size_;
    const bool atOnce_;
    std::string_view values_[most];
    std::size_t count_ = 0;
    std::size_t done_ = 0;
};

} // namespace Zarvel

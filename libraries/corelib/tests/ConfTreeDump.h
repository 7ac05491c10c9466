/*
 * Writes a node and then its children, depth first, into one string, so that two trees can be
 * compared as text and a failed expectation shows where they differ.
 */
#pragma once
// A readable text of a configuration tree for test expectations: one line per node,
// indented by depth, with type, value, list, separator and attributes.

#include "ConfNode.h"

#include <string>

namespace ZarvelTest {

// Keeps each node on one line. Quotes and backslashes stay as they are, so the text is for
// comparing, not for reading back.
inline std::string escapeForDump(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// An empty value is left out, while a list always shows its separator and brackets, even with no
// elements. Children follow in the order of getChildNames, two blanks deeper, so a changed order
// makes two dumps differ.
inline std::string dumpTree(const ZarvelCorelib::ConfNode& node, const std::string& indent = "") {
    std::string line = indent + node.getName() + " type=" + std::to_string(node.getType());
    if (!node.getValueText().empty())
        line += " value=\"" + escapeForDump(node.getValueText()) + "\"";
    if (node.getType() == ZarvelCorelib::ConfTypeList) {
        line += " sep=\"" + escapeForDump(std::string(1, node.getSeparator())) + "\" list=[";
        bool first = true;
        for (const std::string& element : node.getList()) {
            line += (first ? "\"" : ",\"") + escapeForDump(element) + "\"";
            first = false;
        }
        line += "]";
    }
    for (const auto& attribute : node.getAttributes())
        line += " @" + attribute.first + "=\"" + escapeForDump(attribute.second) + "\"";
    line += "\n";
    for (const std::string& child : node.getChildNames())
        line += dumpTree(*node.getChild(child), indent + "  ");
    return line;
}

} // namespace ZarvelTest

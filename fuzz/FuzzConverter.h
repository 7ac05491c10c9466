#pragma once
// What the dump-converter targets share: each input as the raw data log a converter reads,
// converted as its program converts one source file, and the node tree walked.

#include "FuzzScratch.h"

#include "Node.h"
#include "Probe.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace ZarvelFuzz {

// Reads the named attributes of the node and of every node below it, so that the whole
// tree is touched.
inline void walkTree(Zarvel::Node node, std::initializer_list<const char*> attributeNames) {
    for (const char* name : attributeNames)
        node.getAttribute(name);
    for (const Zarvel::Node& child : node.children(""))
        walkTree(child, attributeNames);
}

// Converts the input with a fresh Converter and walks the tree it made, reading the
// attributes the converter writes.
template <class Converter>
void convertInput(const std::uint8_t* data, std::size_t size,
                  std::initializer_list<const char*> attributeNames) {
    const std::string path = scratchFile("input.raw", data, size);
    Zarvel::Probe::clearRegistry();
    Converter converter;
    converter.setSourcePath(path);
    try {
        converter.parse();
    } catch (const ZarvelCorelib::Exception&) {
        // The file is failed, as its program fails it; the nodes added before stay.
    }
    Zarvel::Node root = converter.getRootNode();
    try {
        walkTree(root.root(), attributeNames);
    } catch (const ZarvelCorelib::Exception&) {
        // No root: nothing was added.
    }
}

} // namespace ZarvelFuzz

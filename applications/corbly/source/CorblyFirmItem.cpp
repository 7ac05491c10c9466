// The firm item behind a licence record, its product items' checkout times and the
// product item text of the record's product.

#include "AccessHandle.h"
#include "Corbly.h"
#include "StringTools.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Zarvel {

using ZarvelCorelib::ParamStream;
using ZarvelCorelib::StringTools::toString;

namespace {

// Entry-data kinds that carry nothing the dump shows.
bool isPassedOver(uint16_t kind) {
    return kind == 0x20 || kind == 0x40 || kind == 0x200;
}

} // namespace

// Completes the "FC=...; " text that networkDemo has begun, then goes through the firm's entries
// and leaves the product item text in productItemText_. networkDemo must have set sameFirm_ and
// cleared the text before the call. Checkout times are printed for all entries of the firm, not
// just the record's product: with products 11 and 12 and a time on 12, the record of 11 also gets
// that time in front of its "PC=11".
bool corbly::listFirmItem(uint32_t firm, int index, uint32_t product, uint16_t reference) {
    appLogger_.debug("corbly::listFirmItem: ** Starting List Firm Item **");
    if (index >= boxCount_) {
        appLogger_.error("corbly::listFirmItem: BoxIndex not in range.");
        return false;
    }
    if (boxCount_ == 0) {
        appLogger_.error("corbly::listFirmItem: No CmContainer found. Aborting.");
        return false;
    }
    const CmBoxRecord& box = boxList_[static_cast<std::size_t>(index)];

    AccessHandle firmItem(runtime_, CM_CONTROL_NONE, accessBlock(CM_CONTROL_FIRM_ITEM, &box, firm));
    if (!firmItem) {
        const int error = runtime_.lastError();
        // A firm item that the container does not hold goes to the log as debug and leaves no
        // error entry; other access failures are errors. Either way the caller still prints the
        // record, with an empty product item text.
        if (error == static_cast<int>(CM_ERROR_NO_FIRM_ITEM))
            appLogger_.debug("corbly::listFirmItem: Firm Item % is not existing in %-%. Aborting.",
                             ParamStream::of(toString(firm), int(box.boxMask), toString(box.serialNumber)));
        else
            appLogger_.error("corbly::listFirmItem: Error % in CmAccess2(CM_ACCESS_LOCAL).",
                             ParamStream::of(error));
        return false;
    }

    // Without a buffer the call just gives the number of entries. A 0 is ambiguous, so the last
    // error decides: nonzero means failure, zero means an empty firm item, for which the firm name
    // is still printed below.
    const int count = runtime_.getBoxContents(firmItem.get(), CM_CONTENTS_FLAGS, firm, &box, nullptr, 0);
    if (count == 0) {
        const int error = runtime_.lastError();
        if (error != 0) {
            appLogger_.error("corbly::listFirmItem: Error % in CmGetBoxContents() (returned 0). Aborting.",
                             ParamStream::of(error));
            return false;
        }
    }

    CmBoxEntry first;
    // The result of the next call is not looked at. Zeroing the entry first makes a failed fetch
    // read as an empty firm name and flags of 0, which ends the method below after "firmname=;".
    std::memset(&first, 0, sizeof first);
    runtime_.getBoxContents(firmItem.get(), CM_CONTENTS_FLAGS, firm, &box, &first, 1);
    if (appLogger_.isDebugEnabled())
        appLogger_.debug("corbly::listFirmItem: Firm Code % in %-% (Dependency: 0x%)",
                         ParamStream::of(toString(first.firmCode), toString(unsigned(box.boxMask)),
                                         toString(box.serialNumber), printfText("%02x", first.dependency)));
    const std::string firmItemText = bufferToString(first.firmItemText);
    // The name belongs to the first record of a run of records with the same firm; later ones go
    // straight to their "PC=" text. The line break here is what separates "FC=7; firmname=Firm
    // Seven;" from the record line.
    if (!sameFirm_)
        printDump("firmname=%s;\n", firmItemText.c_str());
    appLogger_.debug("corbly::listFirmItem: FirmItemText: %", ParamStream::of(firmItemText));
    if (first.flags == 0) {
        appLogger_.debug("corbly::listFirmItem: No Product Items found.");
        return true;
    }
    // A negative count gets here as well, and like zero it ends as a success.
    if (count <= 0) {
        firmItem.release();
        appLogger_.debug("corbly::listFirmItem: ** List Firm Item finished without errors **");
        return true;
    }

    std::vector<CmBoxEntry> entries(static_cast<std::size_t>(count));
    const int listed = runtime_.getBoxContents(firmItem.get(), CM_CONTENTS_FLAGS, firm, &box, entries.data(),
                                               static_cast<uint32_t>(count));
    // The list has to come back complete. With fewer entries than counted, the rest of the vector
    // would hold nothing from the runtime and the loop would read it as real entries.
    if (listed == 0 || listed != count) {
        appLogger_.error("corbly::listFirmItem: Error % in CmGetBoxContents() (returned %). Aborting.",
                         ParamStream::of(runtime_.lastError(), listed));
        return false;
    }
    appLogger_.debug("corbly::listFirmItem: Found % Prouct Items:", ParamStream::of(count));

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CmBoxEntry& entry = entries[i];
        if ((entry.flags & CM_ENTRY_HAS_PRODUCT_CODE) && appLogger_.isDebugEnabled())
            appLogger_.debug("corbly::listFirmItem: Found Product Code (dependency: 0x%): %",
                             ParamStream::of(printfText("%02x", unsigned(entry.productDependency)),
                                             toString(entry.productCode)));

        CmExtendedBoxEntry one;
        std::memset(&one, 0, sizeof one);
        // The return value of this call with room for one entry sizes the vector for the full
        // fetch. A negative value becomes an empty vector, and the comparison with count below
        // then decides.
        const int extendedCount =
            runtime_.getBoxContents2(firmItem.get(), CM_CONTENTS_FLAGS, firm, &box, &one, 1);
        std::vector<CmExtendedBoxEntry> extended(static_cast<std::size_t>(std::max(extendedCount, 0)));
        const int extendedListed =
            runtime_.getBoxContents2(firmItem.get(), CM_CONTENTS_FLAGS, firm, &box, extended.data(),
                                     static_cast<uint32_t>(extended.size()));
        // Both lists must have the same length, because index i is used for the plain entry and
        // for its extended one.
        if (extendedListed == 0 || extendedListed != count) {
            appLogger_.error("Error % in CmGetBoxContents2() (returned %). Aborting.",
                             ParamStream::of(runtime_.lastError(), extendedListed));
            return false;
        }
        // Only an entry the runtime delivered.
        if (i < extended.size() && (extended[i].flags & CM_ENTRY_HAS_CHECKOUT_TIME) &&
            extended[i].checkoutValid != 0) {
            const uint16_t* time = extended[i].checkoutTime;
            // No line break or separator follows, so the next text joins on directly, as in
            // "(UTC)PC=12".
            printDump("CheckoutTime=%04d-%02d-%02d %02d:%02d:%02d (UTC)", time[0], time[1], time[2], time[3],
                      time[4], time[5]);
        }
        // The record's product is passed, not the entry's, so its text is read again for each
        // entry. One successful pass is enough to keep the text, while a failed access ends the
        // loop and with it the checkout times of the entries after it.
        if (!listProductItem(box, firm, product, reference))
            return false;
    }

    firmItem.release();
    appLogger_.debug("corbly::listFirmItem: ** List Firm Item finished without errors **");
    return true;
}

// Opens the product by firm, product code and item reference, and copies its text into
// productItemText_. Entry data that is missing or cannot be read still returns true and leaves the
// text as it was.
bool corbly::listProductItem(const CmBoxRecord& box, uint32_t firm, uint32_t product, uint16_t reference) {
    CmAccessBlock block = accessBlock(CM_CONTROL_PRODUCT_ITEM, &box, firm);
    block.productCode = product;
    block.productOptions = CM_PRODUCT_ACCESS_OPTIONS;
    block.itemReference = reference;
    AccessHandle productItem(runtime_, CM_CONTROL_NONE, block);
    if (!productItem) {
        appLogger_.error("corbly::listProductItem: Error % in CmAccess2(CM_ACCESS_LOCAL) of %:%.",
                         ParamStream::of(runtime_.lastError(), toString(firm), toString(product)));
        return false;
    }

    std::vector<unsigned char> state(CM_PRODUCT_STATE_SIZE);
    // Just the success of this read matters, as the bytes are not used further on. A failure ends
    // the record's walk without a log entry of its own.
    if (runtime_.getInfo(productItem.get(), CM_INFO_PRODUCT_STATE, state.data(), CM_PRODUCT_STATE_SIZE) == 0)
        return false;

    const int size = runtime_.getInfo(productItem.get(), CM_INFO_ENTRY_DATA, state.data(), 0);
    // Sizes are in bytes and are rounded down to whole records: a size of two and a half records
    // makes room for two, a negative one for none.
    std::vector<CmEntryData> data(static_cast<std::size_t>(std::max(size, 0)) / sizeof(CmEntryData));
    const int delivered = runtime_.getInfo(productItem.get(), CM_INFO_ENTRY_DATA, data.data(),
                                           static_cast<uint32_t>(data.size() * sizeof(CmEntryData)));
    if (delivered == 0) {
        const int error = runtime_.lastError();
        // A product without entry data is normal and stays out of the log.
        if (error != static_cast<int>(CM_ERROR_NO_ENTRY_DATA))
            appLogger_.error("corbly::listProductItem: Error % in CmGetInfo(CM_GEI_ENTRYDATA) of %:%.",
                             ParamStream::of(error, toString(firm), toString(product)));
    }
    // Only the records the runtime delivered.
    data.resize(
        std::min(data.size(), static_cast<std::size_t>(std::max(delivered, 0)) / sizeof(CmEntryData)));
    // The order of the records counts. A later text record replaces an earlier one, and a record
    // of another kind, unless passed over, logs the text known at that moment.
    for (const CmEntryData& record : data) {
        if (record.kind == CM_DATA_PRODUCT_ITEM_TEXT)
            productItemText_ = bufferToString(record.text);
        else if (!isPassedOver(record.kind))
            appLogger_.debug(productItemText_);
    }
    return true;
}

} // namespace Zarvel

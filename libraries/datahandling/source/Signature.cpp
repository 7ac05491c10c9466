#include "Signature.h"

#include "SignatureKeys.h"

namespace ZarvelCorelib {
namespace Crypto {

Signature::Signature(int digestMethod, bool ownStartState)
    : digestMethod_(digestMethod), ownStartState_(ownStartState) {
    reset();
}

void Signature::reset() {
    hshValue_ = 0;
    md5_.restart(Md5::standardStartWords());
    digested_ = false;
    finalised_ = false;
    started_ = false;
}

void Signature::start() {
    if (started_)
        return;
    if (digestMethod_ == 1) {
        hshMultiplier_ = SignatureKeys::current().hshMultiplier();
    } else if (ownStartState_) {
        md5_.restart(SignatureKeys::current().md5Start());
    } else {
        md5_.restart(Md5::standardStartWords());
    }
    started_ = true;
}

void Signature::digest(const std::string& text) {
    digest(text.data(), text.size());
}

void Signature::digest(const char* data, std::size_t size) {
    switch (digestMethod_) {
    case 0:
        return;
    case 1:
        start();
        for (std::size_t n = 0; n < size; ++n) {
            // Each byte counts as a signed 8-bit number.
            auto byte = std::int64_t(static_cast<signed char>(data[n]));
            hshValue_ = hshValue_ * hshMultiplier_ + std::uint64_t(byte);
        }
        break;
    case 2:
        if (finalised_)
            throw Digest_AlreadyFinalized("", ZARVEL_LOGSRC);
        start();
        md5_.update(data, size);
        break;
    default:
        throw Digest_NoMethod("", ZARVEL_LOGSRC);
    }
    digested_ = true;
}

std::string Signature::signature(int cipherMethod, bool withPrefix) {
    if (!digested_ || (digestMethod_ != 1 && digestMethod_ != 2))
        throw Signature_NoDigest("", ZARVEL_LOGSRC);
    Bytes digestBytes;
    if (digestMethod_ == 1) {
        std::string decimal = std::to_string(hshValue_);
        digestBytes.assign(decimal.begin(), decimal.end());
    } else {
        if (!finalised_) {
            md5Result_ = md5_.finish();
            finalised_ = true;
        }
        digestBytes.assign(md5Result_.begin(), md5Result_.end());
    }
    const Bytes enciphered = encrypt(digestBytes, cipherMethod);
    std::string text;
    if (withPrefix) {
        text = cipherName(cipherMethod);
        text += '(';
        text += digestName(digestMethod_);
        text += "):";
    }
    appendHex(enciphered, text);
    return text;
}

} // namespace Crypto
} // namespace ZarvelCorelib

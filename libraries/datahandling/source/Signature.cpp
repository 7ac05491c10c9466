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
    startKeys_ = nullptr;
}

void Signature::start() {
    if (started_)
        return;
    // Only the own start words and the HSH multiplier come from the key file.
    startKeys_ = digestMethod_ == 1 || ownStartState_ ? &SignatureKeys::current() : nullptr;
    if (digestMethod_ == 1)
        hshMultiplier_ = startKeys_->hshMultiplier();
    else
        md5_.restart(ownStartState_ ? startKeys_->md5Start() : Md5::standardStartWords());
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

std::string Signature::signature(int cipherMethod, bool withPrefix, const SignatureKeys* keys) {
    if (!digested_ || (digestMethod_ != 1 && digestMethod_ != 2))
        throw Signature_NoDigest("", ZARVEL_LOGSRC);
    // The digest bytes: the HSH value's decimal digits, or the MD5 result.
    std::uint8_t digestBytes[digestPlainLimit];
    std::size_t digestSize = 0;
    if (digestMethod_ == 1) {
        const std::string decimal = std::to_string(hshValue_);
        digestSize = decimal.size();
        std::copy(decimal.begin(), decimal.end(), digestBytes);
    } else {
        if (!finalised_) {
            md5Result_ = md5_.finish();
            finalised_ = true;
        }
        digestSize = md5Result_.size();
        std::copy(md5Result_.begin(), md5Result_.end(), digestBytes);
    }
    std::string text;
    // Room for the longest prefix and the hex digits of a cipher's result.
    text.reserve(16 + 2 * digestCipherRoom);
    if (withPrefix) {
        text += cipherName(cipherMethod);
        text += '(';
        text += digestName(digestMethod_);
        text += "):";
    }
    // The ciphers go without taking memory; no cipher and an unknown one as encrypt has them.
    if (cipherMethod >= 1 && cipherMethod <= 3) {
        std::uint8_t enciphered[digestCipherRoom];
        const SignatureKeys& cipherKeys = keys != nullptr ? *keys : SignatureKeys::current();
        appendHex(enciphered, encryptInto(digestBytes, digestSize, cipherMethod, cipherKeys, enciphered),
                  text);
    } else {
        appendHex(encrypt(Bytes(digestBytes, digestBytes + digestSize), cipherMethod), text);
    }
    return text;
}

} // namespace Crypto
} // namespace ZarvelCorelib

#pragma once
// A running digest over a sequence of texts and the signature text made from it.
//
// Digest methods: 0 none (feeding does nothing), 1 HSH (64-bit multiply-and-add value),
// 2 MD5 (standard start words, or the system's own ones from the signature key file).
// Set the digest method and the start-state flag, then call reset before each new
// signature; feed texts with digest and take the result with signature.

#include "Crypto.h"
#include "Md5.h"

#include <cstdint>
#include <string>

namespace ZarvelCorelib {
namespace Crypto {

class Signature {
public:
    ZARVEL_ERROR_CLASS(Digest_NoMethod);
    ZARVEL_ERROR_CLASS(Digest_AlreadyFinalized);
    ZARVEL_ERROR_CLASS(Signature_NoDigest);

    explicit Signature(int digestMethod = 0, bool ownStartState = false);

    void setDigestMethod(int method) { digestMethod_ = method; }
    int digestMethod() const { return digestMethod_; }
    void setOwnStartState(bool own) { ownStartState_ = own; }
    bool ownStartState() const { return ownStartState_; }

    // Starts a new signature: nothing digested.
    void reset();

    // Feeds the bytes of text (NUL bytes included).
    void digest(const std::string& text);
    void digest(const char* data, std::size_t size);

    // Finishes the digest, enciphers it with cipherMethod and returns the upper-case hex
    // text, with withPrefix preceded by cipher name, "(", digest name and "):". May be
    // called more than once. The cipher takes the given keys, or those of the key file in
    // use (SignatureKeys::current) when none are given.
    std::string signature(int cipherMethod, bool withPrefix, const SignatureKeys* keys = nullptr);

    // The keys of the key file that this signature's start took (for the own start words or
    // the HSH multiplier); null when it took none.
    const SignatureKeys* startKeys() const { return startKeys_; }

private:
    // Takes the start values that come from the key file when the first text of a
    // signature is fed, so that reset itself never fails.
    void start();

    int digestMethod_;
    std::uint64_t hshValue_ = 0;
    Md5 md5_;
    bool ownStartState_;
    bool digested_ = false;
    bool finalised_ = false;
    Md5::Result md5Result_{};
    bool started_ = false;
    std::uint64_t hshMultiplier_ = 0;
    const SignatureKeys* startKeys_ = nullptr;
};

} // namespace Crypto
} // namespace ZarvelCorelib

/*
 * Lets callers use one object for plain and gzip files. The constructor picks the kind from the
 * name alone and creates one implementation object, which stays for the object's lifetime.
 * Opening, reading, writing, seeking and the state queries then pass a small generic lambda
 * through dispatch, which runs it on that object or returns the fallback when there is none. No
 * stream is opened on construction, so one of the open calls has to come before reading or
 * writing.
 */
#include "File.h"

#include "BasicFile.h"
#include "StringTools.h"
#include "ZFile.h"

#include <new>

namespace ZarvelCorelib {

namespace {

// Each bit is tested on its own against getMode(), so a mode with both set, such as 6, answers yes
// to isReadable and isWritable.
const int modeReadableBit = 2;
const int modeWritableBit = 4;

} // namespace

File::File(const std::string& path) : kind_(kindFromName(path)) {
    // With nothrow, a failed allocation leaves both pointers null instead of throwing; dispatch
    // then answers with its fallbacks.
    if (kind_ == kindGzip)
        gzip_.reset(new (std::nothrow) ZFile(path));
    else
        plain_.reset(new (std::nothrow) BasicFile(path));
}

File::~File() {
    close();
}

int File::kindFromName(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return kindPlain;
    // "logs.tar.GZ" gives "gz" and so 2, while "dir.gz/data" gives "gz/data" and so 1, because
    // separators are not looked at.
    return StringTools::toLowerCopy(path.substr(dot + 1)) == "gz" ? kindGzip : kindPlain;
}

const ZarvelPlatform::FileStatus* File::gzipStatus() const {
    if (!gzip_ || gzip_->openedStatus().kind != ZarvelPlatform::FileKind::Regular)
        return nullptr;
    return &gzip_->openedStatus();
}

template <typename Result, typename Operation>
Result File::dispatch(Operation operation, Result fallback) const {
    // The lambda is compiled for both classes, so a member called through here must exist in
    // BasicFile and ZFile alike. A const unique_ptr still yields a non-const object, which lets
    // const queries share this path.
    if (plain_)
        return operation(*plain_);
    if (gzip_)
        return operation(*gzip_);
    return fallback;
}

bool File::openRead() {
    return dispatch([](auto& file) { return file.openRead(); }, false);
}

bool File::openReadRegular() {
    return dispatch([](auto& file) { return file.openReadRegular(); }, false);
}

bool File::openWrite() {
    return dispatch([](auto& file) { return file.openWrite(); }, false);
}

bool File::openAppend() {
    return dispatch([](auto& file) { return file.openAppend(); }, false);
}

bool File::close() {
    return dispatch([](auto& file) { return file.close(); }, false);
}

bool File::isReadable() const {
    return dispatch([](auto& file) { return (file.getMode() & modeReadableBit) != 0; }, false);
}

bool File::isWritable() const {
    return dispatch([](auto& file) { return (file.getMode() & modeWritableBit) != 0; }, false);
}

bool File::isEof() const {
    return dispatch([](auto& file) { return file.isEofOrError(); }, false);
}

bool File::isError() const {
    return dispatch([](auto& file) { return file.isError(); }, false);
}

bool File::readChar(char& ch) {
    return dispatch([&](auto& file) { return file.readChar(ch); }, false);
}

bool File::readLine(std::string& text, char delimiter) {
    return dispatch([&](auto& file) { return file.readLine(text, delimiter); }, false);
}

bool File::writeChar(char ch) {
    return dispatch([&](auto& file) { return file.writeChar(ch); }, false);
}

bool File::writeString(const std::string& text) {
    return dispatch([&](auto& file) { return file.writeString(text); }, false);
}

bool File::flush() {
    return dispatch([](auto& file) { return file.flush(); }, false);
}

bool File::seek(int64_t position) {
    return dispatch([&](auto& file) { return file.seek(position); }, false);
}

bool File::seekBackFromEnd(int64_t offset) {
    return dispatch([&](auto& file) { return file.seekBackFromEnd(offset); }, false);
}

int64_t File::tell() const {
    // The fallback 0 looks the same as a position at the start of the file.
    return dispatch([](auto& file) { return file.tell(); }, int64_t{0});
}

std::string File::getPath() const {
    return dispatch([](auto& file) { return file.getPath(); }, std::string());
}

int64_t File::getLineNumber() const {
    return dispatch([](auto& file) { return file.getLineNumber(); }, int64_t{0});
}

} // namespace ZarvelCorelib

#pragma once
// Root of every error of the framework: a message template ("@id{text};" sections with
// "%" placeholders), the placeholder values, the source records of the places it was
// raised and passed on, and the exceptions it wraps.

#include "ParamStream.h"

#include <string>
#include <vector>

namespace ZarvelCorelib {

class Exception {
public:
    Exception();
    explicit Exception(const std::string& messageTemplate);
    Exception(const std::string& messageTemplate, const std::string& source);
    Exception(const std::string& messageTemplate, const ParamStream& parameters);
    Exception(const std::string& messageTemplate, const std::string& source, const ParamStream& parameters);
    // Wraps an exception: empty template, the inner exception nested, the record as first source.
    Exception(const std::string& source, const Exception& inner);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    virtual ~Exception();

    // The shown message: optionally the class name and ":", then a blank and the filled
    // text of the template, then each nested exception's message on a line of its own.
    std::string getMessage(bool showClassName) const;
    std::u16string getMessageW(bool showClassName) const;

    void addSource(const std::string& sourceRecord);
    // Every source record, oldest first, joined without separator.
    std::string getSources() const;
    // The raw template followed directly by the source records.
    std::string getLogText() const;

    const std::string& getClassName() const { return className_; }
    const std::string& getTemplate() const { return template_; }
    const std::u16string& getTemplateW() const { return templateW_; }
    const ParamStream& getParameters() const { return parameters_; }
    const std::vector<std::string>& getSourceList() const { return sources_; }
    const std::vector<Exception>& getNested() const { return nested_; }

    // The text of a template without ids, braces and section separators.
    static std::string extractText(const std::string& messageTemplate);
    static std::u16string extractText(const std::u16string& messageTemplate);

protected:
    void setClassName(const std::string& name) { className_ = name; }

private:
    std::string className_;
    std::string template_;
    std::u16string templateW_;
    ParamStream parameters_;
    std::vector<std::string> sources_;
    std::vector<Exception> nested_;
};

// One source record: ` @logsrc{file="NAME" line=N};`, NAME being the file name without
// its directories.
std::string makeLogSrc(const char* sourcePath, unsigned line);

// The template of every out-of-memory error.
extern const char* const outOfMemoryTemplate;

// Builds an error of class E raised at `source` with the template and placeholder values.
template <class E, typename... Values>
E makeError(const std::string& source, const std::string& messageTemplate, const Values&... values) {
    return E(messageTemplate, source, ParamStream::of(values...));
}

} // namespace ZarvelCorelib

// The source record of the current line.
#define ZARVEL_LOGSRC ::ZarvelCorelib::makeLogSrc(__FILE__, __LINE__)

// Declares an error class (nested where it is used) derived from Exception, with the
// constructors of Exception, whose class-name text is its own unqualified name.
#define ZARVEL_ERROR_CLASS(Name)                                                                             \
    class Name : public ::ZarvelCorelib::Exception {                                                         \
    public:                                                                                                  \
        Name() : ::ZarvelCorelib::Exception() { setClassName(#Name); }                                       \
        explicit Name(const std::string& messageTemplate) : ::ZarvelCorelib::Exception(messageTemplate) {    \
            setClassName(#Name);                                                                             \
        }                                                                                                    \
        Name(const std::string& messageTemplate, const std::string& source)                                  \
            : ::ZarvelCorelib::Exception(messageTemplate, source) {                                          \
            setClassName(#Name);                                                                             \
        }                                                                                                    \
        Name(const std::string& messageTemplate, const ::ZarvelCorelib::ParamStream& parameters)             \
            : ::ZarvelCorelib::Exception(messageTemplate, parameters) {                                      \
            setClassName(#Name);                                                                             \
        }                                                                                                    \
        Name(const std::string& messageTemplate, const std::string& source,                                  \
             const ::ZarvelCorelib::ParamStream& parameters)                                                 \
            : ::ZarvelCorelib::Exception(messageTemplate, source, parameters) {                              \
            setClassName(#Name);                                                                             \
        }                                                                                                    \
        Name(const std::string& source, const ::ZarvelCorelib::Exception& inner)                             \
            : ::ZarvelCorelib::Exception(source, inner) {                                                    \
            setClassName(#Name);                                                                             \
        }                                                                                                    \
        Name(const Name& other) = default;                                                                   \
        Name& operator=(const Name& other) = default;                                                        \
    }

// Throws error class ErrorClass with a template, the source record of this line and the
// placeholder values: ZARVEL_THROW(Thread::Start_FailedToStart, "@thread.start...{...%};", id);
#define ZARVEL_THROW(ErrorClass, ...) throw ::ZarvelCorelib::makeError<ErrorClass>(ZARVEL_LOGSRC, __VA_ARGS__)

namespace ZarvelCorelib {

// Out of memory where no component has an error class of its own.
ZARVEL_ERROR_CLASS(OutOfMemory);

} // namespace ZarvelCorelib

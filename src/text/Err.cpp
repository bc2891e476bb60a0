#include "text/Err.h"

#include <new>

namespace morvane {

namespace {

thread_local const ErrRecord* tCurrent = nullptr;

const ErrRecord& NoError() {
    static const ErrRecord none;
    return none;
}

}  // namespace

Text StandardDescription(std::int32_t number) {
    switch (number) {
    case errc::InvalidCall: return u"Invalid procedure call or argument";
    case errc::Overflow: return u"Overflow";
    case errc::OutOfMemory: return u"Out of memory";
    case errc::SubscriptRange: return u"Subscript out of range";
    case errc::InternalError: return u"Internal error";
    case errc::FileNotFound: return u"File not found";
    case errc::DeviceIo: return u"Device I/O error";
    case errc::FileAlreadyExists: return u"File already exists";
    case errc::DiskFull: return u"Disk full";
    case errc::TooManyFiles: return u"Too many files";
    case errc::PermissionDenied: return u"Permission denied";
    case errc::PathFileAccess: return u"Path/File access error";
    case errc::PathNotFound: return u"Path not found";
    case errc::ObjectNotSet: return u"Object variable or With block variable not set";
    case errc::InvalidUseOfNull: return u"Invalid use of Null";
    case errc::NotValidPassword: return u"Not a valid password.";
    case errc::InvalidOperation: return u"Invalid operation.";
    default: return {};
    }
}

VbError::VbError(ErrRecord record) : std::runtime_error(TextToUtf8(record.Description)), mRecord(std::move(record)) {}

void Raise(std::int32_t number, Text source, Text description) {
    if (description.empty()) {
        description = StandardDescription(number);
    }
    throw VbError(ErrRecord{number, std::move(source), std::move(description)});
}

ErrRecord RecordOfCurrentException() {
    try {
        throw;
    } catch (const VbError& e) {
        return e.Record();
    } catch (const std::bad_alloc&) {
        return ErrRecord{errc::OutOfMemory, u"Morvane", StandardDescription(errc::OutOfMemory)};
    } catch (const std::exception& e) {
        return ErrRecord{errc::InternalError, u"Morvane", Utf8ToText(e.what())};
    } catch (...) {
        return ErrRecord{errc::InternalError, u"Morvane", StandardDescription(errc::InternalError)};
    }
}

const ErrRecord& ErrCurrent() noexcept { return tCurrent != nullptr ? *tCurrent : NoError(); }

ErrHandling::ErrHandling(ErrRecord record) : mPrevious(tCurrent), mRecord(std::move(record)) { tCurrent = &mRecord; }

ErrHandling::~ErrHandling() { tCurrent = mPrevious; }

}  // namespace morvane

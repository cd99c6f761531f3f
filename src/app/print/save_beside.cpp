#include "app/print/save_beside.hpp"

#include <cerrno>

#include "common/file_target.hpp"

namespace kolvaro::app {

namespace {

QString german(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString path_string(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

}  // namespace

SaveBeside::SaveBeside(const std::filesystem::path& target, bool write_in_place_fallback)
    : target_(target), file_(path_string(target)) {
    if (const std::string reason = unwritable_target_reason(target_); !reason.empty()) {
        problem_ = german(reason);
        return;
    }
    file_.setDirectWriteFallback(write_in_place_fallback);
    errno = 0;
    if (!file_.open(QIODevice::WriteOnly)) failed_with_errno(errno);
}

void SaveBeside::failed_with_errno(int error) {
    if (!problem_.isEmpty()) return;
    // Qt's own texts are English; the error code of the call that failed is still in errno.
    problem_ = german(write_failure_reason(error != 0 ? error : EIO));
    file_.cancelWriting();
}

bool SaveBeside::write(std::string_view piece) {
    if (!ok()) return false;
    errno = 0;
    const auto size = static_cast<qint64>(piece.size());
    if (file_.write(piece.data(), size) != size) {
        failed_with_errno(errno);
        return false;
    }
    return true;
}

void SaveBeside::fail(const QString& reason) {
    if (!problem_.isEmpty()) return;
    problem_ = reason;
    file_.cancelWriting();
}

bool SaveBeside::commit() {
    if (!ok()) return false;
    if (const std::string reason = unwritable_target_reason(target_); !reason.empty()) {
        problem_ = german(reason);
        file_.cancelWriting();
        return false;
    }
    errno = 0;
    if (!file_.commit()) {
        const int error = errno;
        problem_ = german(write_failure_reason(error != 0 ? error : EIO));
        return false;
    }
    return true;
}

}  // namespace kolvaro::app

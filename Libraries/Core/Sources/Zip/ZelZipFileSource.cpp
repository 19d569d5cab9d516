/*
 * Lets libzip read and write an archive through a stdio FILE that its owner opened and will close.
 * CreateSource registers Callback with this object, and Callback passes each libzip command to
 * Handle, which does the file work or hands it to Stat and Seek. Failures are kept in error_, from
 * which libzip fetches them with ZIP_SOURCE_ERROR. Reading and writing share the one position of
 * the FILE, and both the object and the FILE must outlive the source.
 */
#include "Zip/ZelZipFileSource.h"

#include <cerrno>

#include <sys/stat.h>

namespace Zel {

ZipFileSource::ZipFileSource(std::FILE* file) noexcept : file_(file)
{
    zip_error_init(&error_);
}

ZipFileSource::~ZipFileSource()
{
    zip_error_fini(&error_);
}

zip_source_t* ZipFileSource::CreateSource(zip_error_t* error) noexcept
{
    // libzip keeps the plain pointer to this object, so it must not be moved or destroyed while
    // the source is in use. On failure the result is null and error is filled.
    return zip_source_function_create(&ZipFileSource::Callback, this, error);
}

zip_int64_t ZipFileSource::Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    return static_cast<ZipFileSource*>(self)->Handle(data, length, command);
}

zip_int64_t ZipFileSource::Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) noexcept
{
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        // The list ends with -1, as the function takes a variable number of arguments. libzip
        // relies on this answer, so it has to stay in step with the cases below.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_ACCEPT_EMPTY, ZIP_SOURCE_BEGIN_WRITE,
                                              ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE,
                                              ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0; // an empty file is not an archive
    case ZIP_SOURCE_STAT:
        return Stat(data, length);
    case ZIP_SOURCE_OPEN: {
        struct stat status {};
        if (fstat(fileno(file_), &status) != 0) {
            return Fail(ZIP_ER_OPEN, errno);
        }
        // The size at opening is the bound that Seek uses for reading, so a read seek needs an
        // earlier open.
        readSize_ = static_cast<zip_uint64_t>(status.st_size);
        if (fseeko(file_, 0, SEEK_SET) != 0) {
            return Fail(ZIP_ER_SEEK, errno);
        }
        return 0;
    }
    case ZIP_SOURCE_READ: {
        const size_t read = std::fread(data, 1, length, file_);
        // A short read at the end of the file is no failure; 0 bytes tell libzip that the data has
        // ended. Only the stream's error flag separates the two.
        if (read < length && std::ferror(file_) != 0) {
            return Fail(ZIP_ER_READ, errno);
        }
        return static_cast<zip_int64_t>(read);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_SEEK:
        return Seek(data, length, false);
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_TELL_WRITE: {
        const off_t offset = ftello(file_);
        return offset < 0 ? Fail(ZIP_ER_TELL, errno) : static_cast<zip_int64_t>(offset);
    }
    case ZIP_SOURCE_BEGIN_WRITE:
        // Set before the seek and not reset by a rollback. It stays false when libzip drops an
        // archive without entries, since no write is begun then.
        written_ = true;
        return fseeko(file_, 0, SEEK_SET) == 0 ? 0 : Fail(ZIP_ER_SEEK, errno);
    case ZIP_SOURCE_WRITE: {
        const size_t written = std::fwrite(data, 1, length, file_);
        // A partial write counts as a failure, as libzip would otherwise go on with a gap in the
        // archive.
        return written == length ? static_cast<zip_int64_t>(written) : Fail(ZIP_ER_WRITE, errno);
    }
    case ZIP_SOURCE_SEEK_WRITE:
        return Seek(data, length, true);
    case ZIP_SOURCE_COMMIT_WRITE:
        return std::fflush(file_) == 0 ? 0 : Fail(ZIP_ER_WRITE, errno);
    case ZIP_SOURCE_ROLLBACK_WRITE:
        // The file was truncated when it was opened; there is nothing to restore.
        return 0;
    case ZIP_SOURCE_REMOVE:
        // Asked for an archive without entries; its owner writes the empty archive.
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
    case ZIP_SOURCE_FREE:
        return 0; // the owner keeps this object and the file
    default:
        return Fail(ZIP_ER_OPNOTSUPP, 0);
    }
}

zip_int64_t ZipFileSource::Stat(void* data, zip_uint64_t length) noexcept
{
    auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
    if (stat == nullptr) {
        // The macro has already put the error for a too small buffer into error_, so Fail is not
        // called.
        return -1;
    }
    struct stat status {};
    if (fstat(fileno(file_), &status) != 0) {
        return Fail(ZIP_ER_READ, errno);
    }
    zip_stat_init(stat);
    stat->size = static_cast<zip_uint64_t>(status.st_size);
    stat->mtime = status.st_mtime;
    stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    // On success libzip expects the number of bytes filled in, not 0.
    return sizeof(zip_stat_t);
}

zip_int64_t ZipFileSource::Seek(void* data, zip_uint64_t length, bool forWriting) noexcept
{
    auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error_);
    if (args == nullptr) {
        return -1;
    }
    if (!forWriting) {
        // Reading stays inside the archive as it was opened.
        const off_t current = ftello(file_);
        if (current < 0) {
            return Fail(ZIP_ER_TELL, errno);
        }
        const zip_int64_t offset =
            zip_source_seek_compute_offset(static_cast<zip_uint64_t>(current), readSize_, data, length, &error_);
        if (offset < 0) {
            return -1;
        }
        return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : Fail(ZIP_ER_SEEK, errno);
    }
    // Writing has no such bound, since the archive is still growing; offset and origin go to
    // fseeko as they came.
    return fseeko(file_, static_cast<off_t>(args->offset), args->whence) == 0 ? 0 : Fail(ZIP_ER_SEEK, errno);
}

// Returns -1, libzip's sign of failure, so that a case can record the error and return in one
// expression. A later failure replaces the one kept before.
zip_int64_t ZipFileSource::Fail(int zipError, int systemError) noexcept
{
    zip_error_set(&error_, zipError, systemError);
    return -1;
}

} // namespace Zel

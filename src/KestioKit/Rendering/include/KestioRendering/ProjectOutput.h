#pragma once

#include <KestioFiles/FileIdentity.h>
#include <KestioFiles/UniqueFd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace kestio {

// An agent's output file: a requested location checked to be a file name in an existing
// folder outside the recording library, with that folder held open by a descriptor so a
// later swap of the path cannot redirect the result, and published by linking the written
// file's own inode inside the held folder, which never replaces anything. Failures are
// ProjectCommandError values ("invalid_output", "output_exists", "output_failed"). Owns the folder
// descriptor, closed when the object goes away. Used by one command at a time, on any one thread.
class ProjectOutput final
{
public:
    // A temporary file created inside the held folder for the writer that produces the
    // output: unnamed (O_TMPFILE), so a crash leaves nothing behind, or where the file system
    // refuses that, named and created exclusively without following links. Writers write
    // through the descriptor.
    struct Temporary
    {
        // The folder's resolved path plus the temporary name; empty for an unnamed file.
        std::filesystem::path path;
        UniqueFd fd;
    };

    // `url` is the requested output, an absolute path; `libraryRoot` the recording library.
    ProjectOutput(const std::filesystem::path &url, const std::filesystem::path &libraryRoot);

    ProjectOutput(const ProjectOutput &) = delete;
    ProjectOutput &operator=(const ProjectOutput &) = delete;

    // The resolved parent folder plus the requested name.
    const std::filesystem::path &url() const { return m_url; }
    int directory() const { return m_directory.get(); }
    const std::filesystem::path &libraryRoot() const { return m_libraryRoot; }

    // Creates an unnamed file in the held folder, or where refused ".kestio-<UUID>.<extension>"
    // (mode 0666 before the umask). Failure: "output_failed", the cause (ENOSPC, EDQUOT, ...)
    // in its detail.
    Temporary createTemporary(std::string_view extension) const;
    // Removes a named temporary file of the held folder by its name; failures are ignored.
    // An unnamed one goes with its descriptor.
    void removeTemporary(const Temporary &temporary) const;

    // Checks the folder again, then publishes exactly the file of the temporary's
    // descriptor under the output name, never replacing anything; a named temporary must lie
    // in the held folder and still be named as created ("output_failed" when it was swapped).
    // The temporary file stays where it is on failure.
    void publish(const Temporary &temporary) const;

private:
    void validateDirectory() const;

    std::filesystem::path m_url;
    UniqueFd m_directory;
    std::filesystem::path m_libraryRoot;
};

} // namespace kestio

#include "KestioRendering/ProjectOutput.h"

#include <KestioDomain/ProjectCommandError.h>
#include <KestioDomain/Uuid.h>
#include <KestioFiles/FileOperations.h>

#include <optional>
#include <system_error>

#include <unistd.h>

namespace kestio {

namespace {

namespace fs = std::filesystem;

constexpr const char *kInvalidOutput = "invalid_output";

ProjectCommandError invalidOutput(const char *message)
{
    return ProjectCommandError(kInvalidOutput, message);
}

ProjectCommandError outputExists()
{
    return ProjectCommandError("output_exists", "输出路径已存在，请选择新文件。");
}

ProjectCommandError outputFailed(std::string detail = {})
{
    return ProjectCommandError("output_failed", "无法发布输出文件。", std::move(detail));
}

// A file name in a folder: an absolute path, no trailing slash, no NUL, and a last
// component that names a file.
bool isFileLocation(const fs::path &url)
{
    const std::string &text = url.native();
    if (!url.is_absolute() || text.ends_with('/') || text.find('\0') != std::string::npos) {
        return false;
    }
    const std::string name = url.filename().string();
    return !name.empty() && name != "." && name != ".." && name != "/";
}

fs::path resolvedOrAsGiven(const fs::path &path)
{
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

} // namespace

ProjectOutput::ProjectOutput(const fs::path &url, const fs::path &libraryRoot)
{
    if (!isFileLocation(url)) {
        throw invalidOutput("请指定输出文件的路径。");
    }
    std::error_code error;
    const fs::path parent = fs::canonical(url.parent_path(), error);
    if (error) {
        throw invalidOutput("无法打开输出目录。");
    }
    try {
        m_directory = files::openDirectory(parent);
    } catch (const std::system_error &) {
        throw invalidOutput("无法打开输出目录。");
    }
    m_libraryRoot = resolvedOrAsGiven(libraryRoot);
    m_url = parent / url.filename();

    validateDirectory();

    std::optional<files::FileIdentity> existing;
    try {
        existing = files::lookupAt(m_directory.get(), m_url.filename().string());
    } catch (const std::system_error &) {
        throw invalidOutput("无法检查输出路径。");
    }
    if (existing) {
        throw outputExists();
    }
}

void ProjectOutput::validateDirectory() const
{
    std::optional<fs::path> current;
    try {
        current = files::currentPath(m_directory.get());
    } catch (const std::system_error &) {
    }
    // A removed folder is as unavailable as one whose path cannot be read.
    if (!current) {
        throw invalidOutput("输出目录已不可用。");
    }

    bool sameFolder = false;
    try {
        sameFolder = files::identityOf(m_url.parent_path()) == files::identityOf(m_directory.get());
    } catch (const std::system_error &) {
    }
    if (!sameFolder) {
        throw invalidOutput("输出目录的位置已变化。");
    }

    files::Containment where = files::Containment::Outside;
    try {
        const files::FileIdentity root = files::identityOf(m_libraryRoot);
        where = files::containment(m_directory.get(), root);
    } catch (const std::system_error &e) {
        // Nothing can lie inside a library root that does not exist.
        if (e.code() != std::errc::no_such_file_or_directory) {
            throw invalidOutput("无法核对输出目录与录制库的位置。");
        }
    }
    if (where != files::Containment::Outside) {
        throw invalidOutput("请将文件保存在 Kestio 录制库之外。");
    }
}

ProjectOutput::Temporary ProjectOutput::createTemporary(std::string_view extension) const
{
    validateDirectory();
    Temporary temporary;
    try {
        if (std::optional<UniqueFd> unnamed = files::createUnnamedAt(m_directory.get(), 0666)) {
            temporary.fd = std::move(*unnamed);
            return temporary;
        }
        std::string name = ".kestio-" + Uuid::random().text();
        if (!extension.empty()) {
            name += ".";
            name += extension;
        }
        temporary.fd = files::createExclusiveAt(m_directory.get(), name, 0666);
        temporary.path = m_url.parent_path() / name;
    } catch (const std::system_error &e) {
        throw outputFailed(files::causeOf(e));
    }
    return temporary;
}

void ProjectOutput::removeTemporary(const Temporary &temporary) const
{
    const std::string name = temporary.path.filename().string();
    if (!name.empty()) {
        ::unlinkat(m_directory.get(), name.c_str(), 0);
    }
}

void ProjectOutput::publish(const Temporary &temporary) const
{
    validateDirectory();
    if (temporary.path.empty()) {
        // Made in the held folder itself: nobody else could have named or swapped it.
        if (temporary.fd.get() < 0) {
            throw outputFailed();
        }
        try {
            files::linkUnnamedAt(temporary.fd.get(), m_directory.get(), m_url.filename().string());
        } catch (const std::system_error &e) {
            if (e.code() == std::errc::file_exists) {
                throw outputExists();
            }
            throw outputFailed(files::causeOf(e));
        }
        return;
    }
    const std::string from = temporary.path.filename().string();
    // The temporary is looked up by name inside the held folder; one of another folder
    // is no file of this output.
    bool inHeldFolder = false;
    try {
        inHeldFolder = !from.empty() && temporary.fd.get() >= 0
                       && files::identityOf(temporary.path.parent_path())
                              == files::identityOf(m_directory.get());
    } catch (const std::system_error &) {
    }
    if (!inHeldFolder) {
        throw outputFailed();
    }
    try {
        files::publishExclusiveAt(temporary.fd.get(),
                                  m_directory.get(),
                                  from,
                                  m_url.filename().string());
    } catch (const std::system_error &e) {
        if (e.code() == std::errc::file_exists) {
            throw outputExists();
        }
        throw outputFailed(files::causeOf(e));
    }
}

} // namespace kestio

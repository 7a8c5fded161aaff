#pragma once

#include "../../unit/KestioLibraries/StoreFixture.h"

#include <KestioApplication/MainThread.h>
#include <KestioDomain/ProjectCommandError.h>
#include <KestioLibraries/ProjectCommands.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/OpenFiles.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kestio::test {

// The real store on a temporary library, the project commands over it with a probe the
// test controls, and a folder outside the library for outputs.
class ProjectsTest : public StoreTest
{
public:
    ProjectsTest() { std::filesystem::create_directories(outside()); }

    std::filesystem::path outside() const { return m_base / "outside"; }

    ProjectCommands &commands()
    {
        if (!m_commands) {
            m_commands =
                std::make_unique<ProjectCommands>(store(), root(), [this](const RecordingID &id) {
                    ++probeCalls;
                    return busy ? busy(id, probeCalls) : false;
                });
        }
        return *m_commands;
    }

    // A movie made once per program.
    static std::filesystem::path fixtureMovie(const std::string &name,
                                              const TestMovieOptions &options)
    {
        static TempDir dir;
        static std::map<std::string, std::filesystem::path> made;
        auto it = made.find(name);
        if (it == made.end()) {
            const auto path = dir / (name + ".mp4");
            makeTestMovie(path, options);
            it = made.emplace(name, path).first;
        }
        return it->second;
    }

    // A complete recording of any movie file through the store.
    RecordingID committedFrom(const std::filesystem::path &movieFile,
                              double seconds,
                              EditDecisions edits = EditDecisions::standard())
    {
        const RecordingDraft draft = store().begin(RecordingID(), std::nullopt);
        std::filesystem::copy_file(movieFile, draft.source);
        DemoTake take;
        take.url = draft.source;
        take.duration = seconds;
        wait(store().commit(draft, take, edits));
        return draft.id;
    }

    std::string revisionOf(const RecordingID &id) { return wait(commands().inspect(id)).revision; }

    // Hidden entries of Recordings: staging folders left behind.
    std::vector<std::string> hiddenInRecordings() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(recordings())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with('.') && !name.starts_with(".unfinished-")) {
                names.push_back(name);
            }
        }
        return names;
    }

    std::vector<std::string> entriesOf(const std::filesystem::path &folder) const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Settles the event loop until the export into `folder` has begun writing.
    bool renderBegins(const std::filesystem::path &folder)
    {
        for (int i = 0; i < 2000; ++i) {
            settle();
            if (writingInto(folder)) {
                return true;
            }
            QThread::msleep(2);
        }
        return false;
    }

    // Folders of a recording named by a UUID: music copies.
    std::vector<std::string> copyFolders(const RecordingID &id) const
    {
        std::vector<std::string> names;
        for (const std::string &name : entriesOf(folder(id))) {
            if (Uuid::parse(name) && std::filesystem::is_directory(folder(id) / name)) {
                names.push_back(name);
            }
        }
        return names;
    }

    std::function<bool(const RecordingID &, int call)> busy;
    int probeCalls = 0;
    std::unique_ptr<ProjectCommands> m_commands;
};

// The ProjectCommandError a task ends with, as "code|message"; "none" when it succeeds and
// "other: <text>" for another failure.
template<typename T>
std::string failureOf(QCoro::Task<T> task)
{
    try {
        wait(std::move(task));
    } catch (const ProjectCommandError &e) {
        return e.code() + "|" + e.message();
    } catch (const std::exception &e) {
        return std::string("other: ") + e.what();
    }
    return "none";
}

inline std::string failure(const std::string &code, const std::string &message)
{
    return code + "|" + message;
}

inline const std::string kBusy = failure("project_busy", "项目正在编辑，请在当前编辑结束后重试。");
inline const std::string kConflict =
    failure("revision_conflict", "剪辑版本已变化，请重新查询项目。");
inline const std::string kInvalidTime = failure("invalid_time", "源时间必须位于录制时长内。");
inline const std::string kFrameUnavailable =
    failure("frame_unavailable", "无法读取该源时间的录制画面。");
inline const std::string kInsideLibrary =
    failure("invalid_output", "请将文件保存在 Kestio 录制库之外。");
inline const std::string kOutputExists = failure("output_exists", "输出路径已存在，请选择新文件。");

inline const std::string kCutFirstSecond = R"({"operations":[{"type":"cut","from":0,"to":1}]})";

} // namespace kestio::test

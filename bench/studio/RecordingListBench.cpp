// Loads a library of 1,000 recordings through the studio controller's refreshRecordings()
// on the real store, then has `jq -c .` read the same "recording.json" and "edit.json"
// files, and prints the best of several runs of each and the ratio.
#include <KestioApplication/RecordingCatalog.h>
#include <KestioApplication/RecordingSources.h>
#include <KestioApplication/RecordingWorkflow.h>
#include <KestioLibraries/FileRecordingStore.h>
#include <KestioPresentation/StudioModel.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace kestio;

constexpr int kRecordings = 1000;
constexpr int kRuns = 5;

class NoShell : public StudioShell
{
public:
    void hideStudio() override {}
    void unhideStudio() override {}
    void activateStudio() override {}
    int runAlert(const StudioAlert &) override { return 0; }
    std::vector<std::filesystem::path> runOpenPanel(const StudioOpenPanel &) override { return {}; }
    std::uint32_t mainDisplayID() override { return 0; }
};

// Nothing is recorded or played here.
class NoSources : public RecordingSources
{
public:
    QCoro::Task<RecordingCatalog> catalog() override { co_return RecordingCatalog{}; }
    QCoro::Task<std::shared_ptr<SelectedRecording>> recorder(RecordingSelection, bool) override
    {
        co_return std::shared_ptr<SelectedRecording>();
    }
};

class NoMusic : public MusicLibrary
{
public:
    QCoro::Task<std::vector<MusicLibraryTrack>> tracks() override { co_return {}; }
    QCoro::Task<MusicLibraryTrack> importTrack(std::filesystem::path) override
    {
        throw std::runtime_error("no music here");
        co_return MusicLibraryTrack{};
    }
    QCoro::Task<void> rename(Uuid, std::string) override { co_return; }
    QCoro::Task<void> remove(Uuid) override { co_return; }
};

template<typename T>
QCoro::Task<void> into(QCoro::Task<T> task, bool *done)
{
    co_await task;
    *done = true;
}

// Runs the event loop until the task has ended.
template<typename T>
void finish(QCoro::Task<T> task)
{
    bool done = false;
    into(std::move(task), &done);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

int run(const std::vector<std::string> &arguments)
{
    std::vector<std::string> copies = arguments;
    std::vector<char *> argv;
    for (std::string &argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Runs jq over the files with its output thrown away; the wall time, or a negative one.
double timeJq(const std::vector<std::string> &files)
{
    std::vector<std::string> arguments = {"jq", "-c", "."};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const auto start = std::chrono::steady_clock::now();
    const int status = run(arguments);
    const auto end = std::chrono::steady_clock::now();
    return status == 0 ? seconds(end - start) : -1;
}

int benchmark(const std::filesystem::path &temp);

} // namespace

int main(int argc, char **argv)
{
    std::string base =
        (std::filesystem::temp_directory_path() / "kestio-bench-list-XXXXXX").string();
    if (mkdtemp(base.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const std::filesystem::path temp = base;
    setenv("HOME", (temp / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (temp / "home/.local/share").c_str(), 1);
    std::filesystem::create_directories(temp / "home/.local/share");
    QCoreApplication application(argc, argv);
    const int status = benchmark(temp);
    std::filesystem::remove_all(temp);
    return status;
}

namespace {

int benchmark(const std::filesystem::path &temp)
{
    auto store = std::make_shared<FileRecordingStore>(temp / "library");
    const auto movie = temp / "movie.mp4";
    if (run({"ffmpeg",
             "-nostdin",
             "-y",
             "-f",
             "lavfi",
             "-i",
             "testsrc=size=160x120:rate=30:duration=2",
             "-c:v",
             "libx264",
             "-pix_fmt",
             "yuv420p",
             movie.string()})
        != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    std::vector<std::string> documents;
    for (int i = 0; i < kRecordings; ++i) {
        const RecordingDraft draft = store->begin(RecordingID(), std::nullopt);
        std::filesystem::create_hard_link(movie, draft.source);
        DemoTake take;
        take.url = draft.source;
        take.duration = 2;
        finish(store->commit(draft, take, EditDecisions::standard()));
        const auto folder = draft.source.parent_path();
        documents.push_back((folder / "recording.json").string());
        documents.push_back((folder / "edit.json").string());
    }

    auto workflow = RecordingWorkflow::create(std::make_shared<NoSources>(), store);
    StudioModel model(
        workflow,
        store,
        std::make_shared<NoMusic>(),
        [](std::filesystem::path, std::filesystem::path folder)
            -> QCoro::Task<std::filesystem::path> { co_return folder / "copy.m4a"; },
        [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
        [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
        [](bool) { return true; },
        [](bool) { return true; },
        std::make_shared<NoShell>(),
        nullptr);

    double ours = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        finish(model.refreshRecordings());
        ours = std::min(ours, seconds(std::chrono::steady_clock::now() - start));
        const auto *list = model.recordings()
                               ? std::get_if<std::vector<RecordingSummary>>(&*model.recordings())
                               : nullptr;
        if (list == nullptr || list->size() != static_cast<std::size_t>(kRecordings)) {
            std::fprintf(stderr, "the list did not load %d recordings\n", kRecordings);
            return 1;
        }
    }

    double theirs = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const double jq = timeJq(documents);
        if (jq < 0) {
            std::fprintf(stderr, "jq failed\n");
            return 1;
        }
        theirs = std::min(theirs, jq);
    }

    std::printf("library: %d recordings, %zu documents, best of %d runs\n",
                kRecordings,
                documents.size(),
                kRuns);
    std::printf("kestio refreshRecordings %.3f s\n", ours);
    std::printf("jq -c .                  %.3f s\n", theirs);
    std::printf("ratio kestio/jq: %.2f (goal: at most 2)\n", ours / theirs);
    return 0;
}

} // namespace

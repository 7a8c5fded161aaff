// Writes and reads back an evidence-sized document (200,000 interaction samples) with
// Kestio's JSON writer and reader, then has `jq -c .` read the same file, and prints
// both times, both peak memories and the ratio.
#include <KestioDomain/Json.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

kestio::Json makeEvidence(int samples)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> unit(0, 1);
    const char *kinds[] = {"move", "click", "drag", "release", "typing"};
    kestio::Json list = kestio::Json::array();
    for (int i = 0; i < samples; ++i) {
        kestio::Json sample = kestio::Json::object();
        sample["time"] = i / 30.0;
        sample["point"] = kestio::Json::array({unit(engine), unit(engine)});
        sample["kind"] = kestio::json::makeCase(kinds[i % 5]);
        sample["cursor"] = "arrow";
        if (i % 7 == 0) {
            sample["region"] = kestio::json::fromRect({unit(engine), unit(engine), 0.1, 0.05});
        }
        list.push_back(std::move(sample));
    }
    kestio::Json evidence = kestio::Json::object();
    evidence["keyCues"] = kestio::Json::array();
    evidence["interactions"] = std::move(list);
    evidence["wasInterrupted"] = false;
    kestio::Json document = kestio::Json::object();
    document["version"] = 2;
    document["evidence"] = std::move(evidence);
    return document;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

// jq is started from a process forked before the document exists: a child's peak
// memory starts from its parent's at exec, which would hide jq's own figure.
pid_t forkWaitingJq(const std::string &file, int &go)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[1]);
        char byte = 0;
        if (read(fds[0], &byte, 1) != 1) {
            _exit(127);
        }
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        execlp("jq", "jq", "-c", ".", file.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    go = fds[1];
    return pid;
}

int main()
{
    const auto path = std::filesystem::temp_directory_path() / "kestio-bench-evidence.json";
    const std::string file = path.string();
    int go = -1;
    const pid_t pid = forkWaitingJq(file, go);
    const kestio::Json document = makeEvidence(200000);

    const auto start = std::chrono::steady_clock::now();
    const std::string text = kestio::writeJson(document);
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    const auto written = std::chrono::steady_clock::now();
    std::ifstream in(path, std::ios::binary);
    const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const kestio::Json parsed = kestio::parseJson(back);
    const auto read = std::chrono::steady_clock::now();
    if (parsed.size() != document.size()) {
        std::fprintf(stderr, "read back a different document\n");
        return 1;
    }
    rusage self{};
    getrusage(RUSAGE_SELF, &self);

    const auto jqStart = std::chrono::steady_clock::now();
    const char byte = 1;
    if (pid < 0 || write(go, &byte, 1) != 1) {
        std::fprintf(stderr, "cannot start jq\n");
        return 1;
    }
    int status = 0;
    rusage jq{};
    wait4(pid, &status, 0, &jq);
    const auto jqEnd = std::chrono::steady_clock::now();
    std::filesystem::remove(path);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "jq failed\n");
        return 1;
    }

    const double ours = seconds(read - start);
    const double theirs = seconds(jqEnd - jqStart);
    std::printf("document: %zu bytes, 200000 samples\n", text.size());
    std::printf("kestio write %.3f s, read %.3f s, total %.3f s, peak %ld MiB\n",
                seconds(written - start),
                seconds(read - written),
                ours,
                self.ru_maxrss / 1024);
    std::printf("jq -c .  total %.3f s, peak %ld MiB\n", theirs, jq.ru_maxrss / 1024);
    std::printf("ratio kestio/jq: %.2f\n", ours / theirs);
    return 0;
}

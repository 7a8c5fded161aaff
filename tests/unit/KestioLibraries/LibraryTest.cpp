#include "StoreFixture.h"

#include <KestioApplication/RecordingSelection.h>
#include <KestioLibraries/RecordingStoreSeams.h>

#include <cerrno>
#include <system_error>

#include <sys/stat.h>

namespace kestio::test {
namespace {

namespace fs = std::filesystem;

RecordingSelection agentSelection()
{
    RecordingSelection selection;
    selection.primary = RecordingPrimary::display(3);
    selection.displayID = 3;
    return selection;
}

EditDecisions withBackground(const std::string &asset, std::vector<std::uint8_t> pixels = {1, 2})
{
    EditDecisions decisions;
    decisions.appearance.background =
        MovieBackground::image(BackgroundImage(std::move(pixels), asset));
    return decisions;
}

EditDecisions withMusic(const std::string &path)
{
    EditDecisions decisions;
    decisions.musicFile = path;
    return decisions;
}

bool isPurple(const EditDecisions &decisions)
{
    return decisions.appearance.background == MovieBackground::purple();
}

using LibraryTest = StoreTest;

enum class DocumentState {
    Newer,
    WithoutVersion,
    Damaged,
    Missing
};

void damage(const fs::path &path, DocumentState state)
{
    switch (state) {
    case DocumentState::Newer: {
        Json json = parseJson(readFile(path));
        json["version"] = 3;
        writeFile(path, writeJson(json));
        break;
    }
    case DocumentState::WithoutVersion: {
        Json json = parseJson(readFile(path));
        json.erase("version");
        writeFile(path, writeJson(json));
        break;
    }
    case DocumentState::Damaged:
        writeFile(path, "{\"version\":2,");
        break;
    case DocumentState::Missing:
        fs::remove(path);
        break;
    }
}

// Every reader against every document in every state, as one table.
TEST_F(LibraryTest, VersionRuleOfEveryReader)
{
    using S = DocumentState;
    using L = RecordingLibraryErrorCase;
    const std::string ok = "none";
    const std::string listed = "listed Demo";
    const std::string unnamed = "listed unnamed";
    const std::string skipped = "skipped";
    const std::string enoent = "system:" + std::to_string(ENOENT);
    struct Case
    {
        const char *reader;
        const char *document;
        S state;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"list", "recording.json", S::Newer, skipped},
        {"list", "recording.json", S::WithoutVersion, skipped},
        {"list", "recording.json", S::Damaged, skipped},
        {"list", "recording.json", S::Missing, skipped},
        {"list", "edit.json", S::Newer, listed},
        {"list", "edit.json", S::WithoutVersion, unnamed},
        {"list", "edit.json", S::Damaged, unnamed},
        {"list", "edit.json", S::Missing, unnamed},
        {"list", "evidence.json", S::Newer, listed},
        {"list", "evidence.json", S::Missing, listed},
        {"session", "recording.json", S::Newer, libraryFailure(L::UnsupportedVersion)},
        {"session", "recording.json", S::WithoutVersion, libraryFailure(L::Unavailable)},
        {"session", "recording.json", S::Damaged, libraryFailure(L::Unavailable)},
        {"session",
         "recording.json",
         S::Missing,
         sessionFailure(RecordingSessionErrorCase::Unfinished)},
        {"session", "edit.json", S::Damaged, ok},
        {"session", "evidence.json", S::Missing, ok},
        {"load", "recording.json", S::Newer, libraryFailure(L::UnsupportedVersion)},
        {"load", "recording.json", S::WithoutVersion, libraryFailure(L::Unavailable)},
        {"load", "recording.json", S::Damaged, libraryFailure(L::Unavailable)},
        {"load", "recording.json", S::Missing, libraryFailure(L::Unavailable)},
        {"load", "edit.json", S::Newer, libraryFailure(L::UnsupportedVersion)},
        {"load", "edit.json", S::WithoutVersion, "standard"},
        {"load", "edit.json", S::Damaged, "standard"},
        {"load", "edit.json", S::Missing, "standard"},
        {"load", "evidence.json", S::Newer, libraryFailure(L::MissingFootage)},
        {"load", "evidence.json", S::WithoutVersion, libraryFailure(L::MissingFootage)},
        {"load", "evidence.json", S::Damaged, libraryFailure(L::MissingFootage)},
        {"load", "evidence.json", S::Missing, enoent},
        {"save", "recording.json", S::Newer, libraryFailure(L::UnsupportedVersion)},
        {"save", "recording.json", S::WithoutVersion, ok},
        {"save", "recording.json", S::Damaged, ok},
        {"save", "recording.json", S::Missing, libraryFailure(L::Unavailable)},
        {"save", "edit.json", S::Newer, libraryFailure(L::UnsupportedVersion)},
        {"save", "edit.json", S::WithoutVersion, ok},
        {"save", "edit.json", S::Damaged, ok},
        {"save", "edit.json", S::Missing, ok},
        {"save", "evidence.json", S::Damaged, ok},
        {"rename", "recording.json", S::Newer, ok},
        {"rename", "recording.json", S::Damaged, ok},
        {"rename", "recording.json", S::Missing, libraryFailure(L::Unavailable)},
        {"rename", "edit.json", S::Newer, libraryFailure(L::UnsupportedVersion)},
        {"rename", "edit.json", S::WithoutVersion, ok},
        {"rename", "edit.json", S::Damaged, ok},
        {"rename", "edit.json", S::Missing, ok},
        {"delete", "recording.json", S::Newer, ok},
        {"delete", "recording.json", S::Damaged, ok},
        {"delete", "recording.json", S::Missing, libraryFailure(L::Unavailable)},
        {"delete", "edit.json", S::Damaged, ok},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.reader) + " " + c.document + " "
                     + std::to_string(static_cast<int>(c.state)));
        EditDecisions edits;
        edits.zoomScale = 2.5;
        const RecordingID id = committed(agentSelection(), edits);
        store().rename(id, "Demo");
        const fs::path document = folder(id) / c.document;
        const std::string before = fs::exists(document) ? readFile(document) : "";
        damage(document, c.state);
        const std::string damaged = fs::exists(document) ? readFile(document) : "";

        std::string outcome;
        if (std::string(c.reader) == "list") {
            outcome = skipped;
            for (const RecordingSummary &summary : wait(store().recordings())) {
                if (summary.id == id) {
                    outcome = summary.name ? "listed " + *summary.name : unnamed;
                    if (!summary.name) {
                        EXPECT_EQ(summary.updatedAt, summary.recordedAt);
                    }
                }
            }
        } else if (std::string(c.reader) == "session") {
            outcome = failureOf([&] { store().savedSession(id); });
        } else if (std::string(c.reader) == "load") {
            outcome = failureOf([&] {
                const EditProject project = wait(store().project(id));
                if (project.edits() == EditDecisions::standard()) {
                    EXPECT_FALSE(project.summary().name);
                    EXPECT_EQ(project.summary().updatedAt, project.summary().recordedAt);
                    throw std::string("standard");
                }
            });
            if (outcome == "other") {
                outcome = "standard";
            }
        } else if (std::string(c.reader) == "save") {
            outcome = failureOf([&] { store().save(EditDecisions::standard(), id); });
        } else if (std::string(c.reader) == "rename") {
            outcome = failureOf([&] { store().rename(id, "Renamed"); });
        } else {
            outcome = failureOf([&] { store().deleteRecording(id); });
        }
        EXPECT_EQ(outcome, c.expected);
        // A newer document is never overwritten.
        if (c.state == S::Newer && fs::exists(document)) {
            EXPECT_EQ(readFile(document), damaged);
        }
        (void)before;
    }
}

TEST_F(LibraryTest, ALowerCaseFolderIsTheSameRecording)
{
    const RecordingID id = committed();
    std::string lower = id.folderName();
    for (char &c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    fs::rename(folder(id), recordings() / lower);

    const auto list = wait(store().recordings());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, id);
    const EditProject project = wait(store().project(id));
    EXPECT_EQ(project.take().url, recordings() / lower / "source.mp4");
    EditDecisions edits;
    edits.zoomScale = 3;
    store().save(edits, id);
    store().rename(id, "Lower");
    EXPECT_EQ(wait(store().snapshot(id)).edits(), edits);
    EXPECT_EQ(wait(store().recordings())[0].name, "Lower");
    EXPECT_EQ(failureOf([&] { store().begin(id, std::nullopt); }),
              sessionFailure(RecordingSessionErrorCase::Conflict));
    store().deleteRecording(id);
    EXPECT_FALSE(fs::exists(recordings() / lower));
    EXPECT_TRUE(fs::exists(trash() / lower / "recording.json"));
    EXPECT_TRUE(wait(store().recordings()).empty());
}

TEST_F(LibraryTest, ListingIsNewestFirstAndSkipsWhatIsNoRecording)
{
    const RecordingID older = committed();
    const RecordingID newer = committed();
    // A link to a recording is no recording.
    fs::create_directory_symlink(folder(newer), recordings() / RecordingID().folderName());
    fs::create_directory(recordings() / RecordingID().folderName());
    const auto list = wait(store().recordings());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, newer);
    EXPECT_EQ(list[1].id, older);
    EXPECT_EQ(list[0].duration, 2);
}

TEST_F(LibraryTest, EqualDatesKeepTheOrderOfTheFolderListing)
{
    std::vector<RecordingID> ids;
    for (int i = 0; i < 6; ++i) {
        ids.push_back(committed());
    }
    const Json header = parseJson(readFile(folder(ids[0]) / "recording.json"));
    for (const RecordingID &id : ids) {
        writeFile(folder(id) / "recording.json", writeJson(header));
    }
    std::vector<RecordingID> listingOrder;
    for (const auto &entry : fs::directory_iterator(recordings())) {
        listingOrder.push_back(*RecordingID::fromFolderName(entry.path().filename().string()));
    }
    std::vector<RecordingID> listed;
    for (const RecordingSummary &summary : wait(store().recordings())) {
        listed.push_back(summary.id);
    }
    EXPECT_EQ(listed, listingOrder);
}

TEST_F(LibraryTest, SaveAndRenameKeepWhatTheOtherWrote)
{
    const RecordingID id = committed();
    store().rename(id, "a/b \"quoted\"");
    EXPECT_NE(readFile(folder(id) / "edit.json").find("a\\/b"), std::string::npos);
    EditDecisions edits;
    edits.zoomScale = 1.25;
    store().save(edits, id);
    EXPECT_EQ(wait(store().recordings())[0].name, "a/b \"quoted\"");
    store().rename(id, std::nullopt);
    EXPECT_EQ(parseJson(readFile(folder(id) / "edit.json")).count("name"), 0u);
    EXPECT_EQ(wait(store().snapshot(id)).edits(), edits);

    EXPECT_EQ(failureOf([&] { store().save(edits, RecordingID()); }),
              libraryFailure(RecordingLibraryErrorCase::Unavailable));
    EXPECT_EQ(failureOf([&] { store().deleteRecording(RecordingID()); }),
              libraryFailure(RecordingLibraryErrorCase::Unavailable));
}

TEST_F(LibraryTest, SaveWritesAPictureOnceUnderItsName)
{
    const RecordingID id = committed();
    store().save(withBackground("P1", {9, 8, 7}), id);
    EXPECT_EQ(readFile(folder(id) / "background-P1.png"), std::string("\x09\x08\x07"));
    store().save(withBackground("P1", {1}), id);
    EXPECT_EQ(readFile(folder(id) / "background-P1.png"), std::string("\x09\x08\x07"));

    const std::string edit = readFile(folder(id) / "edit.json");
    EXPECT_EQ(failureOf([&] { store().save(withBackground("a/b"), id); }),
              libraryFailure(RecordingLibraryErrorCase::MissingAsset));
    EXPECT_EQ(failureOf([&] { store().save(withBackground("NoBytes", {}), id); }),
              libraryFailure(RecordingLibraryErrorCase::MissingAsset));
    EXPECT_EQ(readFile(folder(id) / "edit.json"), edit);

    const EditProject project = wait(store().project(id));
    const auto &image =
        std::get<MovieBackground::Image>(project.edits().appearance.background.value);
    EXPECT_EQ(image.image.pixels(), (std::vector<std::uint8_t>{9, 8, 7}));
}

// What a picture entry is, and whether the load shows it or the preset.
TEST_F(LibraryTest, APictureThatIsNoPlainFileGivesThePreset)
{
    struct Case
    {
        const char *name;
        std::function<void(const fs::path &picture)> make;
    };
    const std::vector<Case> cases = {
        {"absent",
         [](const fs::path &) {
         }},
        {"a link to a picture",
         [this](const fs::path &p) {
             writeFile(m_temp / "real.png", "png");
             fs::create_symlink(m_temp / "real.png", p);
         }},
        {"a FIFO",
         [](const fs::path &p) {
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         }},
        {"a folder",
         [](const fs::path &p) {
             fs::create_directory(p);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingID id = committed(std::nullopt, withBackground("B"));
        fs::remove(folder(id) / "background-B.png");
        c.make(folder(id) / "background-B.png");
        EXPECT_TRUE(isPurple(wait(store().snapshot(id)).edits()));
    }
}

std::string failingRead(int, const std::string &)
{
    throw std::system_error(EIO, std::generic_category(), "read");
}

TEST_F(LibraryTest, APassingReadFailureFailsTheLoadAndPrunesNothing)
{
    const RecordingID id = committed(std::nullopt, withBackground("B"));
    writeFile(folder(id) / "background-B.png", "b");
    writeFile(folder(id) / "background-Old.png", "old");
    kestio::detail::setPictureReadForTesting(failingRead);
    const std::string outcome = failureOf([&] { wait(store().project(id)); });
    kestio::detail::setPictureReadForTesting(nullptr);
    EXPECT_EQ(outcome, libraryFailure(RecordingLibraryErrorCase::MissingAsset));
    EXPECT_TRUE(fs::exists(folder(id) / "background-B.png"));
    EXPECT_TRUE(fs::exists(folder(id) / "background-Old.png"));
}

TEST_F(LibraryTest, ProjectPrunesWhatTheDecisionsNoLongerNameAndSnapshotKeepsIt)
{
    const std::string keptMusic = RecordingID().folderName();
    const std::string otherMusic = RecordingID().folderName();
    struct Case
    {
        const char *name;
        EditDecisions decisions;
        bool removePicture;
        std::vector<std::string> kept;
        std::vector<std::string> pruned;
    };
    const std::vector<Case> cases = {
        {"picture lost",
         withBackground("B"),
         true,
         {"notes.txt"},
         {"background-B.png", "background-Old.png", keptMusic, otherMusic}},
        {"picture kept", withBackground("B"), false, {"background-B.png"}, {"background-Old.png"}},
        {"music in a folder",
         withMusic(keptMusic + "/song.m4a"),
         false,
         {keptMusic, "notes.txt", "background"},
         {otherMusic, "background-B.png"}},
        {"music through ..",
         withMusic("../" + keptMusic + "/song.m4a"),
         false,
         {},
         {keptMusic, otherMusic}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingID id = committed(std::nullopt, c.decisions);
        writeFile(folder(id) / "background-B.png", "b");
        writeFile(folder(id) / "background-Old.png", "old");
        writeFile(folder(id) / "notes.txt", "");
        fs::create_directory(folder(id) / "background");
        fs::create_directories(folder(id) / keptMusic);
        writeFile(folder(id) / keptMusic / "song.m4a", "song");
        writeFile(folder(id) / otherMusic, "a file named by an identifier");
        if (c.removePicture) {
            fs::remove(folder(id) / "background-B.png");
        }
        std::vector<std::string> before;
        for (const auto &entry : fs::directory_iterator(folder(id))) {
            before.push_back(entry.path().filename().string());
        }
        wait(store().snapshot(id));
        for (const std::string &name : before) {
            EXPECT_TRUE(fs::exists(folder(id) / name)) << "snapshot removed " << name;
        }
        const EditProject project = wait(store().project(id));
        for (const std::string &name : c.kept) {
            EXPECT_TRUE(fs::exists(folder(id) / name)) << name;
        }
        for (const std::string &name : c.pruned) {
            EXPECT_FALSE(fs::exists(folder(id) / name)) << name;
        }
        EXPECT_TRUE(fs::exists(folder(id) / "source.mp4"));
    }
}

TEST_F(LibraryTest, OnlyContainedMusicPathsSurviveTheLoad)
{
    const std::string id = RecordingID().folderName();
    const std::vector<std::pair<std::string, bool>> cases = {
        {id + "/song.m4a", true},
        {"song.m4a", true},
        {"a/", true},
        {"/etc/passwd", false},
        {"a//b", false},
        {"../song.m4a", false},
        {"./song.m4a", false},
        {"a/../b", false},
        {"a/b/c", false},
        {"", false},
        {"/", false},
        {id + "/.", false},
    };
    for (const auto &[path, contained] : cases) {
        SCOPED_TRACE(path);
        const RecordingID recording = committed(std::nullopt, withMusic(path));
        const EditProject project = wait(store().snapshot(recording));
        EXPECT_EQ(project.edits().musicFile.has_value(), contained);
    }
}

TEST_F(LibraryTest, ALoadCatchesADeletionDuringTheEvidenceRead)
{
    const RecordingID id = committed();
    auto task = store().project(id);
    // The evidence is being read on the pool; the recording goes to the Trash meanwhile.
    store().deleteRecording(id);
    EXPECT_EQ(failureOf([&] { wait(std::move(task)); }),
              libraryFailure(RecordingLibraryErrorCase::Unavailable));
}

} // namespace
} // namespace kestio::test

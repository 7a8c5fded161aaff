#pragma once

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/FakeLibraries.h>
#include <KestioTestSupport/QuietStudio.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/RecordingCard.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QImage>
#include <QPainter>
#include <QPointer>

#include <map>
#include <memory>
#include <stop_token>
#include <vector>

namespace kestio::test {

// The fake library with posters: each recording's poster waits behind its own gate and
// is answered whatever stop was asked for, so a test sees what the card does with a late
// result. Records the order of requests and whether each had been asked to stop.
class PosterLibrary : public FakeRecordingLibrary
{
public:
    QCoro::Task<std::optional<ThumbnailImage>> thumbnail(RecordingSummary summary,
                                                         std::stop_token stop) override
    {
        requested.push_back(summary.id);
        co_await posterGates[summary.id].pass();
        stoppedWhenAnswered[summary.id] = stop.stop_requested();
        const auto found = posters.find(summary.id);
        if (found == posters.end()) {
            co_return std::nullopt;
        }
        // A copy: QCoro moves from a non-const lvalue of another type than the task's.
        co_return ThumbnailImage(found->second);
    }

    std::map<RecordingID, ThumbnailImage> posters;
    std::map<RecordingID, FakeGate> posterGates;
    std::vector<RecordingID> requested;
    std::map<RecordingID, bool> stoppedWhenAnswered;
};

// A poster of one colour with a darker band, in the store's pixel layout.
inline ThumbnailImage posterOf(QColor colour, int width = 640, int height = 360)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, height / 3, width, height / 3), colour.darker(150));
    painter.end();
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(width)
                                                               * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
        std::copy(row, row + width, pixels->begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    return ThumbnailImage{width, height, std::move(pixels)};
}

// The controller over the poster library and the fake capture side, in Chinese, light.
class LibraryFixture : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        useLanguage("zh-Hans");
        StudioTheme::light().apply();
        library = std::make_shared<PosterLibrary>();
        shell = std::make_shared<QuietStudioShell>();
        model = makeQuietStudio(library, std::make_shared<FakeRecordingWorkspace>(), shell);
    }

    void TearDown() override
    {
        closeWindows();
        WidgetTest::TearDown();
        model.reset();
        settle();
    }

    // Windows without a parent go first: a screen's dialogs are windows too, and go with it.
    static void closeWindows()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->parentWidget()) {
                windows.push_back(window);
            }
        }
        for (const QPointer<QWidget> &window : windows) {
            delete window.data();
        }
    }

    static void useLanguage(const char *rawValue)
    {
        storeSetting(AppLanguage::preferenceKey, QString::fromLatin1(rawValue));
    }

    // Publishes the library's list through the controller.
    void loadList() { wait(model->refreshRecordings()); }

    std::shared_ptr<PosterLibrary> library;
    std::shared_ptr<QuietStudioShell> shell;
    std::unique_ptr<StudioModel> model;
};

} // namespace kestio::test

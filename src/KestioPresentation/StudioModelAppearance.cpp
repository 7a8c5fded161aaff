#include "FailureText.h"

#include <KestioApplication/OffMainThread.h>
#include <KestioPresentation/BackgroundPhoto.h>
#include <KestioPresentation/StudioModel.h>

#include <QMimeDatabase>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace kestio {

QStringList mimeTypesOf(const QString &family)
{
    const QString prefix = family + QLatin1Char('/');
    QStringList names;
    for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
        bool matches = type.name().startsWith(prefix);
        for (const QString &parent : type.allAncestors()) {
            matches = matches || parent.startsWith(prefix);
        }
        if (matches) {
            names.push_back(type.name());
        }
    }
    names.sort();
    return names;
}

void StudioModel::chooseBackgroundImage()
{
    if (m_exporting || m_importingBackground || !m_take) {
        return;
    }
    StudioOpenPanel panel;
    panel.mimeTypes = mimeTypesOf(QStringLiteral("image"));
    panel.prompt = lookUp(QT_TRANSLATE_NOOP("Kestio", "使用图片"));
    const std::vector<std::filesystem::path> urls = m_shell->runOpenPanel(panel);
    if (urls.empty() || !m_take) {
        return;
    }
    publish(m_importingBackground, true, &StudioModel::importingBackgroundChanged);
    const QPointer<StudioModel> self(this);
    spawnTask([self, url = urls.front(), movie = m_take->url]() -> QCoro::Task<void> {
        if (self) {
            co_await self->loadBackgroundImage(url, movie);
        }
    });
}

QCoro::Task<void> StudioModel::loadBackgroundImage(std::filesystem::path url,
                                                   std::filesystem::path movie)
{
    const QPointer<StudioModel> self(this);
    std::vector<std::uint8_t> pixels;
    std::exception_ptr failure;
    // Named, not a temporary of the co_await: GCC 12 destroys such a temporary's captures
    // twice.
    auto work = [url] {
        return BackgroundPhoto::load(url);
    };
    try {
        pixels = co_await onThreadPool(std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    const bool sameTake = m_take && m_take->url == movie;
    if (!failure && sameTake && m_timeline) {
        EditTimeline t = *m_timeline;
        MovieAppearance appearance = t.appearance();
        appearance.background =
            MovieBackground::image(BackgroundImage(std::move(pixels), Uuid::random().text()));
        if (appearance != t.appearance()) {
            t.setAppearance(std::move(appearance));
            commitEdit(std::move(t));
        }
    } else if (failure && sameTake) {
        try {
            std::rethrow_exception(failure);
        } catch (const BackgroundPhotoError &error) {
            setNotice(lookUp(BackgroundPhotoError::key(error.kind())));
        } catch (...) {
            setNotice(failureText(failure));
        }
    }
    publish(m_importingBackground, false, &StudioModel::importingBackgroundChanged);
}

void StudioModel::chooseBackgroundMusic()
{
    if (m_exporting || m_musicImportID || !m_take) {
        return;
    }
    StudioOpenPanel panel;
    panel.mimeTypes = mimeTypesOf(QStringLiteral("audio"));
    panel.allowsMultipleSelection = false;
    panel.prompt = lookUp(QT_TRANSLATE_NOOP("Kestio", "使用音乐"));
    const std::vector<std::filesystem::path> urls = m_shell->runOpenPanel(panel);
    if (urls.empty() || !m_take) {
        return;
    }
    const QPointer<StudioModel> self(this);
    spawnTask([self, url = urls.front(), movie = m_take->url]() -> QCoro::Task<void> {
        if (self && self->m_take && self->m_take->url == movie) {
            co_await self->applyBackgroundMusic(url);
        }
    });
}

QCoro::Task<bool> StudioModel::applyBackgroundMusic(std::filesystem::path url)
{
    if (m_exporting || m_musicImportID || !m_take) {
        co_return false;
    }
    const QPointer<StudioModel> self(this);
    const Uuid token = Uuid::random();
    publish(m_musicImportID, token, &StudioModel::importingMusicChanged);
    const CopyBackgroundMusic copy = m_copyBackgroundMusic;
    std::optional<std::filesystem::path> copied;
    std::exception_ptr failure;
    try {
        copied = co_await copy(url, m_take->url.parent_path());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_musicImportID != token) {
        co_return false;
    }
    if (failure) {
        setNotice(failureText(failure));
    } else {
        setBackgroundMusic(*copied);
    }
    if (m_musicImportID == token) {
        publish(m_musicImportID, std::nullopt, &StudioModel::importingMusicChanged);
    }
    co_return !failure;
}

void StudioModel::setBackgroundMusic(std::optional<std::filesystem::path> url)
{
    if (!m_timeline || m_timeline->backgroundMusicURL() == url) {
        return;
    }
    EditTimeline t = *m_timeline;
    t.setBackgroundMusicURL(std::move(url));
    setNotice(std::nullopt);
    commitEdit(std::move(t));
}

void StudioModel::updateOriginalAudio(double level)
{
    if (!m_timeline) {
        return;
    }
    const double clamped = std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 1.0;
    if (clamped == m_timeline->originalAudio()) {
        return;
    }
    EditTimeline t = *m_timeline;
    t.setOriginalAudio(clamped);
    commitEdit(std::move(t));
}

void StudioModel::toggleOriginalAudio()
{
    updateOriginalAudio(m_timeline && m_timeline->originalAudio() == 0 ? 1.0 : 0.0);
}

void StudioModel::updateAppearance(const std::function<void(MovieAppearance &)> &change)
{
    if (!m_timeline) {
        return;
    }
    MovieAppearance appearance = m_timeline->appearance();
    change(appearance);
    if (appearance == m_timeline->appearance()) {
        return;
    }
    EditTimeline t = *m_timeline;
    t.setAppearance(std::move(appearance));
    commitEdit(std::move(t));
}

} // namespace kestio

#include "KestioAppCore/ApplicationIconCache.h"

#include <KestioCapture/ApplicationIcons.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/StudioIcon.h>

#include <QFileInfo>
#include <QPixmap>

namespace kestio {

ApplicationIconCache::ApplicationIconCache(StudioModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
{
    connect(&model, &StudioModel::catalogChanged, this, [this] { m_icons.clear(); });
}

QIcon ApplicationIconCache::icon(std::int32_t processID)
{
    if (const auto found = m_icons.find(processID); found != m_icons.end()) {
        return found->second;
    }
    QIcon made = read(processID);
    m_icons.emplace(processID, made);
    return made;
}

QIcon ApplicationIconCache::read(std::int32_t processID) const
{
    const QImage window = ApplicationIcons::largestWindowIcon(processID);
    if (!window.isNull()) {
        return QIcon(QPixmap::fromImage(window));
    }
    if (m_model && m_model->catalog()) {
        for (const CaptureApplication &application : m_model->catalog()->applications) {
            if (application.processID != processID) {
                continue;
            }
            // The bundle identifier is the desktop-file id when one is known.
            if (const auto name = ApplicationIcons::desktopFileIcon(application.bundleIdentifier)) {
                const QString icon = QString::fromStdString(*name);
                QIcon themed;
                if (!QFileInfo(icon).isAbsolute()) {
                    themed = QIcon::fromTheme(icon);
                } else if (QFileInfo::exists(icon)) {
                    themed = QIcon(icon);
                }
                if (!themed.isNull()) {
                    return themed;
                }
            }
            break;
        }
    }
    return StudioIcon::named(QStringLiteral("app"));
}

} // namespace kestio

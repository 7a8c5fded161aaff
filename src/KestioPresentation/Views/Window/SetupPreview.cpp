#include <KestioViews/SetupPreview.h>

namespace kestio {

void SetupPreview::renew()
{
    m_token = QUuid::createUuid();
    m_thumbnail.reset();
    Q_EMIT changed();
}

bool SetupPreview::setThumbnail(const QUuid &requestToken, QImage still)
{
    if (requestToken != m_token) {
        return false;
    }
    m_thumbnail = std::move(still);
    Q_EMIT changed();
    return true;
}

} // namespace kestio

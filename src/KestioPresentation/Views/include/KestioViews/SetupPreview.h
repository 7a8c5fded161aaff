#pragma once

#include <QImage>
#include <QObject>
#include <QUuid>

#include <optional>

namespace kestio {

// The studio window's still preview of the chosen source: the latest thumbnail and the
// identity of the latest preview request. A new identity makes every earlier request's
// result stale. Owned by the studio window, read and filled by the recording setup.
// Main thread.
class SetupPreview final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const QUuid &previewToken() const { return m_token; }
    const std::optional<QImage> &thumbnail() const { return m_thumbnail; }

    // A new identity and no thumbnail.
    void renew();
    // Keeps the still only when it answers the latest request; false for a stale one.
    bool setThumbnail(const QUuid &requestToken, QImage still);

Q_SIGNALS:
    void changed();

private:
    QUuid m_token = QUuid::createUuid();
    std::optional<QImage> m_thumbnail;
};

} // namespace kestio

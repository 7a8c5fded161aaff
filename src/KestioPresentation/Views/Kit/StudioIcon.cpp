#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioStyle.h>

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <map>
#include <memory>

namespace kestio::StudioIcon {

namespace {

const QString kSymbolFolder = QStringLiteral(":/kestio/icons/symbols/");

QString symbolPath(const QString &name)
{
    return kSymbolFolder + name + QStringLiteral(".svg");
}

// Parsed once per name; the colour is applied per drawing.
QSvgRenderer *renderer(const QString &path)
{
    static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    auto found = renderers.find(path);
    if (found == renderers.end()) {
        std::unique_ptr<QSvgRenderer> parsed;
        if (QFile::exists(path)) {
            parsed = std::make_unique<QSvgRenderer>(path);
            if (!parsed->isValid()) {
                parsed.reset();
            }
        }
        found = renderers.emplace(path, std::move(parsed)).first;
    }
    return found->second.get();
}

// The symbol drawn into `pixels` device pixels, fitted and centred, then filled with `tint`
// through its own alpha.
QImage render(const QString &path, QSize pixels, const std::optional<QColor> &tint)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer *svg = renderer(path);
    if (!svg || pixels.isEmpty()) {
        return image;
    }
    QSizeF drawn = svg->defaultSize();
    drawn.scale(QSizeF(pixels), Qt::KeepAspectRatio);
    const QRectF target((pixels.width() - drawn.width()) / 2,
                        (pixels.height() - drawn.height()) / 2,
                        drawn.width(),
                        drawn.height());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    svg->render(&painter, target);
    if (tint) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), *tint);
    }
    return image;
}

class SymbolEngine final : public QIconEngine
{
public:
    SymbolEngine(QString path, Tint tint, bool tinted)
        : m_path(std::move(path))
        , m_tint(std::move(tint))
        , m_tinted(tinted)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels already (QIcon::pixmap multiplies it by the ratio).
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        std::optional<QColor> colour;
        if (m_tinted) {
            colour = mode == QIcon::Disabled ? StudioStyle::tertiaryLabel()
                     : m_tint                ? m_tint()
                                             : StudioStyle::primaryLabel();
        }
        QImage image = render(m_path, size, colour);
        if (!m_tinted && mode == QIcon::Disabled) {
            QPainter fade(&image);
            fade.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            fade.fillRect(image.rect(), QColor(0, 0, 0, 110));
        }
        QPixmap result = QPixmap::fromImage(std::move(image));
        result.setDevicePixelRatio(scale);
        return result;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new SymbolEngine(m_path, m_tint, m_tinted); }
    QString key() const override { return QStringLiteral("kestio.symbol"); }

private:
    QString m_path;
    Tint m_tint;
    bool m_tinted;
};

} // namespace

QIcon named(const QString &name, Tint tint)
{
    if (!exists(name)) {
        return {};
    }
    return QIcon(new SymbolEngine(symbolPath(name), std::move(tint), true));
}

QIcon named(const QString &name, const QColor &tint)
{
    return named(name, [tint] { return tint; });
}

QPixmap pixmap(const QString &name, QSize size, qreal devicePixelRatio, const QColor &tint)
{
    return named(name, tint).pixmap(size, devicePixelRatio);
}

bool exists(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && renderer(symbolPath(name));
}

QStringList names()
{
    QStringList result;
    const QDir folder(kSymbolFolder);
    for (const QString &file : folder.entryList({QStringLiteral("*.svg")}, QDir::Files)) {
        result.append(file.chopped(4));
    }
    result.sort();
    return result;
}

QString applicationIconResource()
{
    return QStringLiteral(":/kestio/icons/io.kestio.Kestio.svg");
}

QIcon applicationIcon()
{
    return QIcon(new SymbolEngine(applicationIconResource(), {}, false));
}

} // namespace kestio::StudioIcon

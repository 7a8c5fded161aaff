#include <KestioApplication/SharedTask.h>
#include <KestioPresentation/RecordingTitle.h>
#include <KestioViews/LibraryBusyIndicator.h>
#include <KestioViews/LibraryThumbnail.h>
#include <KestioViews/RecordingCard.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QVariantAnimation>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestio {

namespace {

// The largest count of seconds a double holds exactly; a longer duration comes only from a
// damaged document and is shown at this length.
constexpr double kLongestShownSeconds = 9007199254740992.0; // 2^53

constexpr qreal kBadgeInsetX = 7;
constexpr qreal kBadgeInsetY = 3;
constexpr qreal kBadgeMargin = 8;
constexpr int kFilmSymbolSize = 26;

double roundHalfToEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5) {
        return floor + 1;
    }
    if (fraction < 0.5) {
        return floor;
    }
    return std::fmod(floor, 2) == 0 ? floor : floor + 1;
}

using PosterPixels = std::shared_ptr<const std::vector<std::uint32_t>>;

} // namespace

RecordingCard::RecordingCard(PosterLoader loader, QWidget *parent)
    : LibraryThumbnailButton(parent)
    , m_loader(std::move(loader))
    , m_turn(LibraryBusyIndicator::makeTurn(this))
{
    setObjectName(QStringLiteral("library.recording"));
    layoutTexts();
}

RecordingCard::~RecordingCard()
{
    stopPoster();
}

int RecordingCard::heightFor(int width)
{
    const QFontMetrics title(StudioStyle::groupTitle());
    const QFontMetrics caption(StudioStyle::font(StudioStyle::TextStyle::Caption));
    return static_cast<int>(std::ceil(LibraryThumbnail::frame(width).height())) + kTextSpacing
           + title.height() + kLineSpacing + caption.height();
}

QString RecordingCard::durationText(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    const auto whole =
        static_cast<std::int64_t>(roundHalfToEven(std::min(seconds, kLongestShownSeconds)));
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString RecordingCard::title(const RecordingSummary &summary)
{
    return RecordingTitle::title(summary);
}

QString RecordingCard::dateText(const RecordingSummary &summary)
{
    return RecordingTitle::recordedAtText(summary.updatedAt);
}

QString RecordingCard::accessibleValue(const RecordingSummary &summary)
{
    return durationText(summary.duration) + QStringLiteral(" · ") + dateText(summary);
}

QImage RecordingCard::posterImage(const ThumbnailImage &thumbnail)
{
    const auto pixelCount = static_cast<std::size_t>(std::max(thumbnail.width, 0))
                            * static_cast<std::size_t>(std::max(thumbnail.height, 0));
    if (!thumbnail.pixels || pixelCount == 0 || thumbnail.pixels->size() < pixelCount) {
        return {};
    }
    // The image holds a copy of the shared pointer and releases it with its last copy.
    auto *kept = new PosterPixels(thumbnail.pixels);
    return QImage(
        reinterpret_cast<const uchar *>(thumbnail.pixels->data()),
        thumbnail.width,
        thumbnail.height,
        static_cast<qsizetype>(thumbnail.width) * 4,
        QImage::Format_ARGB32_Premultiplied,
        [](void *info) { delete static_cast<PosterPixels *>(info); },
        kept);
}

void RecordingCard::setSummary(const RecordingSummary &summary)
{
    const bool sameIdentity = m_summary && m_summary->id == summary.id;
    m_summary = summary;
    refreshTexts();
    if (!sameIdentity) {
        stopPoster();
        m_poster = QImage();
        m_scaled = QPixmap();
        requestPoster();
    }
    update();
}

void RecordingCard::clear()
{
    stopPoster();
    m_summary.reset();
    m_poster = QImage();
    m_scaled = QPixmap();
    setOpening(false);
    refreshTexts();
}

void RecordingCard::setOpening(bool opening)
{
    if (opening == m_opening) {
        return;
    }
    m_opening = opening;
    if (opening) {
        m_turn->start();
    } else {
        m_turn->stop();
    }
    update();
}

void RecordingCard::requestPoster()
{
    if (!m_loader || !m_summary) {
        return;
    }
    m_posterStop = std::stop_source();
    m_posterPending = true;
    QPointer<RecordingCard> self(this);
    spawnTask([self, loader = m_loader, summary = *m_summary, stop = m_posterStop.get_token()]()
                  -> QCoro::Task<void> {
        // A card reused before its request started asks for nothing.
        if (stop.stop_requested()) {
            co_return;
        }
        std::optional<ThumbnailImage> poster = co_await loader(summary, stop);
        if (!self || stop.stop_requested()) {
            co_return;
        }
        self->m_posterPending = false;
        if (poster) {
            self->showPoster(*poster);
        }
    });
}

void RecordingCard::stopPoster()
{
    m_posterStop.request_stop();
    m_posterPending = false;
}

void RecordingCard::showPoster(const ThumbnailImage &thumbnail)
{
    m_poster = posterImage(thumbnail);
    m_scaled = QPixmap();
    update();
}

void RecordingCard::refreshTexts()
{
    if (!m_summary) {
        m_title.clear();
        m_date.clear();
        m_duration.clear();
    } else {
        m_title = title(*m_summary);
        m_date = dateText(*m_summary);
        m_duration = durationText(m_summary->duration);
    }
    setAccessibleName(m_title);
    setAccessibleDescription(m_duration.isEmpty() ? QString()
                                                  : m_duration + QStringLiteral(" · ") + m_date);
    layoutTexts();
    update();
}

void RecordingCard::layoutTexts()
{
    m_titleFont = StudioStyle::groupTitle();
    m_captionFont = StudioStyle::font(StudioStyle::TextStyle::Caption);
    const QFontMetrics title(m_titleFont);
    const QFontMetrics caption(m_captionFont);
    const qreal top = std::ceil(frame().height()) + kTextSpacing;
    const qreal lineWidth = std::max<qreal>(0, width() - kTextInset * 2 - kTrailingInset);
    m_titleRect = QRectF(kTextInset, top, lineWidth, title.height());
    m_dateRect =
        QRectF(kTextInset, m_titleRect.bottom() + kLineSpacing, lineWidth, caption.height());
    const auto elide = [](const QFontMetrics &metrics, const QString &text, qreal space) {
        return metrics.elidedText(text,
                                  Qt::ElideRight,
                                  static_cast<int>(space),
                                  Qt::TextSingleLine);
    };
    m_shownTitle = elide(title, m_title, lineWidth);
    m_shownDate = elide(caption, m_date, lineWidth);
    const QFontMetricsF badge(m_captionFont);
    m_badgeSize = QSizeF(badge.horizontalAdvance(m_duration) + kBadgeInsetX * 2,
                         badge.height() + kBadgeInsetY * 2);
}

QRectF RecordingCard::titleRect() const
{
    return m_titleRect;
}

const QPixmap &RecordingCard::scaledPoster()
{
    const qreal ratio = devicePixelRatioF();
    const QSizeF target = frame().size();
    const QSize pixels(static_cast<int>(std::ceil(target.width() * ratio)),
                       static_cast<int>(std::ceil(target.height() * ratio)));
    if (!m_scaled.isNull() && m_scaled.size() == pixels) {
        return m_scaled;
    }
    // Filling the frame with the aspect ratio kept: the centre of the poster, cut to 16:9.
    const QSizeF source = m_poster.size();
    const qreal scale =
        std::max(target.width() / source.width(), target.height() / source.height());
    const QSizeF cut(target.width() / scale, target.height() / scale);
    const QRect crop(
        QPointF((source.width() - cut.width()) / 2, (source.height() - cut.height()) / 2).toPoint(),
        cut.toSize());
    m_scaled = QPixmap::fromImage(
        m_poster.copy(crop).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_scaled.setDevicePixelRatio(ratio);
    return m_scaled;
}

const QPixmap &RecordingCard::filmSymbol()
{
    const qreal ratio = devicePixelRatioF();
    const QColor colour = StudioStyle::secondaryLabel();
    if (m_film.isNull() || m_film.devicePixelRatio() != ratio || m_filmColour != colour.rgba()) {
        m_film = StudioIcon::pixmap(QStringLiteral("film"),
                                    QSize(kFilmSymbolSize, kFilmSymbolSize),
                                    ratio,
                                    colour);
        m_filmColour = colour.rgba();
    }
    return m_film;
}

void RecordingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF thumbnailFrame = frame();
    frameThumbnail()->paint(painter, thumbnailFrame, [this](QPainter &p, const QRectF &area) {
        if (!m_poster.isNull()) {
            p.drawPixmap(area.topLeft(), scaledPoster());
        } else {
            const QPixmap &film = filmSymbol();
            const QSizeF side(kFilmSymbolSize, kFilmSymbolSize);
            p.drawPixmap(QRectF(area.center() - QPointF(side.width() / 2, side.height() / 2), side),
                         film,
                         QRectF(film.rect()));
        }
        if (!m_duration.isEmpty()) {
            const QRectF badgeRect(area.right() - kBadgeMargin - m_badgeSize.width(),
                                   area.bottom() - kBadgeMargin - m_badgeSize.height(),
                                   m_badgeSize.width(),
                                   m_badgeSize.height());
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgbF(0, 0, 0, 0.72f));
            p.drawRoundedRect(badgeRect, badgeRect.height() / 2, badgeRect.height() / 2);
            p.setFont(m_captionFont);
            p.setPen(Qt::white);
            p.drawText(badgeRect, Qt::AlignCenter, m_duration);
        }
        if (m_opening) {
            const int side = LibraryBusyIndicator::diameter(LibraryBusyIndicator::Size::Small);
            const QRectF spinner(area.center() - QPointF(side / 2.0, side / 2.0),
                                 QSizeF(side, side));
            LibraryBusyIndicator::paint(p, spinner, m_turn->currentValue().toReal());
        }
    });

    painter.setFont(m_titleFont);
    painter.setPen(StudioStyle::primaryLabel());
    painter.drawText(m_titleRect,
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_shownTitle);
    painter.setFont(m_captionFont);
    painter.setPen(StudioStyle::secondaryLabel());
    painter.drawText(m_dateRect,
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_shownDate);
}

bool RecordingCard::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The title line carries the whole title as its tooltip.
        auto *help = static_cast<QHelpEvent *>(event);
        const QRect area = titleRect().toAlignedRect();
        if (area.contains(help->pos()) && !m_title.isEmpty()) {
            QToolTip::showText(help->globalPos(), StudioText::plainToolTip(m_title), this, area);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return LibraryThumbnailButton::event(event);
}

void RecordingCard::changeEvent(QEvent *event)
{
    LibraryThumbnailButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
        refreshTexts();
        break;
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
        layoutTexts();
        update();
        break;
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
}

void RecordingCard::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey =
        event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        Q_EMIT menuRequested(mapToGlobal(QPoint(width() - kTrailingInset, height())));
        return;
    }
    LibraryThumbnailButton::keyPressEvent(event);
}

void RecordingCard::contextMenuEvent(QContextMenuEvent *event)
{
    Q_EMIT menuRequested(event->globalPos());
}

void RecordingCard::resizeEvent(QResizeEvent *event)
{
    LibraryThumbnailButton::resizeEvent(event);
    m_scaled = QPixmap();
    layoutTexts();
}

QSize RecordingCard::sizeHint() const
{
    constexpr int kColumn = 248;
    return {kColumn, heightFor(kColumn)};
}

} // namespace kestio

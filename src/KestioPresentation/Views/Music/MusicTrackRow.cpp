#include "MusicTrackRow.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace kestio {

namespace {

constexpr int kButtonSide = 28;
constexpr int kSymbolSide = 16;

QToolButton *iconButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setIconSize({kSymbolSide, kSymbolSide});
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

MusicTrackRow::MusicTrackRow(MusicLibraryTrack track, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_track(std::move(track))
    , m_actions(std::move(actions))
    , m_symbol(new QLabel(this))
    , m_name(new QLabel(this))
    , m_preview(iconButton(this))
    , m_rename(iconButton(this))
    , m_remove(iconButton(this))
{
    setObjectName(QStringLiteral("musicLibrary.track"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);

    // Decoration only: the symbol is no element for a screen reader.
    m_symbol->setAccessibleName({});
    m_symbol->setFixedSize(kSymbolSide, kSymbolSide);
    m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_symbol);

    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout, QFont::Medium));
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_name, 1);
    layout->addSpacing(4);

    layout->addWidget(m_preview);
    connect(m_preview, &QToolButton::clicked, this, [this] { m_actions.preview(m_track); });
    if (m_actions.apply) {
        m_apply = new QPushButton(this);
        m_apply->setObjectName(QStringLiteral("musicLibrary.apply"));
        layout->addWidget(m_apply);
        connect(m_apply, &QPushButton::clicked, this, [this] { m_actions.apply(m_track); });
    }
    m_rename->setObjectName(QStringLiteral("musicLibrary.rename"));
    m_rename->setIcon(StudioIcon::named(QStringLiteral("pencil")));
    layout->addWidget(m_rename);
    connect(m_rename, &QToolButton::clicked, this, [this] { m_actions.rename(m_track); });
    m_remove->setObjectName(QStringLiteral("musicLibrary.remove"));
    m_remove->setIcon(StudioIcon::named(QStringLiteral("trash")));
    layout->addWidget(m_remove);
    connect(m_remove, &QToolButton::clicked, this, [this] { m_actions.remove(m_track); });

    setTrack(m_track);
    retranslate();
}

void MusicTrackRow::setTrack(MusicLibraryTrack track)
{
    m_track = std::move(track);
    m_name->setToolTip(StudioText::plainToolTip(QString::fromStdString(m_track.name())));
    m_name->setAccessibleName(QString::fromStdString(m_track.name()));
    elideName();
}

void MusicTrackRow::setState(bool playing, bool idle, bool writing)
{
    if (playing != m_playing) {
        m_playing = playing;
        retranslate();
    }
    m_preview->setEnabled(!writing);
    if (m_apply != nullptr) {
        m_apply->setEnabled(idle);
    }
    m_rename->setEnabled(idle);
    m_remove->setEnabled(idle);
}

void MusicTrackRow::retranslate()
{
    const AppLanguage language = AppLanguage::current();
    m_preview->setObjectName(m_playing ? QStringLiteral("musicLibrary.stop")
                                       : QStringLiteral("musicLibrary.preview"));
    m_preview->setIcon(
        StudioIcon::named(m_playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill")));
    const QString previewText = language.text(m_playing ? QT_TRANSLATE_NOOP("Kestio", "停止")
                                                        : QT_TRANSLATE_NOOP("Kestio", "试听"));
    m_preview->setToolTip(previewText);
    m_preview->setAccessibleName(previewText);
    if (m_apply != nullptr) {
        m_apply->setText(language.text(QT_TRANSLATE_NOOP("Kestio", "用到当前录制")));
    }
    const QString renameText = language.text(QT_TRANSLATE_NOOP("Kestio", "重命名"));
    m_rename->setToolTip(renameText);
    m_rename->setAccessibleName(renameText);
    const QString removeText = language.text(QT_TRANSLATE_NOOP("Kestio", "移除"));
    m_remove->setToolTip(removeText);
    m_remove->setAccessibleName(removeText);
}

void MusicTrackRow::elideName()
{
    const QString name = QString::fromStdString(m_track.name());
    m_name->setText(
        m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(m_name->width(), 0)));
}

void MusicTrackRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(StudioStyle::well());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    // The symbol is tinted at paint time, so it follows a theme change.
    StudioIcon::named(QStringLiteral("music.note"), &StudioStyle::accent)
        .paint(&painter, m_symbol->geometry());
}

void MusicTrackRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideName();
}

void MusicTrackRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::FontChange) {
        elideName();
    }
}

} // namespace kestio

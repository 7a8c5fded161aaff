#include "Editor/Inspector/SegmentControls.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/EditorSegmentInspector.h>
#include <KestioViews/SpeedPicker.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace kestio {

namespace {

// The heading's labels are read as one element: its own name, no children.
class HeadingAccessible final : public QAccessibleWidget
{
public:
    explicit HeadingAccessible(SegmentHeading *heading)
        : QAccessibleWidget(heading, QAccessible::Heading)
    {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            return static_cast<SegmentHeading *>(widget())->spokenText();
        }
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
};

QAccessibleInterface *headingFactory(const QString &, QObject *object)
{
    if (auto *heading = dynamic_cast<SegmentHeading *>(object)) {
        return new HeadingAccessible(heading);
    }
    return nullptr;
}

} // namespace

FittingLabel::FittingLabel(QWidget *parent)
    : QWidget(parent)
{
    setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FittingLabel::setText(const QString &text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

double FittingLabel::shownScale() const
{
    const double natural = fontMetrics().horizontalAdvance(m_text);
    if (natural <= width() || natural <= 0) {
        return 1;
    }
    return std::max(double(width()) / natural, kMinimumScale);
}

QSize FittingLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize FittingLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void FittingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(StudioStyle::secondaryLabel());
    const double scale = shownScale();
    // Drawn scaled rather than at a smaller pixel size, so the size shrinks smoothly.
    const double room = width() / scale;
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, int(room));
    painter.translate(0, height() * (1 - scale) / 2);
    painter.scale(scale, scale);
    painter.drawText(QRectF(0, 0, room, height()), Qt::AlignRight | Qt::AlignVCenter, shown);
}

SegmentHeading::SegmentHeading(const char *titleKey,
                               const QString &identifier,
                               const char *missingKey,
                               QWidget *parent)
    : QWidget(parent)
    , m_titleKey(titleKey)
    , m_missingKey(missingKey)
{
    static const bool headingsReadable = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(headingsReadable);

    setObjectName(identifier);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    column->addWidget(m_title);
    m_detail = new QLabel(this);
    m_detail->setTextFormat(Qt::PlainText);
    column->addWidget(m_detail);
    restyle();
    retranslate();
}

void SegmentHeading::setRange(const std::optional<TimeRange> &range)
{
    if (range == m_range) {
        return;
    }
    m_range = range;
    retranslate();
}

QString SegmentHeading::spokenText() const
{
    if (m_detail->isHidden() || m_detail->text().isEmpty()) {
        return m_title->text();
    }
    return m_title->text() + QStringLiteral(", ") + m_detail->text();
}

void SegmentHeading::retranslate()
{
    m_title->setText(interfaceText(m_titleKey));
    QString detail;
    if (m_range) {
        detail = EditorSegmentInspector::rangeText(*m_range);
    } else if (m_missingKey) {
        detail = interfaceText(m_missingKey);
    }
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    setAccessibleName(spokenText());
}

void SegmentHeading::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange) {
        restyle();
    }
}

void SegmentHeading::restyle()
{
    m_title->setFont(StudioStyle::groupTitle());
    m_detail->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    StudioText::setColour(m_detail, StudioStyle::secondaryLabel());
}

SpeedControls::SpeedControls(StudioModel &model, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_heading = new SegmentHeading(QT_TRANSLATE_NOOP("Kestio", "素材"),
                                   QStringLiteral("editor.footage.range"),
                                   nullptr,
                                   this);
    column->addWidget(m_heading);
    m_picker = new SpeedPicker(model, QStringLiteral("editor.footage.speed"), this);
    column->addWidget(m_picker);
}

void SpeedControls::update(const SpeedSection &section, const EditTimeline &timeline)
{
    m_heading->setRange(timeline.outputRange(section));
    m_picker->setSection(section);
}

} // namespace kestio

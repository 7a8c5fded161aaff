#include "Editor/Inspector/AppearancePieces.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/BackgroundControls.h>
#include <KestioViews/LibraryBusyIndicator.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>

#include <QBoxLayout>
#include <QColorDialog>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>

namespace kestio {

ElidedText::ElidedText(Qt::TextElideMode mode, bool fullTextTip, QWidget *parent)
    : QLabel(parent)
    , m_mode(mode)
    , m_fullTextTip(fullTextTip)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedText::setFullText(const QString &fullText)
{
    if (fullText == m_fullText) {
        return;
    }
    m_fullText = fullText;
    setAccessibleName(fullText);
    setToolTip(m_fullTextTip ? StudioText::plainToolTip(fullText) : QString());
    elide();
    updateGeometry();
}

QSize ElidedText::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedText::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_fullText), QLabel::sizeHint().height()};
}

void ElidedText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedText::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        elide();
    }
}

void ElidedText::setSecondary(bool secondary)
{
    m_secondary = secondary;
    update();
}

void ElidedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor colour = palette().color(foregroundRole());
    if (!isEnabled()) {
        colour = StudioStyle::tertiaryLabel();
    } else if (m_secondary) {
        colour = StudioStyle::secondaryLabel();
    }
    painter.setPen(colour);
    painter.setFont(font());
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, text());
}

void ElidedText::elide()
{
    setText(fontMetrics().elidedText(m_fullText, m_mode, std::max(contentsRect().width(), 0)));
}

KeyedPicker::KeyedPicker(std::vector<TextKey> optionKeys,
                         const QString &identifier,
                         const char *accessibleNameKey,
                         QWidget *parent)
    : QComboBox(parent)
    , m_keys(std::move(optionKeys))
    , m_accessibleNameKey(accessibleNameKey)
{
    setObjectName(identifier);
    setFocusPolicy(Qt::NoFocus);
    // A long translation shortens the shown text instead of widening the column.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        addItem(QString(), int(i));
    }
    retranslate();
    connect(this, &QComboBox::activated, this, [this](int index) { Q_EMIT chosen(index); });
}

void KeyedPicker::setCurrent(int index)
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
}

void KeyedPicker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QComboBox::changeEvent(event);
}

void KeyedPicker::retranslate()
{
    const QSignalBlocker blocker(this);
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        setItemText(int(i), interfaceText(m_keys[i].key, m_keys[i].disambiguation));
    }
    setAccessibleName(interfaceText(m_accessibleNameKey));
}

KeyedLabel::KeyedLabel(const char *key, QWidget *parent)
    : QLabel(parent)
    , m_key(key)
{
    setTextFormat(Qt::PlainText);
    setText(interfaceText(m_key));
}

void KeyedLabel::setKey(const char *key)
{
    m_key = key;
    setText(interfaceText(m_key));
}

void KeyedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setText(interfaceText(m_key));
    }
    QLabel::changeEvent(event);
}

KeyedCheckBox::KeyedCheckBox(const char *key, QWidget *parent)
    : QCheckBox(parent)
    , m_key(key)
{
    setFocusPolicy(Qt::NoFocus);
    setText(interfaceText(m_key));
}

void KeyedCheckBox::setValue(bool on)
{
    const QSignalBlocker blocker(this);
    setChecked(on);
}

void KeyedCheckBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        setText(interfaceText(m_key));
    }
    QCheckBox::changeEvent(event);
}

ColorWell::ColorWell(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::choose);
}

void ColorWell::setColor(const QColor &color)
{
    if (color != m_color) {
        m_color = color;
        update();
    }
}

QSize ColorWell::sizeHint() const
{
    return {38, 22};
}

void ColorWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.5);
    }
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(StudioStyle::primary(isDown() ? 0.5 : 0.28), 1));
    painter.setBrush(StudioStyle::panel());
    painter.drawRoundedRect(area, 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawRoundedRect(area.adjusted(3, 3, -3, -3), 3, 3);
}

void ColorWell::choose()
{
    const QPointer<ColorWell> self(this);
    // On the heap: the nested loop may see this well's window go, which deletes the dialog.
    const QPointer<QColorDialog> dialog = new QColorDialog(m_color, this);
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    dialog->setWindowTitle(m_dialogTitle);
    const int result = dialog->exec();
    if (!dialog) {
        return;
    }
    const QColor chosen = dialog->selectedColor();
    delete dialog.data();
    if (self && result == QDialog::Accepted) {
        Q_EMIT picked(chosen);
    }
}

QWidget *progressRow(const char *key, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new LibraryBusyIndicator(LibraryBusyIndicator::Size::Small, row));
    auto *label = new KeyedLabel(key, row);
    label->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(label, 1);
    return row;
}

} // namespace kestio

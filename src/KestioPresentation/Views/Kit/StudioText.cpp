#include <KestioViews/StudioText.h>

#include <QLabel>
#include <QTextDocument>

namespace kestio::StudioText {

void setPlainText(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

void setColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty()) {
        return text;
    }
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace kestio::StudioText

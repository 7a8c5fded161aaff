#pragma once

#include <KestioViews/StudioIcon.h>

#include <QLabel>
#include <QWidget>

namespace kestio {

// One of the studio's symbols drawn at paint time, so the theme's tint and the screen's
// scale reach it; hidden from accessibility. Main thread.
class SetupSymbol final : public QWidget
{
public:
    SetupSymbol(QString name, int size, StudioIcon::Tint tint, QWidget *parent = nullptr);

    void setSymbol(QString name, StudioIcon::Tint tint);
    const QString &name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    StudioIcon::Tint m_tint;
    int m_size;
};

// Text in the secondary label colour of the current theme, plain unless set otherwise.
class SecondaryLabel final : public QLabel
{
public:
    explicit SecondaryLabel(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
};

// A one-pixel hairline across (horizontal) or down (vertical) its parent's layout.
class SetupDivider final : public QWidget
{
public:
    SetupDivider(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestio

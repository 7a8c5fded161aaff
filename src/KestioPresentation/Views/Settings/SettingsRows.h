#pragma once

#include <QAbstractButton>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;

namespace kestio {

// The settings window's row style: horizontal padding 12, the full width, at least 38 high,
// its content centred. Applied to the row's own layout.
QHBoxLayout *settingsRow(QWidget *row);

// Makes `widget` filter the events of its current window (activation), leaving the window
// it filtered before, which `watched` names.
void filterWindowEvents(QWidget *widget, QObject *&watched);

// A group of rows on the settings group colour, corners of radius 12. Its layout stacks the
// rows with no spacing.
class SettingsGroup final : public QWidget
{
public:
    explicit SettingsGroup(QWidget *parent = nullptr);
    QBoxLayout *rows() const { return m_rows; }
    // A hairline inset by 12 on either side, between two rows.
    void addDivider();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QBoxLayout *m_rows;
};

// An on/off switch of our own: a checkable button painted as a track and knob. Its label is
// not shown; it is the accessible name. Space toggles it.
class SettingsSwitch final : public QAbstractButton
{
public:
    explicit SettingsSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestio

#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace kestio {

// A rectangle filled with a colour asked for at paint time, so it follows the theme: the
// workbench's bars, empty slots and dividers. Main thread.
class WorkbenchPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkbenchPanel(std::function<QColor()> colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<QColor()> m_colour;
};

// A one-pixel hairline across (horizontal) or down (vertical) its parent's layout.
WorkbenchPanel *makeDivider(Qt::Orientation orientation, QWidget *parent);

// The indeterminate progress indicator of the toolbar (small) and the targeting bar
// (mini): an arc in the secondary label colour, turning once a second while shown.
class WorkbenchSpinner final : public QWidget
{
    Q_OBJECT

public:
    WorkbenchSpinner(int diameter, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_turn;
};

} // namespace kestio

#include "Editor/Workbench/WorkbenchPieces.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/EditorPreview.h>
#include <KestioViews/EditorWorkbench.h>
#include <KestioViews/PlayerView.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioPreviewWell.h>
#include <KestioViews/StudioStyle.h>

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QEnterEvent>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestio {

namespace {

// A symbol in the secondary label colour, tinted when painted so it follows the theme.
class StateIcon final : public QWidget
{
public:
    StateIcon(const QString &name, QWidget *parent)
        : QWidget(parent)
        , m_icon(StudioIcon::named(name, &StudioStyle::secondaryLabel))
    {
        const int size = StudioStyle::font(StudioStyle::TextStyle::Body).pixelSize() + 2;
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_icon.paint(&painter, rect());
    }

private:
    QIcon m_icon;
};

// A row of a symbol and a text, as the well's state labels show them.
QWidget *iconText(const QString &icon, QLabel *label, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *items = new QHBoxLayout(row);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(6);
    items->addWidget(new StateIcon(icon, row));
    label->setParent(row);
    items->addWidget(label);
    return row;
}

// A page that centres its one item.
QWidget *centred(QWidget *item, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    item->setParent(page);
    column->addWidget(item, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void setSecondary(QLabel *label)
{
    label->setFont(StudioStyle::font(StudioStyle::TextStyle::Body));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StudioStyle::secondaryLabel());
    label->setPalette(palette);
}

// The movie's picture: one element for assistive technology, read as an image.
class MoviePicture final : public QWidget
{
public:
    using QWidget::QWidget;
};

QAccessibleInterface *pictureFactory(const QString &, QObject *object)
{
    if (auto *picture = dynamic_cast<MoviePicture *>(object)) {
        return new QAccessibleWidget(picture, QAccessible::Graphic);
    }
    return nullptr;
}

} // namespace

QRectF aspectFit(QSizeF video, QSizeF area)
{
    if (video.width() <= 0 || video.height() <= 0 || area.isEmpty()) {
        return {};
    }
    const double scale = std::min(area.width() / video.width(), area.height() / video.height());
    const QSizeF fitted = video * scale;
    return {QPointF((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2),
            fitted};
}

PreviewPicker::PreviewPicker(std::function<bool()> accepts,
                             std::function<void(Point)> fixPoint,
                             QWidget *parent)
    : QWidget(parent)
    , m_accepts(std::move(accepts))
    , m_fixPoint(std::move(fixPoint))
{
    setObjectName(QStringLiteral("editor.preview.picker"));
    setMouseTracking(true);
}

void PreviewPicker::enterEvent(QEnterEvent *event)
{
    setCursor(Qt::CrossCursor);
    QWidget::enterEvent(event);
}

void PreviewPicker::leaveEvent(QEvent *event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

void PreviewPicker::hideEvent(QHideEvent *event)
{
    unsetCursor();
    m_pressed = false;
    QWidget::hideEvent(event);
}

void PreviewPicker::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton && m_accepts();
    event->accept();
}

void PreviewPicker::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !std::exchange(m_pressed, false) || !m_accepts()) {
        return;
    }
    const QPointF at = event->position();
    const double w = width();
    const double h = height();
    if (at.x() >= 0 && at.y() >= 0 && at.x() < w && at.y() < h) {
        m_fixPoint(Point{at.x() / w, at.y() / h});
    }
}

// The well's states, all kept at the well's size and one shown at a time, so a state
// shown later has its size already (the picture is placed from it).
class EditorPreview::WellPages final : public QWidget
{
public:
    void addPage(QWidget *page)
    {
        page->setParent(this);
        page->setGeometry(rect());
        m_pages.push_back(page);
    }
    void showPage(std::size_t index)
    {
        for (std::size_t i = 0; i < m_pages.size(); ++i) {
            m_pages[i]->setVisible(i == index);
        }
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        for (QWidget *page : m_pages) {
            page->setGeometry(rect());
        }
    }

private:
    std::vector<QWidget *> m_pages;
};

// Lays the picture out aspect-fit inside itself.
class EditorPreview::PictureArea final : public QWidget
{
public:
    explicit PictureArea(EditorPreview *preview)
        : QWidget(preview)
        , m_preview(preview)
    {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_preview->placePicture();
    }

private:
    EditorPreview *m_preview;
};

EditorPreview::EditorPreview(StudioModel &model, EditorWorkbench &workbench, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_workbench(workbench)
{
    static const bool pictureReadable = [] {
        QAccessible::installFactory(pictureFactory);
        return true;
    }();
    Q_UNUSED(pictureReadable);

    setObjectName(QStringLiteral("editor.preview"));
    m_pages = new WellPages;
    m_pictureArea = new PictureArea(this);
    m_picture = new MoviePicture(m_pictureArea);
    m_picture->setObjectName(QStringLiteral("editor.preview.movie"));
    m_playerView = new PlayerView(m_picture);
    m_picker = new PreviewPicker([this] { return m_model.canTargetFrame(); },
                                 [this](Point point) { m_workbench.fixPoint(point); },
                                 m_picture);
    m_picker->hide();
    m_pages->addPage(m_pictureArea);
    m_pages->addPage(makeRendering());
    m_pages->addPage(makeDeleted());
    m_pages->addPage(makeUnavailable());

    m_pages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(studioPreviewWell(m_pages, this));

    for (const auto changed : {&StudioModel::playerChanged,
                               &StudioModel::renderingChanged,
                               &StudioModel::timelineChanged,
                               &StudioModel::exportingChanged}) {
        connect(&m_model, changed, this, &EditorPreview::refresh);
    }
    connect(&m_workbench, &EditorWorkbench::targetZoomIDChanged, this, &EditorPreview::refresh);
    retranslate();
    refresh();
}

QWidget *EditorPreview::makeRendering()
{
    auto *column = new QWidget;
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(8);
    items->addWidget(
        new WorkbenchSpinner(StudioStyle::controlHeight(StudioStyle::ControlSize::Small) - 4,
                             column),
        0,
        Qt::AlignHCenter);
    m_renderingText = new QLabel(column);
    items->addWidget(m_renderingText, 0, Qt::AlignHCenter);
    return centred(column, nullptr);
}

QWidget *EditorPreview::makeDeleted()
{
    m_deletedText = new QLabel;
    return centred(iconText(QStringLiteral("scissors"), m_deletedText, nullptr), nullptr);
}

QWidget *EditorPreview::makeUnavailable()
{
    auto *column = new QWidget;
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(10);
    m_unavailableText = new QLabel;
    items->addWidget(iconText(QStringLiteral("film"), m_unavailableText, column),
                     0,
                     Qt::AlignHCenter);
    m_retry = new QPushButton(column);
    m_retry->setObjectName(QStringLiteral("editor.preview.retry"));
    m_retry->setFocusPolicy(Qt::NoFocus);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_model.retryPreview(); });
    items->addWidget(m_retry, 0, Qt::AlignHCenter);
    return centred(column, nullptr);
}

EditorPreview::State EditorPreview::state() const
{
    const std::optional<Size> size = m_model.previewVideoSize();
    if (m_model.player() && size && size->width > 0 && size->height > 0) {
        return State::Picture;
    }
    if (m_model.rendering()) {
        return State::Rendering;
    }
    const std::optional<EditTimeline> &timeline = m_model.timeline();
    if (timeline && timeline->isEmpty()) {
        return State::Deleted;
    }
    return State::Unavailable;
}

void EditorPreview::refresh()
{
    const State now = state();
    m_pages->showPage(std::size_t(now));
    if (now == State::Picture) {
        m_playerView->setPlayer(m_model.player());
    }
    m_picker->setVisible(now == State::Picture && m_workbench.targetZoomID().has_value());
    for (QLabel *label : {m_renderingText, m_deletedText, m_unavailableText}) {
        setSecondary(label);
    }
    placePicture();
}

void EditorPreview::placePicture()
{
    const std::optional<Size> size = m_model.previewVideoSize();
    const QRectF fitted =
        size ? aspectFit(QSizeF(size->width, size->height), QSizeF(m_pictureArea->size()))
             : QRectF();
    m_picture->setGeometry(fitted.toRect());
    m_playerView->setGeometry(m_picture->rect());
    m_picker->setGeometry(m_picture->rect());
}

void EditorPreview::retranslate()
{
    m_renderingText->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "正在生成预览")));
    m_deletedText->setText(
        interfaceText(QT_TRANSLATE_NOOP("Kestio", "画面已全部删除，可撤销恢复")));
    m_unavailableText->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "预览暂不可用")));
    m_retry->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "重新生成预览")));
    m_picture->setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "成片画面")));
}

void EditorPreview::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange) {
        for (QLabel *label : {m_renderingText, m_deletedText, m_unavailableText}) {
            setSecondary(label);
        }
    }
    QWidget::changeEvent(event);
}

void EditorWorkbench::fixPoint(Point point)
{
    if (!m_targetZoomID || m_model.selectedZoomID() != m_targetZoomID) {
        return;
    }
    if (m_model.canTargetFrame() && m_model.fixZoomCenter(point)) {
        endTargeting();
    }
}

} // namespace kestio

#include "Library/NewRecordingTile.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/LibraryBusyIndicator.h>
#include <KestioViews/LibraryUnavailableView.h>
#include <KestioViews/RecordingGrid.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <set>

namespace kestio {

// Geometry.

int LibraryGridLayout::columnsFor(int width)
{
    return std::max(1, (width + kColumnSpacing) / (kMinimumColumnWidth + kColumnSpacing));
}

LibraryGridLayout LibraryGridLayout::forWidth(int width)
{
    LibraryGridLayout layout;
    layout.width = std::max(width, 0);
    layout.columns = columnsFor(layout.width);
    const double column = std::max(0.0,
                                   (layout.width - kColumnSpacing * (layout.columns - 1))
                                       / static_cast<double>(layout.columns));
    const int columnWidth = static_cast<int>(std::floor(column));
    layout.tileHeight = static_cast<int>(std::ceil(columnWidth * 9.0 / 16.0));
    layout.cardHeight = RecordingCard::heightFor(columnWidth);
    return layout;
}

int LibraryGridLayout::rowHeight(int row, int cells) const
{
    // The tile's row is a card row as soon as a card stands beside it.
    if (row == 0) {
        return columns > 1 && cells > 1 ? cardHeight : tileHeight;
    }
    return cardHeight;
}

int LibraryGridLayout::rowTop(int row, int cells) const
{
    if (row == 0) {
        return 0;
    }
    return rowHeight(0, cells) + kRowSpacing + (row - 1) * (cardHeight + kRowSpacing);
}

QRect LibraryGridLayout::cell(int index, int cells) const
{
    const int row = index / columns;
    const int column = index % columns;
    // Columns share the width equally; rounding each edge keeps the gaps even.
    const double step = (width + kColumnSpacing) / static_cast<double>(columns);
    const int left = static_cast<int>(std::lround(column * step));
    const int right = static_cast<int>(std::lround((column + 1) * step)) - kColumnSpacing;
    const int height = index == 0 ? tileHeight : cardHeight;
    return {left, rowTop(row, cells), std::max(right - left, 0), height};
}

int LibraryGridLayout::height(int cells) const
{
    if (cells <= 0) {
        return 0;
    }
    const int rows = (cells + columns - 1) / columns;
    return rowTop(rows - 1, cells) + rowHeight(rows - 1, cells);
}

std::pair<int, int> LibraryGridLayout::cellsBetween(int top, int bottom, int cells) const
{
    if (cells <= 0 || bottom <= top) {
        return {0, 0};
    }
    const int rows = (cells + columns - 1) / columns;
    // Rows after the first are evenly spaced: find them arithmetically.
    auto rowAt = [&](int y) {
        const int first = rowHeight(0, cells) + kRowSpacing;
        if (y < first) {
            return 0;
        }
        return std::min(rows - 1, 1 + (y - first) / (cardHeight + kRowSpacing));
    };
    int firstRow = rowAt(std::max(top, 0));
    if (rowTop(firstRow, cells) + rowHeight(firstRow, cells) <= top) {
        ++firstRow;
    }
    const int lastRow = rowAt(std::max(bottom - 1, 0));
    if (firstRow > lastRow || firstRow >= rows) {
        return {0, 0};
    }
    return {firstRow * columns, std::min(cells, (lastRow + 1) * columns)};
}

// The content widget.

RecordingGrid::RecordingGrid(const StudioModel &model,
                             RecordingCard::PosterLoader loader,
                             Actions actions,
                             QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_loader(std::move(loader))
    , m_actions(std::move(actions))
    , m_tile(new NewRecordingTile(this))
    , m_loading(new LibraryBusyIndicator(LibraryBusyIndicator::Size::Regular, this))
    , m_unavailable(new LibraryUnavailableView(this))
    , m_menu(new QMenu(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(m_tile, &QAbstractButton::clicked, this, [this] {
        if (m_actions.newRecording) {
            m_actions.newRecording();
        }
    });
    connect(m_unavailable->retryButton(), &QPushButton::clicked, this, [this] {
        if (m_actions.retry) {
            m_actions.retry();
        }
    });
    m_loading->hide();
    m_unavailable->hide();
    relayout();
    restyle();
    refreshList();
}

RecordingGrid::~RecordingGrid() = default;

void RecordingGrid::setScrollArea(QAbstractScrollArea *area)
{
    m_scroll = area;
    if (area) {
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            placeCells();
        });
    }
    placeCells();
}

const std::vector<RecordingSummary> *RecordingGrid::summaries() const
{
    const auto &recordings = m_model.recordings();
    if (!recordings) {
        return nullptr;
    }
    return std::get_if<std::vector<RecordingSummary>>(&*recordings);
}

int RecordingGrid::cellCount() const
{
    const auto *list = summaries();
    return 1 + (list ? static_cast<int>(list->size()) : 0);
}

void RecordingGrid::refreshList()
{
    m_index.clear();
    if (const auto *list = summaries()) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            m_index.emplace((*list)[i].id, static_cast<int>(i) + 1);
        }
    }
    const auto &recordings = m_model.recordings();
    const auto *failure = recordings ? std::get_if<RecordingListFailure>(&*recordings) : nullptr;
    m_loading->setVisible(!recordings);
    m_unavailable->setVisible(failure != nullptr);
    if (failure) {
        m_unavailable->setDetail(failure->text);
    }
    // Cards whose recording left the list are free again; the others take its new values.
    releaseCellsExcept([this](const RecordingID &id) { return m_index.contains(id); });
    for (auto &[id, cell] : m_bound) {
        bind(cell, (*summaries())[static_cast<std::size_t>(m_index.at(id) - 1)]);
    }
    updateGeometry();
    placeCells();
}

void RecordingGrid::refreshOpening()
{
    const auto &opening = m_model.openingRecording();
    for (auto &[id, cell] : m_bound) {
        cell.card->setOpening(opening && *opening == id);
    }
}

void RecordingGrid::relayout()
{
    m_layout = LibraryGridLayout::forWidth(width() - kInset * 2);
}

void RecordingGrid::restyle()
{
    QPalette canvas = palette();
    canvas.setColor(QPalette::Window, StudioStyle::canvas());
    setPalette(canvas);
    setAutoFillBackground(true);
    const int side = kActionsSize - 12;
    m_actionsIcon = QIcon(StudioIcon::pixmap(QStringLiteral("ellipsis.circle"),
                                             QSize(side, side),
                                             devicePixelRatioF(),
                                             StudioStyle::accent()));
    for (auto &[id, cell] : m_bound) {
        cell.actions->setIcon(m_actionsIcon);
    }
    for (Cell &cell : m_spare) {
        cell.actions->setIcon(m_actionsIcon);
    }
}

int RecordingGrid::heightForWidth(int width) const
{
    const LibraryGridLayout layout = LibraryGridLayout::forWidth(width - kInset * 2);
    int height = kInset * 2 + layout.height(cellCount());
    if (m_loading->isVisibleTo(this)) {
        height += kStateSpacing + m_loading->sizeHint().height();
    } else if (m_unavailable->isVisibleTo(this)) {
        height += kStateSpacing + m_unavailable->heightForWidth(std::max(layout.width, 1));
    }
    return height;
}

QSize RecordingGrid::sizeHint() const
{
    const int width = LibraryGridLayout::kMinimumColumnWidth + kInset * 2;
    return {width, heightForWidth(width)};
}

std::vector<RecordingCard *> RecordingGrid::cards() const
{
    std::vector<std::pair<int, RecordingCard *>> ordered;
    for (const auto &[id, cell] : m_bound) {
        ordered.emplace_back(m_index.at(id), cell.card);
    }
    std::sort(ordered.begin(), ordered.end());
    std::vector<RecordingCard *> cards;
    for (const auto &entry : ordered) {
        cards.push_back(entry.second);
    }
    return cards;
}

RecordingCard *RecordingGrid::card(const RecordingID &id) const
{
    const auto found = m_bound.find(id);
    return found == m_bound.end() ? nullptr : found->second.card;
}

QToolButton *RecordingGrid::actionsButton(const RecordingID &id) const
{
    const auto found = m_bound.find(id);
    return found == m_bound.end() ? nullptr : found->second.actions;
}

std::optional<int> RecordingGrid::focusedCell() const
{
    const QWidget *focus = focusWidget();
    if (!focus || !focus->hasFocus()) {
        return std::nullopt;
    }
    if (focus == m_tile) {
        return 0;
    }
    for (const auto &[id, cell] : m_bound) {
        if (focus == cell.card) {
            return m_index.at(id);
        }
    }
    return std::nullopt;
}

void RecordingGrid::releaseCellsExcept(const std::function<bool(const RecordingID &)> &kept)
{
    for (auto it = m_bound.begin(); it != m_bound.end();) {
        if (kept(it->first)) {
            ++it;
            continue;
        }
        // Unbound, the card stops its poster request and waits hidden to be reused.
        it->second.card->clear();
        it->second.card->hide();
        it->second.actions->hide();
        m_spare.push_back(it->second);
        it = m_bound.erase(it);
    }
}

RecordingGrid::Cell RecordingGrid::takeCell()
{
    if (!m_spare.empty()) {
        Cell cell = m_spare.back();
        m_spare.pop_back();
        return cell;
    }
    Cell cell;
    cell.card = new RecordingCard(m_loader, this);
    cell.actions = new QToolButton(this);
    cell.actions->setObjectName(QStringLiteral("library.recordingActions"));
    cell.actions->setAutoRaise(true);
    cell.actions->setFocusPolicy(Qt::NoFocus);
    cell.actions->setFixedSize(kActionsSize, kActionsSize);
    cell.actions->setIconSize(QSize(kActionsSize - 12, kActionsSize - 12));
    cell.actions->setIcon(
        StudioIcon::named(QStringLiteral("ellipsis.circle"), [] { return StudioStyle::accent(); }));
    const QString label = AppLanguage::current().text(QT_TRANSLATE_NOOP("Kestio", "录屏操作"));
    cell.actions->setAccessibleName(label);
    cell.actions->setToolTip(label);
    RecordingCard *card = cell.card;
    QToolButton *button = cell.actions;
    connect(card, &QAbstractButton::clicked, this, [this, card] {
        if (card->summary() && m_actions.open) {
            m_actions.open(*card->summary());
        }
    });
    connect(card, &RecordingCard::menuRequested, this, [this, card](QPoint position) {
        if (card->summary()) {
            showMenu(*card->summary(), position);
        }
    });
    connect(button, &QToolButton::clicked, this, [this, card, button] {
        if (card->summary()) {
            showMenu(*card->summary(), button->mapToGlobal(QPoint(0, button->height())));
        }
    });
    return cell;
}

void RecordingGrid::bind(Cell &cell, const RecordingSummary &summary)
{
    cell.card->setSummary(summary);
    const auto &opening = m_model.openingRecording();
    cell.card->setOpening(opening && *opening == summary.id);
    cell.actions->setAccessibleDescription(cell.card->accessibleName());
}

void RecordingGrid::placeCells()
{
    const LibraryGridLayout &layout = m_layout;
    const int cells = cellCount();
    int top = 0;
    int bottom = height();
    if (m_scroll) {
        top = -y();
        bottom = top + m_scroll->viewport()->height();
    }
    const auto [first, last] = layout.cellsBetween(top - kInset, bottom - kInset, cells);
    const auto *list = summaries();

    // The identities that keep or get a card: the rows in view and the focused card.
    std::set<RecordingID> wanted;
    if (list) {
        for (int index = std::max(first, 1); index < last; ++index) {
            wanted.insert((*list)[static_cast<std::size_t>(index - 1)].id);
        }
    }
    for (const auto &[id, cell] : m_bound) {
        if (cell.card->hasFocus()) {
            wanted.insert(id);
        }
    }
    releaseCellsExcept([&wanted](const RecordingID &id) { return wanted.contains(id); });
    for (const RecordingID &id : wanted) {
        if (!m_bound.contains(id)) {
            Cell cell = takeCell();
            bind(cell, (*list)[static_cast<std::size_t>(m_index.at(id) - 1)]);
            m_bound.emplace(id, cell);
        }
    }

    const QPoint origin(kInset, kInset);
    m_tile->setGeometry(layout.cell(0, cells).translated(origin));
    QWidget *previous = m_tile;
    for (RecordingCard *card : cards()) {
        const QRect area = layout.cell(m_index.at(card->summary()->id), cells).translated(origin);
        card->setGeometry(area);
        card->show();
        QToolButton *button = m_bound.at(card->summary()->id).actions;
        button->move(area.right() + 1 - kActionsSize, area.bottom() + 1 - kActionsSize);
        button->show();
        button->raise();
        // Tab follows the grid's order, whichever cards were reused.
        setTabOrder(previous, card);
        previous = card;
    }
    placeListState(layout);
}

void RecordingGrid::placeListState(const LibraryGridLayout &layout)
{
    const int top = kInset + layout.height(cellCount()) + kStateSpacing;
    if (m_loading->isVisibleTo(this)) {
        const QSize size = m_loading->sizeHint();
        m_loading->setGeometry((width() - size.width()) / 2, top, size.width(), size.height());
    }
    if (m_unavailable->isVisibleTo(this)) {
        const int stateWidth = std::max(layout.width, 1);
        m_unavailable->setGeometry(kInset,
                                   top,
                                   stateWidth,
                                   m_unavailable->heightForWidth(stateWidth));
    }
}

void RecordingGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (width() != m_layout.width + kInset * 2) {
        relayout();
        updateGeometry();
    }
    placeCells();
}

void RecordingGrid::showMenu(const RecordingSummary &summary, QPoint globalPos)
{
    m_menu->clear();
    const AppLanguage language = AppLanguage::current();
    QAction *rename = m_menu->addAction(language.text(QT_TRANSLATE_NOOP("Kestio", "重命名")));
    connect(rename, &QAction::triggered, this, [this, summary] {
        if (m_actions.rename) {
            m_actions.rename(summary);
        }
    });
    QAction *remove = m_menu->addAction(language.text(QT_TRANSLATE_NOOP("Kestio", "删除")));
    connect(remove, &QAction::triggered, this, [this, summary] {
        if (m_actions.remove) {
            m_actions.remove(summary);
        }
    });
    m_menu->popup(globalPos);
}

void RecordingGrid::focusCell(int index)
{
    const int cells = cellCount();
    if (index < 0 || index >= cells) {
        return;
    }
    const QRect area = m_layout.cell(index, cells).translated(kInset, kInset);
    if (auto *scroll = qobject_cast<QScrollArea *>(m_scroll)) {
        scroll->ensureVisible(area.center().x(),
                              area.center().y(),
                              area.width() / 2,
                              area.height() / 2 + kInset);
    }
    placeCells();
    if (index == 0) {
        m_tile->setFocus(Qt::TabFocusReason);
        return;
    }
    const auto *list = summaries();
    if (RecordingCard *target = card((*list)[static_cast<std::size_t>(index - 1)].id)) {
        target->setFocus(Qt::TabFocusReason);
    }
}

void RecordingGrid::keyPressEvent(QKeyEvent *event)
{
    const std::optional<int> current = focusedCell();
    if (!current) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int columns = m_layout.columns;
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = layoutDirection() == Qt::RightToLeft ? 1 : -1;
        break;
    case Qt::Key_Right:
        step = layoutDirection() == Qt::RightToLeft ? -1 : 1;
        break;
    case Qt::Key_Up:
        step = -columns;
        break;
    case Qt::Key_Down:
        step = columns;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    const int target = *current + step;
    if (target >= 0 && target < cellCount()) {
        focusCell(target);
    }
}

bool RecordingGrid::focusNextPrevChild(bool next)
{
    // Within the grid Tab walks the cells in order, scrolling to ones without a card yet.
    if (const std::optional<int> current = focusedCell()) {
        const int target = *current + (next ? 1 : -1);
        if (target >= 0 && target < cellCount()) {
            focusCell(target);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void RecordingGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
        retranslate();
        break;
    case QEvent::ApplicationPaletteChange:
        restyle();
        break;
    case QEvent::ApplicationFontChange:
        relayout();
        updateGeometry();
        placeCells();
        break;
    default:
        break;
    }
}

void RecordingGrid::retranslate()
{
    const QString label = AppLanguage::current().text(QT_TRANSLATE_NOOP("Kestio", "录屏操作"));
    auto relabel = [&label](Cell &cell) {
        cell.actions->setAccessibleName(label);
        cell.actions->setToolTip(label);
    };
    std::for_each(m_spare.begin(), m_spare.end(), relabel);
    for (auto &[id, cell] : m_bound) {
        relabel(cell);
        // The title, and with it the button's value, may follow the language.
        bind(cell, *cell.card->summary());
    }
}

} // namespace kestio

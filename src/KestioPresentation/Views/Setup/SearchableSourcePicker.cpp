#include "Setup/SetupParts.h"
#include "Setup/SetupText.h"
#include "Setup/SourceAppIcon.h"

#include <KestioViews/SearchableSourcePicker.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioListEmptyState.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioText.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kestio {

QIcon SourceAppIcon::icon(const ApplicationIconProvider &icons, std::int32_t processID)
{
    QIcon found = icons ? icons(processID) : QIcon();
    return found.isNull() ? StudioIcon::named(QStringLiteral("app")) : found;
}

void SourceAppIcon::paint(QPainter &painter, const QRect &box, const QIcon &icon, bool enabled)
{
    const QRect square(box.left(), box.top() + (box.height() - kSize) / 2, kSize, kSize);
    icon.paint(&painter, square, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
}

// The entries of the open menu: the filtered options over the picker's list, which the
// menu keeps alive while it is shown.
class SourceMatchModel final : public QAbstractListModel
{
public:
    enum Role {
        CurrentRole = Qt::UserRole + 1,
        HighlightedRole,
        HasIconRole,
    };

    SourceMatchModel(const char *placeholderKey, ApplicationIconProvider icons, QObject *parent)
        : QAbstractListModel(parent)
        , m_placeholderKey(placeholderKey)
        , m_icons(std::move(icons))
    {}

    void reset(const SourceOptionList *options,
               std::vector<SourceMatch> matches,
               std::optional<SourceID> selection)
    {
        beginResetModel();
        m_options = options;
        m_matches = std::move(matches);
        m_selection = selection;
        m_highlighted = 0;
        endResetModel();
    }

    const std::vector<SourceMatch> &matches() const { return m_matches; }
    int highlighted() const { return m_highlighted; }
    void setHighlighted(int row)
    {
        if (row == m_highlighted) {
            return;
        }
        const int before = m_highlighted;
        m_highlighted = row;
        if (before >= 0 && before < rowCount()) {
            Q_EMIT dataChanged(index(before), index(before), {HighlightedRole});
        }
        Q_EMIT dataChanged(index(row), index(row), {HighlightedRole});
    }
    // The entry's id; none for the none row.
    std::optional<SourceID> idAt(int row) const
    {
        const SourceMatch &entry = m_matches.at(static_cast<std::size_t>(row));
        if (!entry) {
            return std::nullopt;
        }
        return m_options->options().at(*entry).id;
    }
    bool isCurrent(int row) const
    {
        const std::optional<SourceID> id = idAt(row);
        return id == m_selection;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_matches.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const SourceMatch &entry = m_matches[static_cast<std::size_t>(index.row())];
        const SourceOption *option = entry ? &m_options->options().at(*entry) : nullptr;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return option ? option->title : setup::text(m_placeholderKey);
        case Qt::ToolTipRole:
            return StudioText::plainToolTip(option ? option->title : setup::text(m_placeholderKey));
        case Qt::DecorationRole:
            if (option) {
                return SourceAppIcon::icon(m_icons, option->processID);
            }
            return {};
        case HasIconRole:
            return option != nullptr;
        case CurrentRole:
            return isCurrent(index.row());
        case HighlightedRole:
            return index.row() == m_highlighted;
        default:
            return {};
        }
    }

private:
    const char *m_placeholderKey;
    ApplicationIconProvider m_icons;
    const SourceOptionList *m_options = nullptr;
    std::vector<SourceMatch> m_matches;
    std::optional<SourceID> m_selection;
    int m_highlighted = 0;
};

namespace {

// A row: the highlight capsule, the icon, the title elided in the middle and the check mark
// of the current entry, inset 8 pixels left and right.
class SourceRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        if (index.data(SourceMatchModel::HighlightedRole).toBool()) {
            QColor fill = StudioStyle::accent();
            fill.setAlphaF(0.16f);
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(row), 5, 5);
            painter->fillPath(capsule, fill);
        }
        QRect content = row.adjusted(8, 0, -8, 0);
        if (index.data(SourceMatchModel::HasIconRole).toBool()) {
            SourceAppIcon::paint(*painter, content, index.data(Qt::DecorationRole).value<QIcon>());
            content.setLeft(content.left() + SourceAppIcon::kSize + 7);
        }
        if (index.data(SourceMatchModel::CurrentRole).toBool()) {
            const int mark = 12;
            const QRect check(content.right() - mark + 1,
                              content.top() + (content.height() - mark) / 2,
                              mark,
                              mark);
            StudioIcon::named(QStringLiteral("checkmark")).paint(painter, check);
            content.setRight(check.left() - 7);
        }
        painter->setFont(option.font);
        painter->setPen(StudioStyle::primaryLabel());
        const QString title = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                            Qt::ElideMiddle,
                                                            content.width());
        painter->drawText(content, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), SourcePickerMenu::kRowHeight};
    }
};

} // namespace

SourcePickerMenu::SourcePickerMenu(const char *placeholderKey,
                                   const char *searchPromptKey,
                                   ApplicationIconProvider icons,
                                   QWidget *parent)
    : QWidget(parent, Qt::Popup)
    , m_searchPromptKey(searchPromptKey)
    , m_model(new SourceMatchModel(placeholderKey, std::move(icons), this))
    , m_search(new QLineEdit(this))
    , m_body(new QStackedWidget(this))
    , m_list(new QListView(m_body))
    , m_empty(nullptr)
{
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_WindowPropagation);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *searchRow = new QWidget(this);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(10, 10, 10, 10);
    auto *glass = new QLabel(searchRow);
    glass->setPixmap(StudioIcon::named(QStringLiteral("magnifyingglass"), [] {
                         return StudioStyle::secondaryLabel();
                     }).pixmap(14, 14));
    glass->setAccessibleName(QString());
    searchLayout->addWidget(glass);
    m_search->setObjectName(QStringLiteral("source.search"));
    m_search->setFrame(false);
    QPalette plain = m_search->palette();
    plain.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(plain);
    m_search->installEventFilter(this);
    searchLayout->addWidget(m_search, 1);
    layout->addWidget(searchRow);

    layout->addWidget(new SetupDivider(Qt::Horizontal, this));

    m_list->setModel(m_model);
    m_list->setItemDelegate(new SourceRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Hovering is the pointer moving over a row, not the menu opening under a resting one.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        choose(index.row());
    });

    auto *listFrame = new QWidget(m_body);
    auto *listLayout = new QVBoxLayout(listFrame);
    listLayout->setContentsMargins(4, 4, 4, 4);
    listLayout->addWidget(m_list);
    m_body->addWidget(listFrame);

    m_empty = new StudioListEmptyState(
        StudioListEmptyState::Content{QT_TRANSLATE_NOOP("Kestio", "未找到匹配项"),
                                      std::nullopt,
                                      nullptr,
                                      QT_TRANSLATE_NOOP("Kestio", "清除搜索"),
                                      QStringLiteral("source.clearSearch")},
        [this] {
            m_search->clear();
            m_search->setFocus();
        },
        m_body);
    m_body->addWidget(m_empty);
    layout->addWidget(m_body);

    connect(m_search, &QLineEdit::textChanged, this, &SourcePickerMenu::search);
    retranslate();
}

SourcePickerMenu::~SourcePickerMenu() = default;

void SourcePickerMenu::open(const SourceOptionList *options,
                            std::optional<SourceID> selection,
                            QWidget *anchor)
{
    m_options = options;
    m_selection = selection;
    {
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    m_model->reset(options, options->matches(QString()), selection);
    // The current entry, the none row when nothing is chosen; else row 0.
    int first = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->isCurrent(row)) {
            first = row;
            break;
        }
    }
    fitList();
    m_model->setHighlighted(first);

    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 2));
    adjustSize();
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        if (at.y() + height() > room.bottom()) {
            at.setY(std::max(room.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 2));
        }
    }
    move(at);
    show();
    activateWindow();
    m_search->setFocus(Qt::PopupFocusReason);
    // The list lays its rows out late; scrolling needs them now.
    m_list->doItemsLayout();
    m_list->scrollTo(m_model->index(first), QAbstractItemView::EnsureVisible);
}

const std::vector<SourceMatch> &SourcePickerMenu::matches() const
{
    return m_model->matches();
}

int SourcePickerMenu::highlighted() const
{
    return m_model->highlighted();
}

QString SourcePickerMenu::query() const
{
    return m_search->text();
}

void SourcePickerMenu::search(const QString &query)
{
    if (!m_options) {
        return;
    }
    m_model->reset(m_options, m_options->matches(query), m_selection);
    fitList();
    if (m_model->rowCount() > 0) {
        m_list->scrollTo(m_model->index(0), QAbstractItemView::EnsureVisible);
    }
}

void SourcePickerMenu::fitList()
{
    const int rows = m_model->rowCount();
    QWidget *page = rows == 0 ? static_cast<QWidget *>(m_empty) : m_body->widget(0);
    const int listHeight = std::min(kRowHeight * rows, kMaximumListHeight);
    // Most keystrokes keep the page and the height: then nothing is laid out again.
    if (page == m_body->currentWidget() && (rows == 0 || m_list->height() == listHeight)) {
        return;
    }
    if (rows > 0) {
        m_list->setFixedHeight(listHeight);
    }
    m_body->setCurrentWidget(page);
    m_body->setFixedHeight(page->sizeHint().height());
    adjustSize();
}

void SourcePickerMenu::highlight(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    m_model->setHighlighted(row);
    m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}

void SourcePickerMenu::choose(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    const std::optional<SourceID> id = m_model->idAt(row);
    close();
    Q_EMIT chosen(id);
}

bool SourcePickerMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (const QModelIndex row = m_list->indexAt(move->position().toPoint()); row.isValid()) {
            highlight(row.row());
        }
        return false;
    }
    if (watched != m_search || event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int rows = m_model->rowCount();
        if (rows == 0) {
            return false;
        }
        const int step = key->key() == Qt::Key_Down ? 1 : -1;
        highlight(std::clamp(m_model->highlighted() + step, 0, rows - 1));
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(m_model->highlighted());
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

void SourcePickerMenu::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

void SourcePickerMenu::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void SourcePickerMenu::retranslate()
{
    m_search->setPlaceholderText(setup::text(m_searchPromptKey));
    if (m_model->rowCount() > 0) {
        Q_EMIT m_model->dataChanged(m_model->index(0), m_model->index(m_model->rowCount() - 1));
    }
}

// The button.

SourcePickerButton::SourcePickerButton(QWidget *parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
}

void SourcePickerButton::setContent(QIcon icon, QString title)
{
    m_icon = std::move(icon);
    m_title = std::move(title);
    setToolTip(StudioText::plainToolTip(m_title));
    setAccessibleDescription(m_title);
    updateGeometry();
    update();
}

QSize SourcePickerButton::sizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize content(160, std::max(fontMetrics().height(), SourceAppIcon::kSize));
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QSize SourcePickerButton::minimumSizeHint() const
{
    QSize hint = sizeHint();
    hint.setWidth(std::min(hint.width(), 80));
    return hint;
}

void SourcePickerButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    content.adjust(4, 0, -4, 0);
    const QFont chevronFont = StudioStyle::font(StudioStyle::TextStyle::Caption, QFont::Bold);
    const int chevron = QFontMetrics(chevronFont).height();
    const QRect chevronBox(content.right() - chevron + 1,
                           content.top() + (content.height() - chevron) / 2,
                           chevron,
                           chevron);
    StudioIcon::named(QStringLiteral("chevron.up.chevron.down"))
        .paint(&painter,
               chevronBox,
               Qt::AlignCenter,
               isEnabled() ? QIcon::Normal : QIcon::Disabled);
    content.setRight(chevronBox.left() - 5);
    if (!m_icon.isNull()) {
        SourceAppIcon::paint(painter, content, m_icon, isEnabled());
        content.setLeft(content.left() + SourceAppIcon::kSize + 5);
    }
    painter.setPen(isEnabled() ? StudioStyle::primaryLabel() : StudioStyle::tertiaryLabel());
    painter.drawText(content,
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(m_title, Qt::ElideMiddle, content.width()));
}

void SourcePickerButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !event->isAutoRepeat()) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// The picker.

SearchableSourcePicker::SearchableSourcePicker(Texts texts,
                                               const QString &identifier,
                                               ApplicationIconProvider icons,
                                               QWidget *parent)
    : QWidget(parent)
    , m_texts(texts)
    , m_icons(icons)
    , m_label(new QLabel(this))
    , m_button(new SourcePickerButton(this))
    , m_menu(new SourcePickerMenu(texts.placeholder, texts.searchPrompt, std::move(icons), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(m_label);
    layout->addWidget(m_button, 1);
    m_button->setObjectName(identifier);
    m_label->setBuddy(m_button);

    connect(m_button, &QPushButton::clicked, this, &SearchableSourcePicker::open);
    connect(m_menu, &SourcePickerMenu::chosen, this, [this](std::optional<SourceID> id) {
        m_selection = id;
        showChoice();
        Q_EMIT selectionChosen(id);
    });
    connect(m_menu, &SourcePickerMenu::closed, this, [this] {
        if (isEnabled() && isVisible()) {
            m_button->setFocus(Qt::PopupFocusReason);
        }
    });
    retranslate();
}

void SearchableSourcePicker::setOptions(std::vector<SourceOption> options)
{
    if (options == m_options.options()) {
        return;
    }
    // An open menu holds the old list: close it first (as a refresh does).
    if (isOpen()) {
        m_menu->close();
    }
    m_options = SourceOptionList(std::move(options));
    showChoice();
}

void SearchableSourcePicker::setSelection(std::optional<SourceID> id)
{
    if (id == m_selection) {
        return;
    }
    m_selection = id;
    showChoice();
}

bool SearchableSourcePicker::isOpen() const
{
    return m_menu->isVisible();
}

void SearchableSourcePicker::open()
{
    if (!isEnabled() || isOpen()) {
        return;
    }
    m_menu->open(&m_options, m_selection, m_button);
}

void SearchableSourcePicker::showChoice()
{
    if (const auto index = m_options.indexOf(m_selection)) {
        const SourceOption &chosen = m_options.options()[*index];
        m_button->setContent(SourceAppIcon::icon(m_icons, chosen.processID), chosen.title);
    } else {
        m_button->setContent(QIcon(), setup::text(m_texts.placeholder));
    }
}

void SearchableSourcePicker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled() && isOpen()) {
        m_menu->close();
    }
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void SearchableSourcePicker::retranslate()
{
    m_label->setText(setup::text(m_texts.label));
    m_button->setAccessibleName(setup::text(m_texts.label));
    showChoice();
}

} // namespace kestio

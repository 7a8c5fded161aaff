// Types into the source picker's search over 1,000 generated titles (Chinese, Latin with
// diacritics, digits), one keystroke at a time from the key event to the repainted list,
// and does the same with Qt's stock QSortFilterProxyModel and QListView filtering by a
// case-insensitive fixed string over the same titles. Prints the median time per keystroke
// of each and the ratio; goal at most 1.0 although the picker also folds diacritics and
// matches several words.
#include <KestioViews/SearchableSourcePicker.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace kestio;

constexpr int kOptions = 1000;
constexpr int kRounds = 15;

std::vector<QString> titles()
{
    const QString words[] = {QStringLiteral("终端"),
                             QStringLiteral("Résumé"),
                             QStringLiteral("Café"),
                             QStringLiteral("文档"),
                             QStringLiteral("Naïve"),
                             QStringLiteral("浏览器"),
                             QStringLiteral("Über"),
                             QStringLiteral("Señor"),
                             QStringLiteral("项目"),
                             QStringLiteral("draft")};
    std::vector<QString> made;
    for (int i = 0; i < kOptions; ++i) {
        made.push_back(words[i % 10] + QStringLiteral(" · ") + words[(i / 10) % 10]
                       + QStringLiteral(" ") + QString::number(i * 7919 % 10007));
    }
    return made;
}

struct Keystroke
{
    int key = 0;
    QString text;
};

// The keystrokes: a query typed letter by letter, then erased.
std::vector<Keystroke> keystrokes(const QString &query)
{
    std::vector<Keystroke> keys;
    for (const QChar c : query) {
        keys.push_back({0, QString(c)});
    }
    for (qsizetype i = 0; i < query.size(); ++i) {
        keys.push_back({Qt::Key_Backspace, QString()});
    }
    return keys;
}

// The median time per keystroke from sending it to the field to the list's repaint.
double perKeystroke(QLineEdit *field, QListView *list, const QString &query)
{
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        for (const Keystroke &stroke : keystrokes(query)) {
            QKeyEvent key(QEvent::KeyPress, stroke.key, Qt::NoModifier, stroke.text);
            const auto start = std::chrono::steady_clock::now();
            QApplication::sendEvent(field, &key);
            QCoreApplication::processEvents();
            list->viewport()->repaint();
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The offscreen platform's notes about window management are not results.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    const std::vector<QString> made = titles();
    const QString query = QStringLiteral("cafe 项目 3");
    // The stock filter matches only one fixed string: give it the part it can match.
    const QString stockQuery = QStringLiteral("Café · 项目");

    QWidget host;
    host.resize(400, 400);
    std::vector<SourceOption> options;
    for (int i = 0; i < kOptions; ++i) {
        options.push_back(SourceOption{i, made[static_cast<std::size_t>(i)], 0});
    }
    auto *picker = new SearchableSourcePicker({"窗口", "选择窗口", "搜索窗口或应用"},
                                              QStringLiteral("source.window"),
                                              {},
                                              &host);
    picker->setOptions(options);
    host.show();
    picker->open();
    QCoreApplication::processEvents();
    SourcePickerMenu *menu = picker->menu();
    const double ours = perKeystroke(menu->searchField(), menu->list(), query);
    const std::size_t found = menu->matches().size();
    menu->searchField()->setText(query);
    const std::size_t matchedQuery = menu->matches().size();
    menu->close();

    QWidget stock;
    stock.setFixedWidth(SourcePickerMenu::kWidth);
    auto *field = new QLineEdit(&stock);
    QStringList list;
    for (const QString &title : made) {
        list << title;
    }
    QStringListModel model(list);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    auto *view = new QListView(&stock);
    view->setModel(&proxy);
    view->setUniformItemSizes(true);
    view->setGeometry(0, 40, SourcePickerMenu::kWidth, SourcePickerMenu::kMaximumListHeight);
    QObject::connect(field, &QLineEdit::textChanged, &proxy, [&proxy](const QString &text) {
        proxy.setFilterFixedString(text);
    });
    stock.show();
    QCoreApplication::processEvents();
    const double theirs = perKeystroke(field, view, stockQuery);
    field->setText(stockQuery);
    const int stockMatched = proxy.rowCount();

    if (found == 0 || matchedQuery == 0 || stockMatched == 0) {
        std::fprintf(stderr,
                     "source picker bench: a filter found nothing (%zu, %d matches)\n",
                     matchedQuery,
                     stockMatched);
        return 1;
    }
    std::printf("source picker: %zu options, %.1f µs per keystroke (%zu matches)\n",
                made.size(),
                ours,
                matchedQuery);
    std::printf("QSortFilterProxyModel + QListView: %.1f µs per keystroke\n", theirs);
    std::printf("ratio %.2f (goal at most 1.0)\n", ours / theirs);
    return 0;
}

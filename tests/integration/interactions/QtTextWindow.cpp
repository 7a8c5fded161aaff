// A Qt window of the interaction tests: a line edit, a password edit, a text edit with a
// selection, a button holding a label and a link. Once the window is active it writes the
// screen geometry of each part, one "name x y width height" line each, to the file named
// by its argument, so the tests compare with what the toolkit itself drew.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>

namespace {

QString line(const QString &name, QRect rect)
{
    return QStringLiteral("%1 %2 %3 %4 %5\n")
        .arg(name)
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

QRect global(const QWidget *widget, QRect local)
{
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestio Qt text window"));
    auto *content = new QWidget(&window);
    window.setCentralWidget(content);
    window.setGeometry(60, 60, 600, 400);

    auto *edit = new QLineEdit(QStringLiteral("hello world"), content);
    edit->setGeometry(20, 20, 300, 30);
    auto *password = new QLineEdit(QStringLiteral("secret"), content);
    password->setEchoMode(QLineEdit::Password);
    password->setGeometry(20, 70, 300, 30);
    auto *text = new QTextEdit(content);
    text->setPlainText(QStringLiteral("first line of text\nsecond line"));
    text->setGeometry(20, 120, 300, 100);
    QTextCursor selection = text->textCursor();
    selection.setPosition(6);
    selection.setPosition(10, QTextCursor::KeepAnchor);
    text->setTextCursor(selection);
    auto *button = new QPushButton(content);
    button->setGeometry(20, 240, 200, 40);
    auto *buttonLabel = new QLabel(QStringLiteral("Press"), button);
    buttonLabel->setGeometry(10, 5, 100, 30);
    auto *link = new QLabel(QStringLiteral("<a href=\"https://example.org\">a link</a>"), content);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    link->setGeometry(20, 300, 200, 30);

    window.show();
    edit->setFocus();
    edit->setCursorPosition(5);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.isActiveWindow()) {
            return;
        }
        poll.stop();
        QFile file(output + QStringLiteral(".part"));
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        QTextStream out(&file);
        out << line(QStringLiteral("window"), window.frameGeometry());
        out << line(QStringLiteral("edit"), global(edit, edit->rect()));
        out << line(QStringLiteral("caret"),
                    global(edit, edit->inputMethodQuery(Qt::ImCursorRectangle).toRect()));
        out << line(QStringLiteral("password"), global(password, password->rect()));
        out << line(QStringLiteral("text"), global(text, text->rect()));
        out << line(QStringLiteral("button"), global(button, button->rect()));
        out << line(QStringLiteral("buttonLabel"), global(buttonLabel, buttonLabel->rect()));
        out << line(QStringLiteral("link"), global(link, link->rect()));
        file.close();
        QFile::rename(output + QStringLiteral(".part"), output);
    });
    poll.start(50);
    return QApplication::exec();
}

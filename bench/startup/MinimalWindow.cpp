// The reference of the cold-start benchmark: the least a Qt Widgets program does to put a
// window on screen (a QMainWindow with one label), so the ratio shows what the studio
// adds on top of Qt itself.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("kestio-minimal-window"));
    window.setCentralWidget(new QLabel(QStringLiteral("Kestio"), &window));
    window.resize(1040, 710);
    window.show();
    return QApplication::exec();
}

#pragma once

#include <KestioTestSupport/TestMovie.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace kestio::test {

// Header-only: for the widget suites, which link Qt Widgets and Qt Test and use the main
// kestio_test_main_widgets (a private Xvfb, the xcb platform, fixed fonts).

// Each test starts with its own settings and data folders and the en_US locale, and no
// window of the test before stays shown (windows are closed, never deleted here: their
// owners delete them). Settings are reached through QSettings("Kestio", "Kestio"), as the
// studio reads them.
class WidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        const QString config = m_folder.filePath(QStringLiteral("config"));
        const QString data = m_folder.filePath(QStringLiteral("data"));
        QDir().mkpath(config);
        QDir().mkpath(data);
        setenv("XDG_CONFIG_HOME", QFile::encodeName(config).constData(), 1);
        setenv("XDG_DATA_HOME", QFile::encodeName(data).constData(), 1);
        // QSettings keeps the folder it first saw; point it at this test's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void TearDown() override
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            window->close();
        }
        QApplication::processEvents();
    }

    static void storeSetting(const char *key, const QString &value)
    {
        QSettings settings(QStringLiteral("Kestio"), QStringLiteral("Kestio"));
        settings.setValue(QString::fromLatin1(key), value);
        settings.sync();
    }

    static void removeSetting(const char *key)
    {
        QSettings settings(QStringLiteral("Kestio"), QStringLiteral("Kestio"));
        settings.remove(QString::fromLatin1(key));
        settings.sync();
    }

    const QTemporaryDir &folder() const { return m_folder; }

private:
    QTemporaryDir m_folder;
};

// The widget below `root` (or `root` itself) whose object name, the design's accessibility
// identifier, is `identifier`.
template<typename T = QWidget>
T *findByIdentifier(QObject *root, const QString &identifier)
{
    if (root->objectName() == identifier) {
        if (T *self = qobject_cast<T *>(root)) {
            return self;
        }
    }
    return root->findChild<T *>(identifier);
}

template<typename T = QWidget>
QList<T *> findAllByIdentifier(QObject *root, const QString &identifier)
{
    return root->findChildren<T *>(identifier);
}

// Shows the window, waits until it is exposed and, when asked, until it has the size the
// test expects (openbox may apply its final geometry late).
inline bool showAndWait(QWidget *window, QSize expected = {})
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) {
        return false;
    }
    if (expected.isValid()) {
        return QTest::qWaitFor([&] { return window->size() == expected; }, 5000);
    }
    return true;
}

// The widget as it is drawn now, at the screen's device pixel ratio.
inline QImage grabbed(QWidget *widget)
{
    return widget->grab().toImage();
}

// The index a stripe-coded frame carries, read from the widget showing it.
inline int shownFrameCode(QWidget *widget)
{
    const QImage image = grabbed(widget).convertToFormat(QImage::Format_ARGB32);
    return readFrameCode(image.constBits(), image.width(), image.height(), image.bytesPerLine());
}

// The widget drawn into an image at `scale` device pixels per logical pixel, as a screen of
// that scale would show it (icons and lines included).
inline QImage renderedAt(QWidget *widget, qreal scale)
{
    QImage image((QSizeF(widget->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

// The colour at a logical point of an image taken from a widget.
inline QColor pixelAt(const QImage &image, QPointF logical)
{
    const qreal ratio = image.devicePixelRatio();
    const QPoint device(static_cast<int>(std::floor(logical.x() * ratio)),
                        static_cast<int>(std::floor(logical.y() * ratio)));
    return image.pixelColor(device);
}

inline bool sameColour(const QColor &a, const QColor &b, int tolerance = 1)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The build tree's test-artifacts folder (screenshots are looked at there).
inline std::filesystem::path artifactsFolder()
{
    const char *folder = std::getenv("KESTIO_TEST_ARTIFACTS");
    return folder ? std::filesystem::path(folder)
                  : std::filesystem::temp_directory_path() / "kestio-test-artifacts";
}

// Writes the image as <name>.png into the artifacts folder and gives its path.
inline std::filesystem::path saveArtifact(const QImage &image, const QString &name)
{
    const std::filesystem::path folder = artifactsFolder();
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name.toStdString() + ".png");
    image.save(QString::fromStdString(file.string()), "PNG");
    return file;
}

} // namespace kestio::test

// Prints colours in failure messages.
inline void PrintTo(const QColor &colour, std::ostream *out)
{
    *out << colour.name(QColor::HexArgb).toStdString();
}

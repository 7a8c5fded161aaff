#pragma once

#include "StudioEditingTesting.h"

#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace kestio::test {

// The inspector's shared widgets over the controller in the editor (a rich take, its
// preview ready), shown in a window beside a plain line edit that can take the focus from
// them. Light theme, en_US unless a test sets another locale.
class InspectorWidgetFixture : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        StudioTheme::light().apply();
        player = openReady(TakeBuilder::rich());
        ASSERT_TRUE(player);
    }

    void TearDown() override
    {
        window.reset();
        QApplication::processEvents();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        StudioTheme::light().apply();
        EditorFixture::TearDown();
    }

    // Puts `widget` into a fresh window below the focus sink, shows it and makes it active.
    template<typename T>
    T *host(T *widget)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // First in the focus chain, so the activated window gives the focus to it.
        sink = new QLineEdit(window.get());
        sink->setObjectName(QStringLiteral("test.sink"));
        layout->addWidget(sink);
        layout->addWidget(widget);
        layout->addStretch(1);
        window->resize(320, 260);
        EXPECT_TRUE(showAndWait(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return widget;
    }

    // Moves the focus to the sink, as a click elsewhere does.
    void focusElsewhere()
    {
        sink->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    std::shared_ptr<FakePreviewPlayer> player;
    std::unique_ptr<QWidget> window;
    QLineEdit *sink = nullptr;
};

} // namespace kestio::test

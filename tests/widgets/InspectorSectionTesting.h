#pragma once

#include "StudioEditingTesting.h"

#include <KestioTestSupport/TakeBuilder.h>
#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kestio::test {

// A section of the inspector's global half in a window as wide as the inspector's content,
// over the controller in the editor with a built take.
class InspectorSectionTest : public EditorFixture
{
protected:
    static constexpr int kContentWidth = 236;

    void SetUp() override
    {
        EditorFixture::SetUp();
        StudioTheme::light().apply();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void TearDown() override
    {
        window.reset();
        QApplication::processEvents();
        StudioTheme::light().apply();
        EditorFixture::TearDown();
    }

    // Opens the take, its movie with a sound track when asked, and makes it ready.
    void open(const DemoTake &take, bool withSound = false)
    {
        if (model->stage() == StudioModel::Stage::Editing) {
            model->showLibrary();
            settle();
        }
        summary = library->add(take);
        sound.answers[library->entries[summary.id].take.url] = withSound;
        openInEditor(summary);
        finishRender();
    }

    // Shows `section`, made by `make` inside the window.
    template<typename Make>
    auto *show(Make make)
    {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(12, 12, 12, 12);
        auto *section = make(window.get());
        column->addWidget(section);
        column->addStretch(1);
        window->setFixedWidth(kContentWidth + 24);
        window->resize(kContentWidth + 24, 420);
        EXPECT_TRUE(showAndWait(window.get()));
        settle();
        return section;
    }

    // The user's choice of the option at `index` in a pop-up.
    static void choose(QComboBox *picker, int index)
    {
        ASSERT_TRUE(picker->isVisible() && picker->isEnabled());
        Q_EMIT picker->activated(index);
        settle();
    }

    // Light and dark at scale 1 and 2, for looking at.
    void saveScreens(QWidget *widget, const QString &name)
    {
        for (const bool dark : {false, true}) {
            (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
            settle();
            for (const qreal scale : {1.0, 2.0}) {
                // On the inspector's panel colour, as the column shows it, with a margin.
                const QSize size = widget->size() + QSize(16, 16);
                QImage image((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(StudioStyle::panel());
                widget->render(&image, QPoint(8, 8), {}, QWidget::DrawChildren);
                saveArtifact(image,
                             name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"))
                                 + (scale > 1 ? QStringLiteral("@2x") : QString()));
            }
        }
        StudioTheme::light().apply();
        settle();
    }

    std::size_t undoSteps() const { return probe->undoCount(); }
    const MovieAppearance &appearance() const { return model->timeline()->appearance(); }

    TempDir dir;
    std::unique_ptr<QWidget> window;
};

} // namespace kestio::test

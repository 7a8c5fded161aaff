#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/MovieExportPanel.h>

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <cmath>

namespace kestio {

namespace {

// The folder of this process's last export.
QString &lastFolder()
{
    static QString folder;
    return folder;
}

QString text(const AppLanguage &language, const char *key)
{
    return language.text(key);
}

QString extension(ExportFormat format)
{
    return QString::fromLatin1(rawValue(format).data(), qsizetype(rawValue(format).size()));
}

QString nameFilter(ExportFormat format)
{
    return format == ExportFormat::Gif ? QStringLiteral("GIF (*.gif)")
                                       : QStringLiteral("MP4 (*.mp4)");
}

QString sizeText(Size size)
{
    return QStringLiteral("%1 × %2")
        .arg(qint64(std::llround(size.width)))
        .arg(qint64(std::llround(size.height)));
}

QString clarityTitle(const AppLanguage &language, ExportClarity clarity, Size videoSize)
{
    const QString size = sizeText(pixelSize(clarity, videoSize));
    const QString format = text(language, QT_TRANSLATE_NOOP("Kestio", "%@，目标分辨率 %@"));
    switch (clarity) {
    case ExportClarity::Original:
        return fillPlaceholders(format,
                                {text(language, QT_TRANSLATE_NOOP("Kestio", "原始")), size});
    case ExportClarity::ThreeQuarters:
        return fillPlaceholders(format, {QStringLiteral("75%"), size});
    case ExportClarity::Half:
        return fillPlaceholders(format, {QStringLiteral("50%"), size});
    case ExportClarity::LongEdge960:
    case ExportClarity::LongEdge640:
    case ExportClarity::LongEdge480:
    case ExportClarity::LongEdge320:
        break;
    }
    return size;
}

// Like the studio's alerts: plain text, the first button the default and Escape's.
bool askToReplace(QWidget *parent, const QString &path)
{
    const AppLanguage &language = AppLanguage::current();
    QMessageBox box(parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(
        fillPlaceholder(text(language, QT_TRANSLATE_NOOP("Kestio", "“%@”已存在，要替换它吗？")),
                        QFileInfo(path).fileName()));
    box.setInformativeText(
        text(language, QT_TRANSLATE_NOOP("Kestio", "替换后，原有文件会被成片覆盖。")));
    QPushButton *cancel =
        box.addButton(text(language, QT_TRANSLATE_NOOP("Kestio", "取消")), QMessageBox::RejectRole);
    QPushButton *replace =
        box.addButton(text(language, QT_TRANSLATE_NOOP("Kestio", "替换")), QMessageBox::AcceptRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

} // namespace

MovieExportPanel::MovieExportPanel(Size videoSize, QWidget *parent)
    : QDialog(parent)
    , m_videoSize(videoSize)
{
    const AppLanguage &language = AppLanguage::current();
    setObjectName(QStringLiteral("editor.exportPanel"));
    setWindowTitle(text(language, QT_TRANSLATE_NOOP("Kestio", "导出")));
    m_replace = [this](const QString &path) {
        return askToReplace(this, path);
    };

    m_files = new QFileDialog(this);
    m_files->setWindowFlags(Qt::Widget);
    m_files->setOption(QFileDialog::DontUseNativeDialog, true);
    m_files->setAcceptMode(QFileDialog::AcceptSave);
    m_files->setFileMode(QFileDialog::AnyFile);
    m_files->setNameFilters({nameFilter(ExportFormat::Mp4), nameFilter(ExportFormat::Gif)});
    m_files->setDirectory(startFolder());
    // The format pop-up is the one control of the type.
    for (const char *own : {"fileTypeCombo", "fileTypeLabel"}) {
        if (QWidget *widget = m_files->findChild<QWidget *>(QString::fromLatin1(own))) {
            widget->hide();
        }
    }
    m_name = m_files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    connect(m_files, &QFileDialog::fileSelected, this, &MovieExportPanel::confirm);
    connect(m_files, &QFileDialog::rejected, this, &QDialog::reject);

    m_formats = new QComboBox(this);
    m_formats->setObjectName(QStringLiteral("editor.export.format"));
    m_formats->addItem(QStringLiteral("MP4"));
    m_formats->addItem(text(language, QT_TRANSLATE_NOOP("Kestio", "GIF（无声循环）")));
    m_qualities = new QComboBox(this);
    m_qualities->setObjectName(QStringLiteral("editor.export.quality"));
    m_durations = new QComboBox(this);
    m_durations->setObjectName(QStringLiteral("editor.export.duration"));
    for (const GIFPreviewDuration duration : kAllGIFPreviewDurations) {
        m_durations->addItem(
            fillPlaceholders(text(language, QT_TRANSLATE_NOOP("Kestio", "前 %lld 秒")),
                             {QString::number(rawValue(duration))}));
    }
    m_formats->setAccessibleName(text(language, QT_TRANSLATE_NOOP("Kestio", "格式")));
    m_qualities->setAccessibleName(text(language, QT_TRANSLATE_NOOP("Kestio", "清晰度")));
    m_durations->setAccessibleName(text(language, QT_TRANSLATE_NOOP("Kestio", "预览时长")));

    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("editor.export.options"));
    auto *grid = new QGridLayout(m_options);
    grid->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char *, QComboBox *> rows[] = {
        {QT_TRANSLATE_NOOP("Kestio", "格式"), m_formats},
        {QT_TRANSLATE_NOOP("Kestio", "清晰度"), m_qualities},
        {QT_TRANSLATE_NOOP("Kestio", "预览时长"), m_durations},
    };
    int row = 0;
    for (const auto &[title, box] : rows) {
        auto *label = new QLabel(text(language, title), m_options);
        label->setBuddy(box);
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(box, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        if (box == m_durations) {
            m_durationLabel = label;
        }
        ++row;
    }
    grid->setColumnStretch(2, 1);

    auto *column = new QVBoxLayout(this);
    column->addWidget(m_files, 1);
    auto *options = new QHBoxLayout;
    options->addStretch(1);
    options->addWidget(m_options);
    options->addStretch(1);
    column->addLayout(options);

    m_files->selectFile(text(language, QT_TRANSLATE_NOOP("Kestio", "产品演示")));
    connect(m_formats, &QComboBox::activated, this, &MovieExportPanel::changeFormat);
    connect(m_qualities, &QComboBox::activated, this, &MovieExportPanel::changeQuality);
    changeFormat();
}

ExportFormat MovieExportPanel::format() const
{
    return kAllExportFormats.at(std::size_t(std::max(m_formats->currentIndex(), 0)));
}

bool MovieExportPanel::showsDuration() const
{
    return !m_durations->isHidden();
}

QString MovieExportPanel::nameFor(const QString &name, ExportFormat format)
{
    QString kept = name;
    for (const ExportFormat known : kAllExportFormats) {
        const QString suffix = QLatin1Char('.') + extension(known);
        if (kept.endsWith(suffix, Qt::CaseInsensitive)) {
            kept.chop(suffix.size());
            break;
        }
    }
    return kept + QLatin1Char('.') + extension(format);
}

QString MovieExportPanel::startFolder()
{
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir()) {
        return lastFolder();
    }
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return movies.isEmpty() ? QDir::homePath() : movies;
}

void MovieExportPanel::changeFormat()
{
    const ExportFormat chosen = format();
    m_choices = clarityOptions(chosen, m_videoSize);
    const auto remembered = m_selections.find(chosen);
    const ExportClarity preferred =
        remembered != m_selections.end() ? remembered->second : defaultClarity(chosen);

    const AppLanguage &language = AppLanguage::current();
    m_qualities->clear();
    for (const ExportClarity clarity : m_choices) {
        m_qualities->addItem(clarityTitle(language, clarity, m_videoSize));
    }
    int selected = -1;
    for (std::size_t i = 0; i < m_choices.size() && selected < 0; ++i) {
        if (m_choices[i] == preferred) {
            selected = int(i);
        }
    }
    const Size preferredSize = pixelSize(preferred, m_videoSize);
    for (std::size_t i = 0; i < m_choices.size() && selected < 0; ++i) {
        if (pixelSize(m_choices[i], m_videoSize) == preferredSize) {
            selected = int(i);
        }
    }
    m_qualities->setCurrentIndex(std::max(selected, 0));

    const bool gif = chosen == ExportFormat::Gif;
    m_durationLabel->setVisible(gif);
    m_durations->setVisible(gif);
    m_options->adjustSize();

    // Qt rewrites a typed suffix itself when the filter changes, and its own way: set
    // the filter first, then the name by our rule from what the user had typed.
    const QString typed = m_name ? m_name->text() : QString();
    m_files->selectNameFilter(nameFilter(chosen));
    if (m_name) {
        m_name->setText(nameFor(typed, chosen));
    }
}

void MovieExportPanel::changeQuality()
{
    const int index = m_qualities->currentIndex();
    if (index >= 0 && std::size_t(index) < m_choices.size()) {
        m_selections[format()] = m_choices[std::size_t(index)];
    }
}

void MovieExportPanel::confirm(const QString &path)
{
    const QFileInfo confirmed(path);
    const QString final = confirmed.dir().filePath(nameFor(confirmed.fileName(), format()));
    if (final != path && QFileInfo::exists(final) && !m_replace(final)) {
        // Back to the save dialog, which closed itself on accepting.
        m_files->show();
        return;
    }
    const int quality = m_qualities->currentIndex();
    MovieExportDestination destination;
    destination.url = final.toStdString();
    destination.clarity = quality >= 0 && std::size_t(quality) < m_choices.size()
                              ? m_choices[std::size_t(quality)]
                              : defaultClarity(format());
    destination.gifDuration =
        kAllGIFPreviewDurations.at(std::size_t(std::max(m_durations->currentIndex(), 0)));
    m_destination = destination;
    lastFolder() = confirmed.absolutePath();
    accept();
}

std::optional<MovieExportDestination> MovieExportPanel::chooseDestination()
{
    m_destination.reset();
    if (exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return m_destination;
}

} // namespace kestio

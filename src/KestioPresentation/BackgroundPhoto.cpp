#include <KestioPresentation/BackgroundPhoto.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace kestio {

BackgroundPhotoError::BackgroundPhotoError(Kind kind)
    : Failure(key(kind))
    , m_kind(kind)
{}

const char *BackgroundPhotoError::key(Kind kind)
{
    switch (kind) {
    case Kind::CorruptFile:
        return QT_TRANSLATE_NOOP("Kestio", "无法打开该文件，因为它的格式不正确。");
    case Kind::WriteUnknown:
        return QT_TRANSLATE_NOOP("Kestio", "未能存储该文件。");
    }
    return "";
}

namespace BackgroundPhoto {

std::vector<std::uint8_t> load(const std::filesystem::path &url)
{
    using Kind = BackgroundPhotoError::Kind;
    QImageReader reader(QString::fromStdString(url.string()));
    reader.setAutoTransform(true);
    // The declared size comes from the header alone; a small file may claim a huge picture.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty()) {
        throw BackgroundPhotoError(Kind::CorruptFile);
    }
    const std::int64_t pixels = std::int64_t{declared.width()} * declared.height();
    if (pixels > kMaxDeclaredPixels) {
        throw BackgroundPhotoError(Kind::CorruptFile);
    }
    const int longSide = std::max(declared.width(), declared.height());
    if (longSide > kMaxPixelSize) {
        const double scale = double(kMaxPixelSize) / longSide;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(declared.width() * scale))),
                                   std::max(1, int(std::lround(declared.height() * scale)))));
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        throw BackgroundPhotoError(Kind::CorruptFile);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        throw BackgroundPhotoError(Kind::WriteUnknown);
    }
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        throw BackgroundPhotoError(Kind::WriteUnknown);
    }
    return {bytes.begin(), bytes.end()};
}

} // namespace BackgroundPhoto

} // namespace kestio
